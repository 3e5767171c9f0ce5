#include "app/icons.h"

#include "app/app_logger.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

// Static libraries do not run their resource initialisers by themselves. The
// macro declares a global function, so it must be used outside any namespace.
static void initUiResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace {

QString registerFont()
{
    initUiResources();
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        getLogger(QStringLiteral("Icons")).warning(QStringLiteral("The icon font could not be loaded"));
        return {};
    }
    return families.first();
}

} // namespace

QString materialIconFamily()
{
    static const QString family = registerFont();
    return family;
}

QFont materialIconFont(int pixelSize)
{
    QFont font(materialIconFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPixmap materialPixmap(const QString &ligatureOrCodepoint, const QColor &color, int size,
                       qreal devicePixelRatio)
{
    const int side = qRound(size * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(materialIconFont(size));
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, ligatureOrCodepoint);
    return pixmap;
}

QIcon materialIcon(const QString &ligatureOrCodepoint, const QColor &color, int size)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(materialPixmap(ligatureOrCodepoint, color, size, ratio));
    return icon;
}

QIcon materialIcon(char16_t codepoint, const QColor &color, int size)
{
    return materialIcon(QString(QChar(codepoint)), color, size);
}

QIcon materialToggleIcon(char16_t codepoint, const QColor &offColor, const QColor &onColor, int size)
{
    const QString glyph(QChar{codepoint});
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(materialPixmap(glyph, offColor, size, ratio), QIcon::Normal, QIcon::Off);
        icon.addPixmap(materialPixmap(glyph, onColor, size, ratio), QIcon::Normal, QIcon::On);
    }
    return icon;
}
