#pragma once

#include "app/material_color.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

// The program's own colours, carried by a theme next to its colour scheme.
// A theme without one leaves that colour to the default of its role.

// Background of the frames' bodies (journal, search).
struct CustomScaffoldBodyTheme
{
    QColor backgroundColor;
    QColor textColor;
};

// The filled circle behind the add buttons in the frames' headers.
struct CustomIconButtonTheme
{
    QColor backgroundColor;
};

// The cards inside record tabs.
struct CustomCardTheme
{
    QColor backgroundColor;
};

// One visual theme: a Material 3 colour scheme generated from a seed plus the
// colours the table of themes sets. Every colour is filled in: where a theme
// sets none, the Material 3 default of that role is used, so screens can use
// the fields without checking. Only the three extensions may be absent.
struct ThemeData
{
    QString name;
    ColorScheme scheme;

    int headlineLargeSize = 32;
    QColor headlineLargeColor;
    QColor titleBarBackground;
    QColor iconColor;
    QColor fabBackground;
    QColor fabForeground;
    QColor screenBackground;
    QColor cardBackground;
    QColor railBackground;
    QColor railSelected;
    QColor railUnselected;
    // The pill behind the selected rail destination.
    QColor railIndicator;

    std::optional<CustomScaffoldBodyTheme> scaffoldBody;
    std::optional<CustomIconButtonTheme> iconButton;
    std::optional<CustomCardTheme> card;

    bool isDark() const { return scheme.dark; }
};

// The theme of that name, built on first use. An unknown name gives "blue".
const ThemeData &themeData(const QString &name);

// The widget palette of a theme, for everything the style sheet leaves to the
// Fusion style.
// A colour as style sheets write it: "#rrggbb", or rgba() when translucent.
QString cssColor(const QColor &color);

QPalette paletteFor(const ThemeData &theme);

// The style sheet rules of a theme. Every rule also selects on the widget's
// "theme" property (see useThemeStyle()), so the rules of all themes live in
// one application style sheet that never changes: a theme change restyles
// only the widgets it reaches, not the whole program. Screens opt in through
// object names and dynamic properties:
//   QWidget#Screen                 screen background
//   QWidget#TitleBar               title-bar background
//   QLabel[headline="large"|"medium"|"small"]
//   QWidget#NavigationRail         rail background, with QToolButton[railItem="true"]
//                                  entries (checkable; checked = selected)
//   QToolButton#AddButton          the add button of the frames' headers
//   QWidget#ScaffoldBody           frame body
//   QFrame[card="true"]            card
//   QPushButton[fab="true"]        floating action button
// Subclasses of QWidget need Qt::WA_StyledBackground for a background to show.
// Properties set after a widget is shown take effect after
// style()->unpolish(w); style()->polish(w).
QString styleSheetFor(const ThemeData &theme);

// The rules of every theme, and the few that are the same in all of them.
QString applicationStyleSheet();

// selector with [theme="themeName"] added to each widget it picks.
QString keyedToTheme(const QString &selector, const QString &themeName);

// Makes the theme the application's palette, and sets the application style
// sheet when it is not set yet. The widgets' "theme" properties follow the
// theme name held by AppState.
void applyTheme(const ThemeData &theme);

// Where an icon sits, which decides its colour.
enum class IconRole {
    Plain,          // icons on the screen background: the theme's icon colour
    AddButton,      // the plus of the add buttons: white on the filled circle, else the icon colour
    Fab,            // on a floating action button
    RailSelected,   // a selected rail destination
    RailUnselected, // an unselected rail destination
};
QColor iconColorFor(const ThemeData &theme, IconRole role = IconRole::Plain);
