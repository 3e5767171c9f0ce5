#pragma once

#include <QString>

class QHBoxLayout;
class QWidget;

// The title bar of a rail destination: the title in the large headline style
// on the theme's title-bar colour. Returns the bar's row, which ends in a
// stretch so that the caller can add controls at the right end.
QHBoxLayout *addFrameTitleBar(QWidget *frame, const QString &title, QWidget **bar = nullptr);
