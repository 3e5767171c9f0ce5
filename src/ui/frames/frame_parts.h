#pragma once

#include <QString>

class QFrame;
class QHBoxLayout;
class QToolButton;
class QWidget;

// The round add button at the right end of a frame's title bar: a plus in
// the theme's add-button colours, which follow the theme.
QToolButton *addFrameAddButton(QWidget *bar, QHBoxLayout *barRow, const QString &tooltip);

// A thin vertical line between two panes.
QFrame *makePaneDivider(QWidget *parent);
