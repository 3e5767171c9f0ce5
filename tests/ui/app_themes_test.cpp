/*
 * Checks the theme layer against a table of expected colours: themeData builds each named theme
 * once, paletteFor and styleSheetFor turn a theme into a palette and a style sheet, and applyTheme
 * installs them on the application. Most tests loop over themeRows, so the table must hold one row
 * per name in AppState::themeNames. Several tests build small widget trees, grab them into images
 * and compare pixels or contrast ratios, so they depend on what is painted, not only on stored
 * values. The fixture's TearDown clears the application palette and sheet after each test, and
 * tests that switch AppState's theme switch it back at their end.
 */
#include "app/app_themes.h"

#include "app/app_state.h"
#include "app/theme_follower.h"
#include "widgets/check_box_style.h"

#include "contrast.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Largest absolute difference over red, green and blue, with alpha ignored; e.g. (10, 20, 30)
// against (12, 25, 29) gives max(2, 5, 1) = 5. The painted-pixel checks use it as a per-channel
// tolerance.
int channelDistance(const QColor &a, const QColor &b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Formats as #AARRGGBB so failure messages show alpha as well as the colour channels.
std::string hex(const QColor &c)
{
    return c.name(QColor::HexArgb).toStdString();
}

// The table of themes as the program defines them. Empty optionals are the
// colours the table leaves to the Material 3 default.
struct ThemeRow
{
    const char *name;
    // The scheme is generated from this seed; the first test compares only primary and background
    // against ColorScheme::fromSeed of it.
    QRgb seed;
    // Chooses the dark or light scheme variant and the direction of the palette's lightness
    // checks.
    bool dark;
    // Optional fields fall back, in expectColour, to the scheme role the test names for them when
    // the row leaves them empty.
    std::optional<QRgb> headline;
    // Plain QRgb fields are set in every row, so the checks on them never reach a fallback.
    QRgb titleBar;
    std::optional<QRgb> icon;
    QRgb fab;
    std::optional<QRgb> screen;
    // Empty means the card is expected to be the surface with a slight tint, checked by distance
    // instead of equality.
    std::optional<QRgb> card;
    std::optional<QRgb> rail, railSelected, railUnselected;
    // Expected colours of the scaffold body extension, which every theme must carry.
    QRgb bodyBackground, bodyText;
    // Present exactly when the theme has an icon button extension; it also decides the add
    // button's expected pixel and its icon colour.
    std::optional<QRgb> iconButton;
    // Present exactly when the theme has a card extension, whose background then wins over
    // cardBackground in the painted checks.
    std::optional<QRgb> customCard;
};

// Built on first call and kept for the whole run; the order of rows is the order every per-theme
// loop follows.
const std::vector<ThemeRow> &themeRows()
{
    static const std::vector<ThemeRow> rows = {
        {"blue",
         0xFF2196F3,
         false,
         {},
         0xFFBBDEFB,
         0xFF1565C0,
         0xFF1565C0,
         {},
         {},
         {},
         {},
         {},
         0x4DFFFFFF,
         0xFF000000,
         0xFF3477C3,
         0xFFFFFFFF},
        {"green",
         0xFF4CAF50,
         false,
         {},
         0xFFC8E6C9,
         0xFF2E7D32,
         0xFF2E7D32,
         {},
         {},
         {},
         {},
         {},
         0x4DFFFFFF,
         0xFF000000,
         0xFF426251,
         0xFFFFFFFF},
        {"red",
         0xFFF44336,
         false,
         {},
         0xFFFFCDD2,
         0xFFC62828,
         0xFFC62828,
         {},
         {},
         {},
         {},
         {},
         0x4DFFFFFF,
         0xFF000000,
         0xFFC33434,
         0xFFFFFFFF},
        {"purple",
         0xFF9C27B0,
         false,
         0xFF000000,
         0xFFE1BEE7,
         {},
         0xFF673AB7,
         0xFFEEEEEE,
         0xFFFFFFFF,
         0xFFBDBDBD,
         0xFF673AB7,
         0xFF9E9E9E,
         0x4DFFFFFF,
         0xFF000000,
         {},
         0xFFFFFFFF},
        {"dark",
         0xFF9C27B0,
         true,
         0xFFFFFFFF,
         0xFF4A148C,
         {},
         0xFF7C4DFF,
         0xFF212121,
         {},
         0xFF424242,
         0xFF7C4DFF,
         0xFF9E9E9E,
         0x8A000000,
         0xFFFFFFFF,
         {},
         {}},
    };
    return rows;
}

// Compares with the row's value when the table sets one, otherwise with fallback; e.g. the purple
// row sets headline, so its headline must equal that value, while blue leaves it empty and must
// equal the scheme's onSurface.
void expectColour(const QColor &actual, const std::optional<QRgb> &set, const QColor &fallback,
                  const char *what)
{
    const QColor expected = set ? QColor::fromRgba(*set) : fallback;
    EXPECT_EQ(actual, expected) << what << ": " << hex(actual) << " vs " << hex(expected);
}

// `over` composited on an opaque `under`.
QColor composite(const QColor &under, const QColor &over)
{
    // Source-over with the alpha of over only; under's alpha is ignored and the result is opaque.
    // E.g. white at alpha 0.3 over black gives each channel qRound(255 * 0.3) = qRound(76.5) = 77.
    const double a = over.alphaF();
    auto mix = [a](int u, int o) { return qRound(o * a + u * (1.0 - a)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

// Application-wide palette and style sheet go back to their defaults, so that
// no other test runs under a theme.
class AppThemesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }
};

} // namespace

// For each row checks name, darkness and the seed-derived roles, then each colour against the
// table or against the scheme role the table leaves it to.
TEST_F(AppThemesTest, ThemesCarryTheColoursOfTheTable)
{
    for (const ThemeRow &row : themeRows()) {
        SCOPED_TRACE(row.name);
        const ThemeData &t = themeData(QString::fromLatin1(row.name));
        const ColorScheme &s = t.scheme;
        EXPECT_EQ(t.name, QString::fromLatin1(row.name));
        EXPECT_EQ(t.isDark(), row.dark);
        // Only primary and background are compared, so other roles of the theme's scheme may
        // differ from a plain seed scheme without failing here.
        const ColorScheme fromSeed = ColorScheme::fromSeed(QColor::fromRgba(row.seed), row.dark);
        EXPECT_EQ(s.primary, fromSeed.primary);
        EXPECT_EQ(s.background, fromSeed.background);

        // The large headline size is the same 32 for every theme and is not part of the table.
        EXPECT_EQ(t.headlineLargeSize, 32);
        expectColour(t.headlineLargeColor, row.headline, s.onSurface, "headline");
        // Title bar and fab pass an invalid fallback; since every row sets them, the fallback is
        // never compared.
        expectColour(t.titleBarBackground, row.titleBar, {}, "title bar");
        expectColour(t.iconColor, row.icon, s.onSurfaceVariant, "icon");
        expectColour(t.fabBackground, row.fab, {}, "fab");
        expectColour(t.screenBackground, row.screen, s.background, "screen");
        expectColour(t.railBackground, row.rail, s.surface, "rail");
        expectColour(t.railSelected, row.railSelected, s.onSecondaryContainer, "rail selected");
        expectColour(t.railUnselected, row.railUnselected, s.onSurfaceVariant, "rail unselected");
        if (row.card) {
            EXPECT_EQ(t.cardBackground, QColor::fromRgba(*row.card));
        } else {
            // The default card is the surface, lifted by a faint primary tint.
            EXPECT_NE(t.cardBackground, s.surface);
            // 13 covers 5 % of 255 (12.75, rounded up): no channel of the card may move further
            // than that from the surface.
            EXPECT_LE(channelDistance(t.cardBackground, s.surface), 13); // 5 % of a channel
        }

        // ASSERT, not EXPECT, because the next lines dereference the optional.
        ASSERT_TRUE(t.scaffoldBody.has_value());
        EXPECT_EQ(t.scaffoldBody->backgroundColor, QColor::fromRgba(row.bodyBackground))
            << hex(t.scaffoldBody->backgroundColor);
        EXPECT_EQ(t.scaffoldBody->textColor, QColor::fromRgba(row.bodyText));
        // A mismatch ends the test here, before an extension that is absent would be dereferenced.
        ASSERT_EQ(t.iconButton.has_value(), row.iconButton.has_value());
        if (row.iconButton) {
            EXPECT_EQ(t.iconButton->backgroundColor, QColor::fromRgba(*row.iconButton));
        }
        ASSERT_EQ(t.card.has_value(), row.customCard.has_value());
        if (row.customCard) {
            EXPECT_EQ(t.card->backgroundColor, QColor::fromRgba(*row.customCard));
        }

        // The floating action button's foreground must stay readable.
        EXPECT_GT(std::abs(Hct::fromColor(t.fabForeground).tone() - Hct::fromColor(t.fabBackground).tone()),
                  40.0);
    }
}

// Each name AppState offers must reach a theme of the same name, so none silently falls back to
// blue.
TEST_F(AppThemesTest, EveryNameOfTheApplicationStateHasATheme)
{
    const QStringList names = AppState::themeNames();
    // Equal counts make the per-theme loops over themeRows cover every theme AppState can select.
    ASSERT_EQ(names.size(), static_cast<qsizetype>(themeRows().size()));
    for (const QString &name : names)
        EXPECT_EQ(themeData(name).name, name);
}

// themeData returns references into storage built once, so equal addresses show that a repeated
// name, and any unknown name, reach the same object.
TEST_F(AppThemesTest, ThemesAreBuiltOnceAndUnknownNamesFallBackToBlue)
{
    EXPECT_EQ(&themeData(QStringLiteral("green")), &themeData(QStringLiteral("green")));
    const ThemeData &unknown = themeData(QStringLiteral("teal"));
    // An unknown name gets the blue theme itself, not a copy renamed.
    EXPECT_EQ(&unknown, &themeData(QStringLiteral("blue")));
    EXPECT_EQ(unknown.name, QStringLiteral("blue"));
    // An empty name falls back the same way.
    EXPECT_EQ(&themeData(QString()), &themeData(QStringLiteral("blue")));
    // Names are exact.
    EXPECT_EQ(themeData(QStringLiteral("Dark")).name, QStringLiteral("blue"));
}

// Light themes need window and base lighter than their text, the dark theme the reverse; the role
// colours are then checked against the theme.
TEST_F(AppThemesTest, PaletteIsDarkOnlyForTheDarkTheme)
{
    for (const ThemeRow &row : themeRows()) {
        SCOPED_TRACE(row.name);
        const ThemeData &t = themeData(QString::fromLatin1(row.name));
        const QPalette p = paletteFor(t);
        // lightnessF is HSL lightness in 0..1, so the comparisons are on that scale, not on
        // perceived luminance.
        const double window = p.color(QPalette::Window).lightnessF();
        const double text = p.color(QPalette::WindowText).lightnessF();
        const double base = p.color(QPalette::Base).lightnessF();
        const double baseText = p.color(QPalette::Text).lightnessF();
        if (row.dark) {
            EXPECT_LT(window, text);
            EXPECT_LT(base, baseText);
        } else {
            EXPECT_GT(window, text);
            EXPECT_GT(base, baseText);
        }
        EXPECT_EQ(p.color(QPalette::Window), t.screenBackground);
        EXPECT_EQ(p.color(QPalette::Highlight), t.scheme.primary);
        EXPECT_EQ(p.color(QPalette::HighlightedText), t.scheme.onPrimary);
        // Disabled colours are opaque (Fusion paints translucent button
        // colours as dark boxes) and dimmer than the enabled text.
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Button).alpha(), 255);
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text).alpha(), 255);
        // Both gaps are measured from the scheme surface, not from the palette base; disabled text
        // must lie closer to it in lightness than active text does.
        const int surface = t.scheme.surface.lightness();
        const int disabledGap = std::abs(p.color(QPalette::Disabled, QPalette::Text).lightness() - surface);
        const int enabledGap = std::abs(p.color(QPalette::Active, QPalette::Text).lightness() - surface);
        EXPECT_LT(disabledGap, enabledGap);
    }
}

// Builds the widgets the screens name in the style sheet and looks at what the
// style sheet actually paints.
TEST_F(AppThemesTest, StyleSheetPaintsTheNamedWidgets)
{
    for (const ThemeRow &row : themeRows()) {
        SCOPED_TRACE(row.name);
        const ThemeData &t = themeData(QString::fromLatin1(row.name));
        const QString sheet = styleSheetFor(t);
        // QColor::name gives #rrggbb in lower case, so the search ignores case in case the sheet
        // writes it differently.
        EXPECT_TRUE(sheet.contains(t.titleBarBackground.name(), Qt::CaseInsensitive));

        // The sheet of every theme at once; the widgets pick this one's rules.
        QWidget root;
        // The object names and properties set below are what the sheet's selectors match; renaming
        // one in the sheet means renaming it here too.
        root.setObjectName(QStringLiteral("Screen"));
        // A plain QWidget paints a style-sheet background only with WA_StyledBackground set.
        root.setAttribute(Qt::WA_StyledBackground);
        root.setPalette(paletteFor(t));
        root.setStyleSheet(applicationStyleSheet());
        // Layout below: title bar across the top 48 px, body at x 0..199, rail at x 200..299, fab
        // and headlines on the right, banner at y 270..319; each pixel probe falls inside one of
        // these rectangles.
        root.resize(400, 320);

        auto *title = new QWidget(&root);
        title->setObjectName(QStringLiteral("TitleBar"));
        title->setAttribute(Qt::WA_StyledBackground);
        title->setGeometry(0, 0, 400, 48);
        auto *add = new QToolButton(title);
        add->setObjectName(QStringLiteral("AddButton"));
        // The add button covers x 350..389, y 4..43 in root coordinates, so the probe at (370, 24)
        // is its centre.
        add->setGeometry(350, 4, 40, 40);

        auto *body = new QWidget(&root);
        body->setObjectName(QStringLiteral("ScaffoldBody"));
        body->setAttribute(Qt::WA_StyledBackground);
        body->setGeometry(0, 48, 200, 200);
        auto *card = new QFrame(body);
        card->setProperty("card", true);
        // In root coordinates the card covers x 20..139 and y 68..187, which holds the probe at
        // (100, 128).
        card->setGeometry(20, 20, 120, 120);

        auto *rail = new QWidget(&root);
        rail->setObjectName(QStringLiteral("NavigationRail"));
        rail->setAttribute(Qt::WA_StyledBackground);
        // The rail spans y 48..247; its items sit at y 58..97 and 108..147, so probes at y 78 and
        // 128 hit them and y 200 hits bare rail.
        rail->setGeometry(200, 48, 100, 200);
        auto *unselected = new QToolButton(rail);
        unselected->setProperty("railItem", true);
        unselected->setCheckable(true);
        unselected->setGeometry(10, 10, 80, 40);
        auto *selected = new QToolButton(rail);
        selected->setProperty("railItem", true);
        selected->setCheckable(true);
        selected->setChecked(true);
        selected->setGeometry(10, 60, 80, 40);

        auto *fab = new QPushButton(&root);
        fab->setProperty("fab", true);
        // The probe at (348, 208) is the centre of this 56 px square.
        fab->setGeometry(320, 180, 56, 56);

        auto *banner = new QWidget(&root);
        banner->setObjectName(QStringLiteral("ErrorBanner"));
        banner->setAttribute(Qt::WA_StyledBackground);
        // The banner probes at (5, 275) and (395, 310) lie outside the label's x 40..339, y
        // 280..309, so they see the banner background.
        banner->setGeometry(0, 270, 400, 50);
        auto *bannerText = new QLabel(QStringLiteral("[time] [error] [Store] failed"), banner);
        bannerText->setGeometry(40, 10, 300, 30);

        auto *headline = new QLabel(QStringLiteral("Journal"), &root);
        headline->setProperty("headline", QStringLiteral("large"));
        // Headlines occupy x 310..389; the screen probe at (305, 250) falls in the gap left of
        // them, right of the rail, below the body and above the banner.
        headline->setGeometry(310, 60, 80, 40);
        auto *medium = new QLabel(QStringLiteral("Select Theme"), &root);
        medium->setProperty("headline", QStringLiteral("medium"));
        medium->setGeometry(310, 110, 80, 40);

        // The theme property is set after the tree is complete because findChildren only reaches
        // widgets that already exist, and the keyed rules match only widgets that carry it.
        root.setProperty("theme", t.name);
        for (QWidget *widget : root.findChildren<QWidget *>())
            widget->setProperty("theme", t.name);
        // grab renders the tree into a pixmap without the window being shown.
        const QImage image = root.grab().toImage();
        auto pixel = [&image](int x, int y) { return image.pixelColor(x, y); };
        auto expectPixel = [](const QColor &actual, const QColor &expected, const char *what) {
            // Allows up to 2 per channel, room for rounding where translucent colours are blended.
            EXPECT_LE(channelDistance(actual, expected), 2)
                << what << ": " << hex(actual) << " vs " << hex(expected);
        };

        expectPixel(pixel(5, 5), t.titleBarBackground, "title bar");
        // With an icon button extension the add button shows its background; otherwise the title
        // bar colour is expected at its centre.
        expectPixel(pixel(370, 24), t.iconButton ? t.iconButton->backgroundColor : t.titleBarBackground,
                    "add button");
        // The body background is drawn over the screen background, so the expected pixel is the
        // two blended with composite.
        expectPixel(pixel(5, 60), composite(t.screenBackground, t.scaffoldBody->backgroundColor), "body");
        expectPixel(pixel(100, 128), t.card ? t.card->backgroundColor : t.cardBackground, "card");
        expectPixel(pixel(250, 78), t.railBackground, "unselected rail item");
        expectPixel(pixel(250, 128), t.railIndicator, "selected rail item");
        expectPixel(pixel(250, 200), t.railBackground, "rail");
        expectPixel(pixel(348, 208), t.fabBackground, "floating action button");
        // The banner colour is fixed and the same for every theme.
        expectPixel(pixel(5, 275), QColor::fromRgba(0xFFFFEBEE), "error banner");
        expectPixel(pixel(395, 310), QColor::fromRgba(0xFFFFEBEE), "error banner");
        expectPixel(pixel(305, 300 - 50), t.screenBackground, "screen");

        // Fixed sizes show the sheet's padding or minimum sizes do not push these widgets beyond
        // their geometry.
        EXPECT_EQ(fab->size(), QSize(56, 56)); // not widened by the style sheet
        EXPECT_EQ(add->size(), QSize(40, 40));
        // The large headline must come out 32 px at normal weight, matching headlineLargeSize
        // above.
        EXPECT_EQ(headline->font().pixelSize(), 32);
        EXPECT_EQ(headline->font().weight(), QFont::Normal);
        EXPECT_EQ(headline->palette().color(QPalette::WindowText), t.headlineLargeColor);
        EXPECT_EQ(medium->font().pixelSize(), 28);
        // The banner text colour is also fixed, independent of the theme.
        EXPECT_EQ(bannerText->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFF44336));
        EXPECT_EQ(unselected->palette().color(QPalette::ButtonText), t.railUnselected);
    }
}

// applyTheme installs the palette and the one sheet holding every theme; each widget picks its
// theme through useThemeStyle here, not through a property set by hand.
TEST_F(AppThemesTest, ApplyThemeSetsPaletteAndStyleSheetOfTheApplication)
{
    const ThemeData &green = themeData(QStringLiteral("green"));
    AppState::instance().setThemeData(green.name);
    applyTheme(green);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), green.screenBackground);
    // The application sheet is expected to be the whole multi-theme sheet, not one built for
    // green.
    EXPECT_EQ(qApp->styleSheet(), applicationStyleSheet());

    QWidget title;
    title.setObjectName(QStringLiteral("TitleBar"));
    useThemeStyle(&title);
    title.resize(60, 20);
    EXPECT_EQ(title.grab().toImage().pixelColor(30, 10), green.titleBarBackground);

    // A second theme replaces the first everywhere, without a new sheet: a
    // widget that is hidden at the change takes it when it shows.
    const ThemeData &dark = themeData(QStringLiteral("dark"));
    AppState::instance().setThemeData(dark.name);
    applyTheme(dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark.screenBackground);
    EXPECT_EQ(qApp->styleSheet(), applicationStyleSheet());
    // title was created under green and has not been shown yet; shown now, it must paint dark.
    title.show();
    EXPECT_EQ(title.grab().toImage().pixelColor(30, 10), dark.titleBarBackground);
    // A widget created after the change must take dark as well.
    QWidget again;
    again.setObjectName(QStringLiteral("TitleBar"));
    useThemeStyle(&again);
    again.resize(60, 20);
    EXPECT_EQ(again.grab().toImage().pixelColor(30, 10), dark.titleBarBackground);
    // Leaves AppState on blue for later tests; the palette and sheet are reset by TearDown.
    AppState::instance().setThemeData(QStringLiteral("blue"));
}

// Each theme's rules select on the widgets' "theme" property: on the widget
// the selector picks, before any pseudo-state.
TEST_F(AppThemesTest, RulesAreKeyedToTheirTheme)
{
    // Each case shows where keyedToTheme inserts [theme="dark"]: after the subject's own
    // attributes and before any pseudo-state, in each comma-separated part, and only on the
    // rightmost element of a descendant chain.
    const struct
    {
        const char *selector;
        const char *keyed;
    } cases[] = {
        {"QWidget#TitleBar", "QWidget#TitleBar[theme=\"dark\"]"},
        {"QToolButton[railItem=\"true\"]:hover", "QToolButton[railItem=\"true\"][theme=\"dark\"]:hover"},
        {"QLabel#CardTitle, QLineEdit#CardTitleField[shade=\"1\"]",
         "QLabel#CardTitle[theme=\"dark\"], QLineEdit#CardTitleField[shade=\"1\"][theme=\"dark\"]"},
        {"QWidget#Host:hover QLabel:disabled", "QWidget#Host:hover QLabel[theme=\"dark\"]:disabled"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keyedToTheme(QString::fromLatin1(c.selector), QStringLiteral("dark")),
                  QString::fromLatin1(c.keyed));

    // A widget of one theme takes none of another theme's colours.
    const ThemeData &green = themeData(QStringLiteral("green"));
    const ThemeData &dark = themeData(QStringLiteral("dark"));
    QWidget root;
    // Only root carries the sheet; the two bars differ only in their theme property.
    root.setStyleSheet(applicationStyleSheet());
    root.resize(120, 20);
    auto *greenBar = new QWidget(&root);
    greenBar->setObjectName(QStringLiteral("TitleBar"));
    greenBar->setProperty("theme", green.name);
    // Bars cover x 0..59 and 60..119, so probes at x 30 and 90 are their centres.
    greenBar->setGeometry(0, 0, 60, 20);
    auto *darkBar = new QWidget(&root);
    darkBar->setObjectName(QStringLiteral("TitleBar"));
    darkBar->setProperty("theme", dark.name);
    darkBar->setGeometry(60, 0, 60, 20);
    const QImage image = root.grab().toImage();
    EXPECT_EQ(image.pixelColor(30, 10), green.titleBarBackground);
    EXPECT_EQ(image.pixelColor(90, 10), dark.titleBarBackground);
}

// Themed widgets out of view take a theme change as they come into view:
// scrolled in, or shown. Their first picture is already in the new theme.
TEST_F(AppThemesTest, WidgetsOutOfViewPaintTheNewThemeFromTheirFirstPicture)
{
    // Starts from whatever theme AppState holds and returns to it at the end.
    const QString start = AppState::instance().themeName();
    applyTheme(themeData(start));
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    auto *list = new QWidget;
    auto *cards = new QVBoxLayout(list);
    std::vector<QFrame *> frames;
    // Twenty cards of 80 px in a 300 px window overflow the viewport, so most start out of view.
    for (int i = 0; i < 20; ++i) {
        auto *frame = new QFrame;
        frame->setProperty("card", true);
        frame->setFixedHeight(80);
        useThemeStyle(frame);
        cards->addWidget(frame);
        frames.push_back(frame);
    }
    // Plain widgets take their colours from the application palette.
    auto *plainShown = new QLabel(QStringLiteral("shown"));
    auto *plainHidden = new QLabel(QStringLiteral("hidden"));
    cards->addWidget(plainShown);
    cards->addWidget(plainHidden);
    scroll->setWidget(list);
    window.resize(400, 300);
    window.show();
    // Pixels are read from the screen below, so the window must be exposed before any check.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The screen after one paint, at the middle of a frame.
    const auto shown = [&window](QWidget *frame) {
        // repaint paints at once, so the screen grab that follows shows the current theme, not a
        // frame from before the switch.
        window.repaint();
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        const QPoint at = frame->mapTo(&window, QPoint(frame->width() / 2, frame->height() / 2));
        // mapTo gives logical pixels and the screen image is in device pixels; e.g. (200, 40) at
        // ratio 2 becomes (400, 80).
        return screen.pixelColor(at * screen.devicePixelRatio());
    };
    const auto cardColour = [](const ThemeData &t) {
        return t.card ? t.card->backgroundColor : t.cardBackground;
    };

    // Switching to dark, then green, then back to dark checks that a return to an earlier theme
    // repaints as the first change did.
    for (const QString &name : {QStringLiteral("dark"), QStringLiteral("green"), QStringLiteral("dark")}) {
        SCOPED_TRACE(name.toStdString());
        // Before each switch the view goes to the top and card 10 and one label are hidden, with
        // events flushed, so they are out of view when the theme changes.
        scroll->verticalScrollBar()->setValue(0);
        frames[10]->hide();
        plainHidden->hide();
        QCoreApplication::processEvents();
        AppState::instance().setThemeData(name);
        applyTheme(themeData(name));
        const QColor text = paletteFor(themeData(name)).color(QPalette::WindowText);
        // A label that is shown follows the new application palette at once.
        EXPECT_EQ(plainShown->palette().color(QPalette::WindowText), text);
        EXPECT_EQ(shown(frames.front()), cardColour(themeData(name)));
        plainHidden->show();
        // The label hidden during the switch must have the new text colour from the moment it
        // shows.
        EXPECT_EQ(plainHidden->palette().color(QPalette::WindowText), text);
        frames[10]->show();
        scroll->ensureWidgetVisible(frames[10]);
        // Card 10 was hidden during the switch; shown and scrolled to, its first picture must
        // already be in the new theme.
        EXPECT_EQ(shown(frames[10]), cardColour(themeData(name)));
        // Scrolling to the end brings in the last card, last painted, if ever, under the previous
        // theme.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        EXPECT_EQ(shown(frames.back()), cardColour(themeData(name)));
    }
    AppState::instance().setThemeData(start);
}

TEST_F(AppThemesTest, IconColourFollowsWhereTheIconSits)
{
    for (const ThemeRow &row : themeRows()) {
        SCOPED_TRACE(row.name);
        const ThemeData &t = themeData(QString::fromLatin1(row.name));
        // Without a role the general icon colour is returned.
        EXPECT_EQ(iconColorFor(t), t.iconColor);
        // White on the filled circle; without the circle the plus takes the icon colour.
        EXPECT_EQ(iconColorFor(t, IconRole::AddButton), row.iconButton ? QColor(Qt::white) : t.iconColor);
        // The fab icon takes the fab's foreground, rail icons the rail's selected or unselected
        // colour.
        EXPECT_EQ(iconColorFor(t, IconRole::Fab), t.fabForeground);
        EXPECT_EQ(iconColorFor(t, IconRole::RailSelected), t.railSelected);
        EXPECT_EQ(iconColorFor(t, IconRole::RailUnselected), t.railUnselected);
    }
}

namespace {

using testsupport::contrast;

// The card colour of a theme: the extension where there is one.
QColor cardColour(const ThemeData &theme)
{
    // The same rule as the lambda in the out-of-view test: a card extension's background wins over
    // cardBackground.
    return theme.card ? theme.card->backgroundColor : theme.cardBackground;
}

// The highest contrast of any pixel of area against background: a border
// or an outline is seen where it stands out most.
double strongestContrast(const QImage &image, const QRect &area, const QColor &background)
{
    // Starts at 1.0, the lowest ratio there is, so an area outside the image reports no contrast
    // and fails a 3:1 check.
    double best = 1.0;
    // Clipping to the image keeps pixelColor in bounds; an area wholly outside leaves both loops
    // empty.
    const QRect inside = area.intersected(image.rect());
    // Each pixel is blended over the background before measuring, so a translucent pixel counts by
    // what it shows.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(composite(background, image.pixelColor(x, y)), background));
    return best;
}

} // namespace

// WCAG AA asks 3:1 of borders and of the parts of a control that show its
// state, and 4.5:1 of text, on whatever the control lies on: a card, a
// field, a screen or a frame's body.
TEST_F(AppThemesTest, ControlsKeepTheirContrastOnEveryThemesSurfaces)
{
    for (const ThemeRow &row : themeRows()) {
        SCOPED_TRACE(row.name);
        const ThemeData &t = themeData(QString::fromLatin1(row.name));
        const QPalette p = paletteFor(t);
        // The body surface is the colour composite gives for the body background over the screen,
        // the colour actually seen there.
        const QColor body = composite(t.screenBackground, t.scaffoldBody->backgroundColor);
        const struct
        {
            const char *name;
            QColor colour;
        } surfaces[] = {{"card", cardColour(t)},
                        {"field", p.color(QPalette::Base)},
                        {"screen", t.screenBackground},
                        {"body", body}};
        // Every surface must hold four ratios: 3:1 for field border, box outline and highlight
        // fill, 4.5:1 for window text.
        for (const auto &surface : surfaces) {
            SCOPED_TRACE(surface.name);
            EXPECT_GE(contrast(controlcolors::fieldBorder(p), surface.colour), 3.0);
            EXPECT_GE(contrast(controlcolors::checkBoxOutline(p), surface.colour), 3.0);
            // A ticked box is filled with the highlight.
            EXPECT_GE(contrast(p.color(QPalette::Highlight), surface.colour), 3.0);
            EXPECT_GE(contrast(p.color(QPalette::WindowText), surface.colour), 4.5);
        }
        // The tasks screen's "Completed" box sits on the title bar.
        EXPECT_GE(contrast(controlcolors::checkBoxOutline(p), t.titleBarBackground), 3.0);
        EXPECT_GE(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 3.0);
        // Text in fields and on buttons needs the 4.5:1 text ratio against its own background
        // role.
        EXPECT_GE(contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5);
        EXPECT_GE(contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5);
        EXPECT_GE(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5);
    }
}

// What the style paints: an unticked box and a field's border on a card of
// each theme stand out from the card by 3:1 at least.
TEST_F(AppThemesTest, UntickedBoxAndFieldBorderAreSeenOnTheCard)
{
    // Unlike the previous test, this one paints real widgets under the applied theme and measures
    // the image rather than the palette roles.
    for (const ThemeRow &row : themeRows()) {
        SCOPED_TRACE(row.name);
        const ThemeData &t = themeData(QString::fromLatin1(row.name));
        // The checkbox and line edit paint with the installed palette and style; TearDown removes
        // them after the test.
        applyTheme(t);
        QWidget card;
        // The card is painted through its palette's Window role with auto-fill, so it shows the
        // card colour without the style sheet's card rule.
        card.setAutoFillBackground(true);
        QPalette cardPalette = card.palette();
        cardPalette.setColor(QPalette::Window, cardColour(t));
        card.setPalette(cardPalette);
        auto *column = new QVBoxLayout(&card);
        auto *box = new QCheckBox(QStringLiteral("Completed"), &card);
        auto *field = new QLineEdit(&card);
        column->addWidget(box);
        column->addWidget(field);
        card.resize(300, 120);
        card.show();
        // qWait(0) lets pending layout and polish events run before the grab.
        QTest::qWait(0);
        // Converting to ARGB32 gives pixelColor one known format to read.
        const QImage image = card.grab().toImage().convertToFormat(QImage::Format_ARGB32);

        QStyleOptionButton option;
        option.initFrom(box);
        // subElementRect gives the indicator in the box's own coordinates; translating by
        // box->pos() places it in the card's image.
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(box->pos());
        // An empty rectangle would leave strongestContrast at 1.0, so asserting here makes the
        // reason for a failure plain.
        ASSERT_FALSE(indicator.isEmpty());
        EXPECT_GE(strongestContrast(image, indicator, cardColour(t)), 3.0);

        // The field's left edge, half-way down: its border.
        const QRect edge(field->x(), field->y() + field->height() / 2, 2, 1);
        // The strip is 2 px wide and 1 high at the field's left edge; any border pixel in it is
        // enough to pass.
        EXPECT_GE(strongestContrast(image, edge, cardColour(t)), 3.0);
    }
}
