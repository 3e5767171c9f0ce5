#pragma once

#include <functional>

class QWidget;

// Runs apply now and again after every theme change, for as long as widget
// lives. A change reaches a widget that is on screen at once; one that is not
// (hidden, in a closed tab, or scrolled out of its list) catches up when it
// next shows or paints, so that a theme change costs only what is in view.
void followTheme(QWidget *widget, std::function<void()> apply);

// The same, for an apply that the caller has already run.
void followThemeChanges(QWidget *widget, std::function<void()> apply);

// Gives widget the application style sheet's rules of the current theme (they
// select on the "theme" property) and keeps them current. Every widget that a
// coloured rule of the style sheet names needs this.
void useThemeStyle(QWidget *widget);

// Sets the "theme" property of widget to the current theme and restyles it
// when that changed. For owners that restyle their widgets themselves.
void setThemeProperty(QWidget *widget);

// Whether any part of widget can be seen: it is visible, and no parent (a
// scroll area's viewport, for one) clips all of it away.
bool isInView(const QWidget *widget);
