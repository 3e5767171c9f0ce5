/*
 * Builds a placeholder screen: a frame title bar over a styled body that holds one centred line
 * saying the screen is coming soon.
 */
#include "coming_frame.h"

#include "widgets/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ComingFrame::ComingFrame(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComingFrame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    addFrameTitleBar(this, title);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ScaffoldBody"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    auto *bodyColumn = new QVBoxLayout(body);
    auto *line = new QLabel(tr("This screen is coming soon."), body);
    line->setObjectName(QStringLiteral("ComingLine"));
    line->setAlignment(Qt::AlignCenter);
    bodyColumn->addWidget(line);
    // Stretch factor 1 gives the body all the height the title bar leaves, so the line is centred
    // in the rest of the frame.
    column->addWidget(body, 1);
}
