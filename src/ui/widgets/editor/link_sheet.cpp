/*
 * Builds and runs the link sheet. open() creates the sheet over the host, presents it and focuses
 * the prefilled address. The constructor adds the field, a hint and the two buttons, and wires
 * them up. OK and Return both go through accept(), which passes the callback and the trimmed text
 * on to finish(). A click outside finishes with nothing to run.
 */
#include "widgets/editor/link_sheet.h"

#include "util/guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LinkSheet *LinkSheet::open(QWidget *host, const QString &current, Accepted accepted)
{
    auto *sheet = new LinkSheet(host, current, std::move(accepted));
    sheet->present(QSize(480, 200));
    sheet->_field->setFocus(Qt::OtherFocusReason);
    // Selecting the prefilled address lets the first keystroke replace it.
    sheet->_field->selectAll();
    return sheet;
}

LinkSheet::LinkSheet(QWidget *host, const QString &current, Accepted accepted)
    : ModalSheet(host, tr("Link")), _accepted(std::move(accepted))
{
    setObjectName(QStringLiteral("LinkSheet"));
    _field = new QLineEdit(current, this);
    _field->setObjectName(QStringLiteral("LinkField"));
    _field->setPlaceholderText(QStringLiteral("https://example.com"));
    _field->setClearButtonEnabled(true);
    auto *hint = new QLabel(tr("Leave the address empty to remove the link."), this);
    hint->setObjectName(QStringLiteral("LinkHint"));
    contentLayout()->addWidget(_field);
    contentLayout()->addWidget(hint);
    contentLayout()->addStretch(1);

    _cancel = addButton(tr("Cancel"));
    _cancel->setObjectName(QStringLiteral("LinkCancel"));
    _ok = addButton(tr("OK"));
    _ok->setObjectName(QStringLiteral("LinkOk"));
    connect(_cancel, &QPushButton::clicked, this, guard(loggerName(), [this] { dismiss(); }));
    connect(_ok, &QPushButton::clicked, this, guard(loggerName(), [this] { accept(); }));
    connect(_field, &QLineEdit::returnPressed, this, guard(loggerName(), [this] { accept(); }));
}

void LinkSheet::accept()
{
    // The callback is moved out of the member into the closure handed to finish(); the closure
    // checks it before calling it.
    Accepted accepted = std::move(_accepted);
    const QString href = _field->text().trimmed();
    finish([accepted = std::move(accepted), href] {
        if (accepted)
            accepted(href);
    });
}

void LinkSheet::outsideAction()
{
    finish(nullptr);
}
