// Draws the placeholder portrait shown by the picture field when a person has
// no picture: a plain head-and-shoulders silhouette on a quiet square.
//
//   g++ -std=c++20 -fPIC draw_person_placeholder.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw
//   QT_QPA_PLATFORM=offscreen ./draw ../assets/images/person.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    constexpr int size = 512;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(0xE3, 0xE6, 0xEA));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xA7, 0xAE, 0xB7));
    // Head.
    painter.drawEllipse(QPointF(size * 0.5, size * 0.38), size * 0.17, size * 0.19);
    // Shoulders: a wide rounded dome cut off by the bottom edge.
    QPainterPath shoulders;
    shoulders.addRoundedRect(QRectF(size * 0.16, size * 0.64, size * 0.68, size * 0.56), size * 0.3, size * 0.3);
    painter.drawPath(shoulders);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
