#include "app/app_themes.h"

#include "widgets/check_box_style.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace {

// One row of the table of themes. Colours are ARGB; an empty optional means
// the Material 3 default of that role (for the extensions: no extension).
struct ThemeSettings
{
    const char *name = nullptr;
    QRgb seed = 0;
    bool dark = false;
    std::optional<QRgb> headlineLarge = std::nullopt;
    QRgb titleBar = 0;
    std::optional<QRgb> icon = std::nullopt;
    QRgb fab = 0;
    std::optional<QRgb> screen = std::nullopt;
    std::optional<QRgb> card = std::nullopt;
    std::optional<QRgb> rail = std::nullopt;
    std::optional<QRgb> railSelected = std::nullopt;
    std::optional<QRgb> railUnselected = std::nullopt;
    QRgb bodyBackground = 0;
    QRgb bodyText = 0;
    std::optional<QRgb> iconButton = std::nullopt;
    std::optional<QRgb> customCard = std::nullopt;
};

// In the order of the theme selector.
const ThemeSettings kThemes[] = {
    {.name = "blue",
     .seed = 0xFF2196F3,
     .dark = false,
     .titleBar = 0xFFBBDEFB,
     .icon = 0xFF1565C0,
     .fab = 0xFF1565C0,
     .bodyBackground = 0x4DFFFFFF,
     .bodyText = 0xFF000000,
     .iconButton = 0xFF3477C3,
     .customCard = 0xFFFFFFFF},
    {.name = "green",
     .seed = 0xFF4CAF50,
     .dark = false,
     .titleBar = 0xFFC8E6C9,
     .icon = 0xFF2E7D32,
     .fab = 0xFF2E7D32,
     .bodyBackground = 0x4DFFFFFF,
     .bodyText = 0xFF000000,
     .iconButton = 0xFF426251,
     .customCard = 0xFFFFFFFF},
    {.name = "red",
     .seed = 0xFFF44336,
     .dark = false,
     .titleBar = 0xFFFFCDD2,
     .icon = 0xFFC62828,
     .fab = 0xFFC62828,
     .bodyBackground = 0x4DFFFFFF,
     .bodyText = 0xFF000000,
     .iconButton = 0xFFC33434,
     .customCard = 0xFFFFFFFF},
    {.name = "purple",
     .seed = 0xFF9C27B0,
     .dark = false,
     .headlineLarge = 0xFF000000,
     .titleBar = 0xFFE1BEE7,
     .fab = 0xFF673AB7,
     .screen = 0xFFEEEEEE,
     .card = 0xFFFFFFFF,
     .rail = 0xFFBDBDBD,
     .railSelected = 0xFF673AB7,
     .railUnselected = 0xFF9E9E9E,
     .bodyBackground = 0x4DFFFFFF,
     .bodyText = 0xFF000000,
     .customCard = 0xFFFFFFFF},
    {.name = "dark",
     .seed = 0xFF9C27B0,
     .dark = true,
     .headlineLarge = 0xFFFFFFFF,
     .titleBar = 0xFF4A148C,
     .fab = 0xFF7C4DFF,
     .screen = 0xFF212121,
     .rail = 0xFF424242,
     .railSelected = 0xFF7C4DFF,
     .railUnselected = 0xFF9E9E9E,
     .bodyBackground = 0x8A000000,
     .bodyText = 0xFFFFFFFF},
};

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

QColor orDefault(const std::optional<QRgb> &value, const QColor &fallback)
{
    return value ? argb(*value) : fallback;
}

// `over` laid on `under` with the given opacity.
QColor blend(const QColor &under, const QColor &over, double opacity)
{
    auto mix = [&](int a, int b) { return qRound(a + (b - a) * opacity); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

ThemeData build(const ThemeSettings &settings)
{
    ThemeData t;
    t.name = QString::fromLatin1(settings.name);
    t.scheme = ColorScheme::fromSeed(argb(settings.seed), settings.dark);
    const ColorScheme &s = t.scheme;

    t.headlineLargeColor = orDefault(settings.headlineLarge, s.onSurface);
    t.titleBarBackground = argb(settings.titleBar);
    // Icon buttons, the commonest icons of the screens, default to this role.
    t.iconColor = orDefault(settings.icon, s.onSurfaceVariant);
    t.fabBackground = argb(settings.fab);
    // Material's default (onPrimaryContainer) is meant for the default
    // primaryContainer background and is unreadable on the dark backgrounds
    // the themes set; the foreground follows the background's tone instead.
    t.fabForeground =
        Hct::fromColor(t.fabBackground).tone() < 60.0 ? QColor(Qt::white) : s.onPrimaryContainer;
    t.screenBackground = orDefault(settings.screen, s.background);
    // A Material 3 card lies at elevation 1: the surface tinted with 5 % of
    // the surface tint.
    t.cardBackground = orDefault(settings.card, blend(s.surface, s.surfaceTint, 0.05));
    t.railBackground = orDefault(settings.rail, s.surface);
    t.railSelected = orDefault(settings.railSelected, s.onSecondaryContainer);
    t.railUnselected = orDefault(settings.railUnselected, s.onSurfaceVariant);
    t.railIndicator = s.secondaryContainer;

    t.scaffoldBody = CustomScaffoldBodyTheme{argb(settings.bodyBackground), argb(settings.bodyText)};
    if (settings.iconButton)
        t.iconButton = CustomIconButtonTheme{argb(*settings.iconButton)};
    if (settings.customCard)
        t.card = CustomCardTheme{argb(*settings.customCard)};
    return t;
}

// Tells a widget of the application palette when it shows, once.
class PaletteOnShow : public QObject
{
public:
    static PaletteOnShow &instance()
    {
        static PaletteOnShow filter;
        return filter;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QEvent change(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(watched, &change);
        }
        return false;
    }
};

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

QString keyedToTheme(const QString &selector, const QString &themeName)
{
    const QString key = QStringLiteral("[theme=\"%1\"]").arg(themeName);
    QStringList keyed;
    for (const QString &part : selector.split(u',')) {
        QString one = part.trimmed();
        // The key belongs to the last compound selector (the one that picks
        // the widget), before its pseudo-states.
        const qsizetype subject = one.lastIndexOf(u' ') + 1;
        const qsizetype pseudo = one.indexOf(u':', subject);
        one.insert(pseudo < 0 ? one.size() : pseudo, key);
        keyed.append(one);
    }
    return keyed.join(QStringLiteral(", "));
}

const ThemeData &themeData(const QString &name)
{
    static const QHash<QString, ThemeData> themes = [] {
        QHash<QString, ThemeData> built;
        for (const ThemeSettings &settings : kThemes)
            built.insert(QString::fromLatin1(settings.name), build(settings));
        return built;
    }();
    auto it = themes.constFind(name);
    if (it == themes.cend())
        it = themes.constFind(QStringLiteral("blue"));
    return *it;
}

QString cssColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QPalette paletteFor(const ThemeData &theme)
{
    const ColorScheme &s = theme.scheme;
    QPalette p;
    p.setColor(QPalette::Window, theme.screenBackground);
    p.setColor(QPalette::WindowText, s.onBackground);
    p.setColor(QPalette::Base, s.surface);
    p.setColor(QPalette::AlternateBase, s.surfaceVariant);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Button, theme.cardBackground);
    p.setColor(QPalette::ButtonText, s.primary);
    p.setColor(QPalette::BrightText, s.error);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.tertiary);
    p.setColor(QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(QPalette::ToolTipText, s.onInverseSurface);
    // Fusion draws frames and bevels from these; ControlStyle draws the
    // borders of fields in Dark.
    p.setColor(QPalette::Light, s.surface.lighter(110));
    p.setColor(QPalette::Midlight, s.outlineVariant.lighter(110));
    p.setColor(QPalette::Mid, s.outlineVariant);
    p.setColor(QPalette::Dark, s.outline);
    p.setColor(QPalette::Shadow, s.shadow);

    // Material's disabled content: on-surface at 38 %, containers at 12 %,
    // laid over the surface: Fusion draws translucent button colours as
    // dark boxes, so the colours must be opaque.
    const QColor disabledText = blend(s.surface, s.onSurface, 0.38);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::HighlightedText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, blend(s.surface, s.onSurface, 0.12));
    p.setColor(QPalette::Disabled, QPalette::Highlight, blend(s.surface, s.onSurface, 0.12));
    return p;
}

QString styleSheetFor(const ThemeData &theme)
{
    const ColorScheme &s = theme.scheme;
    const QColor card = theme.card ? theme.card->backgroundColor : theme.cardBackground;
    const CustomScaffoldBodyTheme body =
        theme.scaffoldBody.value_or(CustomScaffoldBodyTheme{theme.screenBackground, s.onBackground});
    const QColor addButton = theme.iconButton ? theme.iconButton->backgroundColor : QColor(Qt::transparent);
    const QColor addButtonHover =
        theme.iconButton ? theme.iconButton->backgroundColor.lighter(115) : withAlpha(theme.iconColor, 0.08);
    const QColor hover = withAlpha(s.onSurface, 0.08);

    QString sheet;
    // Every rule selects on the theme too, so that the sheets of all themes
    // can stand together in one application style sheet.
    auto rule = [&sheet, &theme](const QString &selector, const QString &body) {
        sheet += keyedToTheme(selector, theme.name) + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
    };
    rule(QStringLiteral("QWidget#Screen"),
         QStringLiteral("background-color: %1;").arg(cssColor(theme.screenBackground)));
    rule(QStringLiteral("QWidget#TitleBar"),
         QStringLiteral("background-color: %1;").arg(cssColor(theme.titleBarBackground)));
    rule(QStringLiteral("QLabel[headline=\"large\"]"),
         QStringLiteral("font-size: %1px; font-weight: 400; color: %2;")
             .arg(theme.headlineLargeSize)
             .arg(cssColor(theme.headlineLargeColor)));
    rule(QStringLiteral("QLabel[headline=\"medium\"]"),
         QStringLiteral("font-size: 28px; font-weight: 400; color: %1;").arg(cssColor(s.onSurface)));
    rule(QStringLiteral("QLabel[headline=\"small\"]"),
         QStringLiteral("font-size: 24px; font-weight: 400; color: %1;").arg(cssColor(s.onSurface)));

    rule(QStringLiteral("QWidget#NavigationRail"),
         QStringLiteral("background-color: %1;").arg(cssColor(theme.railBackground)));
    rule(QStringLiteral("QToolButton[railItem=\"true\"]"),
         QStringLiteral("background-color: transparent; border: none; border-radius: 16px; padding: 4px 8px; "
                        "font-size: 12px; color: %1;")
             .arg(cssColor(theme.railUnselected)));
    rule(QStringLiteral("QToolButton[railItem=\"true\"]:hover"),
         QStringLiteral("background-color: %1;").arg(cssColor(hover)));
    rule(QStringLiteral("QToolButton[railItem=\"true\"]:checked"),
         QStringLiteral("background-color: %1; color: %2; font-weight: 600;")
             .arg(cssColor(theme.railIndicator), cssColor(theme.railSelected)));

    rule(QStringLiteral("QToolButton#AddButton"),
         QStringLiteral("background-color: %1; border: none; border-radius: 20px; padding: 0px; "
                        "min-width: 40px; min-height: 40px; max-width: 40px; max-height: 40px;")
             .arg(cssColor(addButton)));
    rule(QStringLiteral("QToolButton#AddButton:hover"),
         QStringLiteral("background-color: %1;").arg(cssColor(addButtonHover)));
    // A style sheet's border hides the style's own focus frame: the buttons
    // it draws show the keyboard focus with a ring of their own, in a colour
    // that stands out from what is under them, the padding giving way so
    // that nothing moves.
    rule(QStringLiteral("QToolButton[railItem=\"true\"]:focus"),
         QStringLiteral("border: 2px solid %1; padding: 2px 6px;").arg(cssColor(theme.railSelected)));
    rule(QStringLiteral("QToolButton#AddButton:focus"),
         QStringLiteral("border: 2px solid %1;").arg(cssColor(iconColorFor(theme, IconRole::AddButton))));

    rule(QStringLiteral("QWidget#ScaffoldBody"),
         QStringLiteral("background-color: %1; color: %2;")
             .arg(cssColor(body.backgroundColor), cssColor(body.textColor)));
    rule(QStringLiteral("QFrame[card=\"true\"]"),
         QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 12px;")
             .arg(cssColor(card), cssColor(s.outlineVariant)));

    // Record cards. The header's grey alternates in lists ("shade" 1 and 2);
    // shade 0 takes the theme's title-bar colour. Cards are many, so they
    // carry properties for these rules instead of style sheets of their own.
    {
        const QColor darkText = QColor::fromRgba(0xFF1C1B1F);
        const auto textOn = [&](const QColor &background) {
            return background.lightnessF() >= 0.5 ? darkText : QColor(Qt::white);
        };
        const QColor shade1 = QColor::fromRgba(0xFFEEEEEE);
        const QColor shade2 = QColor::fromRgba(0xFFF5F5F5);
        rule(QStringLiteral("QFrame#RecordCard"),
             QStringLiteral("background-color: %1; border-radius: 8px; margin: 2px;").arg(cssColor(card)));
        rule(QStringLiteral("QFrame#CardHeader"), QStringLiteral("background-color: %1; border-radius: 8px;")
                                                      .arg(cssColor(theme.titleBarBackground)));
        rule(QStringLiteral("QFrame#CardHeader[expanded=\"true\"]"),
             QStringLiteral("border-bottom-left-radius: 0px; border-bottom-right-radius: 0px;"));
        rule(QStringLiteral("QFrame#CardHeader[shade=\"1\"]"),
             QStringLiteral("background-color: %1;").arg(cssColor(shade1)));
        rule(QStringLiteral("QFrame#CardHeader[shade=\"2\"]"),
             QStringLiteral("background-color: %1;").arg(cssColor(shade2)));
        const QString title =
            QStringLiteral("color: %1; font-size: 20px; background: transparent; border: none;");
        rule(QStringLiteral("QLabel#CardTitle, QLineEdit#CardTitleField"),
             title.arg(cssColor(textOn(theme.titleBarBackground))));
        rule(QStringLiteral("QLabel#CardTitle[shade=\"1\"], QLineEdit#CardTitleField[shade=\"1\"]"),
             QStringLiteral("color: %1;").arg(cssColor(textOn(shade1))));
        rule(QStringLiteral("QLabel#CardTitle[shade=\"2\"], QLineEdit#CardTitleField[shade=\"2\"]"),
             QStringLiteral("color: %1;").arg(cssColor(textOn(shade2))));
        // The header's buttons light up in the header's own text colour, so
        // that the icon keeps its contrast under the pointer; the style's
        // own raised panel is drawn in the theme's button colour, which on
        // the dark theme hides a dark icon on a light row.
        const QString headerButtons =
            QStringLiteral("QToolButton#CardIconButton%1, QToolButton#CardExpandButton%1");
        rule(headerButtons.arg(QString()),
             QStringLiteral("border: none; border-radius: 6px; background: transparent; padding: 3px;"));
        const struct
        {
            QString selector;
            QColor background;
        } shades[] = {{QString(), theme.titleBarBackground},
                      {QStringLiteral("[shade=\"1\"]"), shade1},
                      {QStringLiteral("[shade=\"2\"]"), shade2}};
        for (const auto &shade : shades) {
            rule(headerButtons.arg(shade.selector + QStringLiteral(":hover")),
                 QStringLiteral("background-color: %1;")
                     .arg(cssColor(blend(shade.background, textOn(shade.background), 0.12))));
            rule(headerButtons.arg(shade.selector + QStringLiteral(":focus")),
                 QStringLiteral("border: 2px solid %1; padding: 1px;")
                     .arg(cssColor(textOn(shade.background))));
            rule(headerButtons.arg(shade.selector + QStringLiteral(":pressed")),
                 QStringLiteral("background-color: %1;")
                     .arg(cssColor(blend(shade.background, textOn(shade.background), 0.2))));
        }
    }

    rule(QStringLiteral("QPushButton[fab=\"true\"]"),
         // 24 px icon + 16 px padding on each side = Material's 56 px button;
         // a text label widens it into an extended one.
         QStringLiteral("background-color: %1; color: %2; border: none; border-radius: 16px; "
                        "min-width: 24px; min-height: 24px; padding: 16px;")
             .arg(cssColor(theme.fabBackground), cssColor(theme.fabForeground)));
    rule(QStringLiteral("QPushButton[fab=\"true\"]:hover"),
         QStringLiteral("background-color: %1;")
             .arg(cssColor(blend(theme.fabBackground, theme.fabForeground, 0.08))));
    rule(QStringLiteral("QPushButton[fab=\"true\"]:focus"),
         QStringLiteral("border: 2px solid %1; padding: 14px;").arg(cssColor(theme.fabForeground)));
    rule(QStringLiteral("QPushButton[fab=\"true\"]:pressed"),
         QStringLiteral("background-color: %1;")
             .arg(cssColor(blend(theme.fabBackground, theme.fabForeground, 0.12))));
    return sheet;
}

QString applicationStyleSheet()
{
    static const QString sheet = [] {
        // Fixed colours of the error banner, the same in every theme.
        const QColor bannerBackground = QColor::fromRgba(0xFFFFEBEE);
        const QColor bannerText = QColor::fromRgba(0xFFF44336);
        QString all =
            QStringLiteral("QWidget#ErrorBanner { background-color: %1; }\n"
                           "QWidget#ErrorBanner QLabel { color: %2; background-color: transparent; }\n")
                .arg(cssColor(bannerBackground), cssColor(bannerText));
        for (const ThemeSettings &settings : kThemes)
            all += styleSheetFor(themeData(QString::fromLatin1(settings.name)));
        return all;
    }();
    return sheet;
}

void applyTheme(const ThemeData &theme)
{
    useControlStyle();
    // The palette first: the style sheet is resolved against it.
    QApplication::setPalette(paletteFor(theme));
    // A widget under a style sheet does not take a palette from its parent,
    // and a new application palette reaches only the windows: each widget is
    // told itself, as restyling all of them would otherwise do; a hidden one
    // when it shows.
    QEvent change(QEvent::ApplicationPaletteChange);
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->isWindow() || !widget->testAttribute(Qt::WA_StyleSheet))
            continue;
        if (widget->isVisible())
            QCoreApplication::sendEvent(widget, &change);
        else
            widget->installEventFilter(&PaletteOnShow::instance());
    }
    // The sheet holds every theme and is set once: setting it again would
    // restyle every widget of the program at once.
    if (qApp->styleSheet() != applicationStyleSheet())
        qApp->setStyleSheet(applicationStyleSheet());
}

QColor iconColorFor(const ThemeData &theme, IconRole role)
{
    switch (role) {
    case IconRole::Plain:
        return theme.iconColor;
    case IconRole::AddButton:
        return theme.iconButton ? QColor(Qt::white) : theme.iconColor;
    case IconRole::Fab:
        return theme.fabForeground;
    case IconRole::RailSelected:
        return theme.railSelected;
    case IconRole::RailUnselected:
        return theme.railUnselected;
    }
    return theme.iconColor;
}
