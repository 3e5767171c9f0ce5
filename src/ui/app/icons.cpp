#include "app/icons.h"

#include "app/app_logger.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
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
    // Lists of cards ask for the same few glyphs over and over; drawing them
    // once per colour and size keeps making a card cheap. Icons are only made
    // on the user-interface thread.
    static QHash<QString, QIcon> cache;
    const QString key =
        ligatureOrCodepoint + u'|' + QString::number(color.rgba(), 16) + u'|' + QString::number(size);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QIcon icon;
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(materialPixmap(ligatureOrCodepoint, color, size, ratio));
    // Themes and sizes are few; the bound only guards against a caller that
    // animates colours.
    if (cache.size() > 2000)
        cache.clear();
    cache.insert(key, icon);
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
