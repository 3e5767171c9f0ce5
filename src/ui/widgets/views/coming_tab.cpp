/*
 * Builds a placeholder page: a bold 18-point title over a fixed line of text, in a padded column
 * whose trailing stretch keeps both labels together at the top.
 */
#include "widgets/views/coming_tab.h"

#include <QLabel>
#include <QVBoxLayout>

ComingTab::ComingTab(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComingTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("ComingTabTitle"));
    QFont font = _title->font();
    font.setPointSize(18);
    font.setBold(true);
    _title->setFont(font);
    _line = new QLabel(QStringLiteral("This tab is coming."), this);
    _line->setObjectName(QStringLiteral("ComingTabLine"));
    column->addWidget(_title);
    column->addWidget(_line);
    column->addStretch(1);
}
