/*
 * Builds a small copy of the main window for each theme name AppState lists and saves a PNG of it,
 * for a person to compare the themes by eye. The helpers below make the pieces (styled containers,
 * icon buttons, colour labels), and buildSwatch() puts them into one widget tree whose icon and
 * role colours come from the theme it is given. The test applies a theme, builds the tree, tags
 * every widget with the theme name, grabs it to a file, and at the end resets the application
 * style sheet and palette it changed.
 */
#include "app/app_themes.h"
#include "app/icons.h"

#include "app/app_state.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name so style sheet rules can match the widget by name, and returns the same
// pointer so it can wrap a `new` expression inline.
QWidget *styled(QWidget *w, const char *objectName)
{
    w->setObjectName(QString::fromLatin1(objectName));
    // A plain QWidget ignores style sheet backgrounds unless this attribute is set, so without it
    // the screen, rail, title bar and banner would not show their theme colour.
    w->setAttribute(Qt::WA_StyledBackground);
    return w;
}

QToolButton *iconButton(char16_t glyph, const QColor &colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(materialIcon(glyph, colour));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    return button;
}

// Colours come from the label's own style sheet, so each role shows the scheme's pair exactly.
// QColor::name() gives "#rrggbb", which drops any alpha.
QLabel *swatch(const QString &label, const QColor &background, const QColor &foreground, QWidget *parent)
{
    auto *l = new QLabel(label, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumSize(96, 40);
    l->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2;").arg(background.name(), foreground.name()));
    return l;
}

// A miniature of the main window in one theme: title bar, rail, body with
// cards, the add and floating buttons, the error banner and the scheme's roles.
QWidget *buildSwatch(const ThemeData &t)
{
    auto *root = styled(new QWidget, "Screen");
    // The grabbed picture takes this size, so every theme's PNG is 820 by 480.
    root->resize(820, 480);
    auto *outer = new QHBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *rail = styled(new QWidget(root), "NavigationRail");
    auto *railLayout = new QVBoxLayout(rail);
    const std::pair<char16_t, const char *> destinations[] = {
        {Icons::book, "Journal"},  {Icons::search, "Search"},  {Icons::group, "People"},
        {Icons::business, "Orgs"}, {Icons::checkBox, "Tasks"}, {Icons::work, "Projects"}};
    // Only the first destination is checked, so each shot shows one selected and five unselected
    // rail items.
    bool first = true;
    for (const auto &[glyph, text] : destinations) {
        auto *item = new QToolButton(rail);
        item->setProperty("railItem", true);
        item->setCheckable(true);
        item->setChecked(first);
        first = false;
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        item->setText(QString::fromLatin1(text));
        // Both rail colours are passed so the icon can draw the checked item differently from the
        // rest.
        item->setIcon(materialToggleIcon(glyph, iconColorFor(t, IconRole::RailUnselected),
                                         iconColorFor(t, IconRole::RailSelected)));
        item->setIconSize(QSize(24, 24));
        item->setFixedWidth(72);
        railLayout->addWidget(item);
    }
    railLayout->addStretch();
    railLayout->addWidget(iconButton(Icons::settings, t.iconColor, rail));
    railLayout->addWidget(iconButton(Icons::folder, t.iconColor, rail));
    outer->addWidget(rail);

    auto *main = new QWidget(root);
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    outer->addWidget(main, 1);

    auto *title = styled(new QWidget(main), "TitleBar");
    auto *titleLayout = new QHBoxLayout(title);
    auto *headline = new QLabel(QStringLiteral("Journal"), title);
    headline->setProperty("headline", QStringLiteral("large"));
    titleLayout->addWidget(headline);
    titleLayout->addStretch();
    titleLayout->addWidget(iconButton(Icons::chevronLeft, t.iconColor, title));
    auto *date = new QLabel(QStringLiteral("05 Mar 2024"), title);
    date->setProperty("headline", QStringLiteral("large"));
    titleLayout->addWidget(date);
    titleLayout->addWidget(iconButton(Icons::chevronRight, t.iconColor, title));
    auto *add = new QToolButton(title);
    add->setObjectName(QStringLiteral("AddButton"));
    add->setIcon(materialIcon(Icons::add, iconColorFor(t, IconRole::AddButton)));
    add->setIconSize(QSize(24, 24));
    titleLayout->addWidget(add);
    mainLayout->addWidget(title);

    auto *body = styled(new QWidget(main), "ScaffoldBody");
    auto *bodyLayout = new QVBoxLayout(body);
    // Two identical cards, differing only in their title text.
    for (const char *text : {"Weekly planning", "Call with supplier"}) {
        auto *card = new QFrame(body);
        card->setProperty("card", true);
        auto *cardLayout = new QVBoxLayout(card);
        auto *head = new QHBoxLayout;
        auto *icon = new QLabel(card);
        // The single glyph is turned into a one-character string and drawn at 24 pixels.
        icon->setPixmap(materialPixmap(QString(QChar(Icons::meetingRoom)), t.iconColor, 24));
        head->addWidget(icon);
        head->addWidget(new QLabel(QString::fromLatin1(text), card), 1);
        head->addWidget(iconButton(Icons::expandMore, t.iconColor, card));
        cardLayout->addLayout(head);
        auto *tabs = new QTabBar(card);
        tabs->addTab(QStringLiteral("Details"));
        tabs->addTab(QStringLiteral("Notes"));
        tabs->addTab(QStringLiteral("Links"));
        cardLayout->addWidget(tabs);
        auto *row = new QHBoxLayout;
        auto *edit = new QLineEdit(card);
        edit->setPlaceholderText(QStringLiteral("Title"));
        row->addWidget(edit, 1);
        row->addWidget(new QCheckBox(QStringLiteral("Completed"), card));
        row->addWidget(new QPushButton(QStringLiteral("Build Index"), card));
        cardLayout->addLayout(row);
        bodyLayout->addWidget(card);
    }
    auto *roles = new QHBoxLayout;
    const ColorScheme &s = t.scheme;
    roles->addWidget(swatch(QStringLiteral("primary"), s.primary, s.onPrimary, body));
    roles->addWidget(swatch(QStringLiteral("p-container"), s.primaryContainer, s.onPrimaryContainer, body));
    roles->addWidget(swatch(QStringLiteral("secondary"), s.secondary, s.onSecondary, body));
    roles->addWidget(
        swatch(QStringLiteral("s-container"), s.secondaryContainer, s.onSecondaryContainer, body));
    roles->addWidget(swatch(QStringLiteral("tertiary"), s.tertiary, s.onTertiary, body));
    roles->addWidget(swatch(QStringLiteral("surf-variant"), s.surfaceVariant, s.onSurfaceVariant, body));
    roles->addWidget(swatch(QStringLiteral("error"), s.error, s.onError, body));
    bodyLayout->addLayout(roles);
    auto *fabRow = new QHBoxLayout;
    fabRow->addStretch();
    auto *fab = new QPushButton(body);
    fab->setProperty("fab", true);
    fab->setIcon(materialIcon(Icons::add, iconColorFor(t, IconRole::Fab)));
    fab->setIconSize(QSize(24, 24));
    fab->setFixedSize(56, 56);
    fabRow->addWidget(fab);
    bodyLayout->addLayout(fabRow);
    bodyLayout->addStretch();
    mainLayout->addWidget(body, 1);

    auto *banner = styled(new QWidget(main), "ErrorBanner");
    auto *bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(16, 16, 16, 16);
    auto *errorIcon = new QLabel(banner);
    // This colour is fixed rather than taken from the theme, so the error icon, like the black
    // close button, looks the same in every picture.
    errorIcon->setPixmap(materialPixmap(QString(QChar(Icons::error)), QColor::fromRgba(0xFFF44336), 24));
    bannerLayout->addWidget(errorIcon);
    bannerLayout->addWidget(
        new QLabel(QStringLiteral("[2024-03-05T10:00:00.000] [error] [Store] sample"), banner), 1);
    bannerLayout->addWidget(iconButton(Icons::close, Qt::black, banner));
    mainLayout->addWidget(banner);
    return root;
}

} // namespace

// Pictures of every theme for a person to look at; written only when
// TESSARY_SHOTS is set (to a directory, or to anything for /tmp).
TEST(ThemeShots, WritesOnePicturePerTheme)
{
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    // GTEST_SKIP() ends the test here, so nothing is written unless the variable has a value.
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";
    // A value that is not an existing directory, such as "1", falls back to /tmp, and the pictures
    // are saved there.
    const QDir dir(QDir(target).exists() ? target : QStringLiteral("/tmp"));
    for (const QString &name : AppState::themeNames()) {
        // The theme is applied to the whole application before its widgets are built and grabbed.
        // It stays in force until the next theme replaces it or the reset at the end.
        applyTheme(themeData(name));
        // The unique_ptr owns only the root. Qt's parent ownership deletes every child with it
        // when the loop moves to the next theme.
        std::unique_ptr<QWidget> swatch(buildSwatch(themeData(name)));
        // The style sheet's rules of this theme, as useThemeStyle() gives them.
        swatch->setProperty("theme", name);
        // findChildren() searches recursively by default, so nested widgets such as the card
        // contents get the property too, not just the root's direct children.
        for (QWidget *widget : swatch->findChildren<QWidget *>())
            widget->setProperty("theme", name);
        // The theme name goes into the file name, so each theme writes its own file, and a second
        // run overwrites the files from the first.
        const QString path = dir.filePath(QStringLiteral("theme_%1.png").arg(name));
        // grab() renders the widget without showing it. A failed save is reported with its path
        // but does not stop the remaining themes.
        EXPECT_TRUE(swatch->grab().save(path)) << path.toStdString();
    }
    // The last theme's style sheet and palette are cleared so later tests in the same process
    // start from Qt's defaults.
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}
