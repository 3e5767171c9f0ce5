/*
 * Builds a styled title bar inside frame, with a large headline label followed by a stretch, and
 * returns the bar's row so callers can append controls.
 */
#include "title_bar.h"
#include "app/theme_follower.h"

#include <QBoxLayout>
#include <QLabel>

QHBoxLayout *addFrameTitleBar(QWidget *frame, const QString &title, QWidget **barOut)
{
    auto *bar = new QWidget(frame);
    bar->setObjectName(QStringLiteral("TitleBar"));
    useThemeStyle(bar);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 4, 16, 4);
    auto *heading = new QLabel(title, bar);
    heading->setProperty("headline", QStringLiteral("large"));
    useThemeStyle(heading);
    row->addWidget(heading);
    row->addStretch(1);
    // If frame has no box layout, the bar is not placed, and the caller can reach it only through
    // barOut.
    if (auto *column = qobject_cast<QBoxLayout *>(frame->layout()))
        column->addWidget(bar);
    if (barOut)
        *barOut = bar;
    return row;
}
