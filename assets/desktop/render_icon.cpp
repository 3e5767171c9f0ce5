// Draws the application icon as square PNGs of the sizes given, for the
// launchers that do not take SVG:
//   render_icon ICON.svg OUTDIR 48 128 256   writes OUTDIR/48.png, ...
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Renders the SVG named by the first argument into one square, transparent PNG per size argument,
// written to the given folder and named after the size, e.g. 48 gives OUTDIR/48.png. The renderer
// stretches the whole picture to fill each image. Sizes are handled in order, and the first one
// that is not a positive integer ends the run with status 2, after any earlier files were already
// written; an unreadable SVG or a failed save gives status 1.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0)
            return 2;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString path = folder + QLatin1Char('/') + QString::number(size) + QStringLiteral(".png");
        if (!image.save(path)) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
