#pragma once

#include "widgets/dialogs/modal_sheet.h"

#include <functional>

class QLineEdit;

// Asks for a link's address over the editor's window. "OK" hands the
// trimmed address to the callback (empty: remove the link); "Cancel",
// Escape and a click outside change nothing.
class LinkSheet : public ModalSheet
{
    Q_OBJECT
public:
    using Accepted = std::function<void(const QString &href)>;

    // Shows the sheet prefilled with current and returns at once.
    static LinkSheet *open(QWidget *host, const QString &current, Accepted accepted);

    QLineEdit *field() const { return _field; }
    QPushButton *okButton() const { return _ok; }
    QPushButton *cancelButton() const { return _cancel; }

    void accept() override;

protected:
    void outsideAction() override;

private:
    LinkSheet(QWidget *host, const QString &current, Accepted accepted);

    Accepted _accepted;
    QLineEdit *_field = nullptr;
    QPushButton *_ok = nullptr;
    QPushButton *_cancel = nullptr;
};
