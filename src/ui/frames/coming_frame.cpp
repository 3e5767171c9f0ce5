#include "coming_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ComingFrame::ComingFrame(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComingFrame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("TitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 4, 16, 4);
    auto *heading = new QLabel(title, bar);
    heading->setProperty("headline", QStringLiteral("large"));
    barRow->addWidget(heading);
    barRow->addStretch(1);
    column->addWidget(bar);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ScaffoldBody"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    auto *bodyColumn = new QVBoxLayout(body);
    auto *line = new QLabel(tr("This screen is coming soon."), body);
    line->setObjectName(QStringLiteral("ComingLine"));
    line->setAlignment(Qt::AlignCenter);
    bodyColumn->addWidget(line);
    column->addWidget(body, 1);
}
