#pragma once

#include "widgets/dialogs/modal_sheet.h"

#include <functional>
#include <memory>

class KSRecord;
class QLabel;
class QPushButton;
class QScrollArea;
class RecordView;

// Makes a new, empty record of a requested type and shows it as its card for
// the user to fill in. The dialog stores nothing: the record reaches its file
// through its own save timer once a field is changed, and is handed to the
// caller when the dialog closes, whether it was changed or not.
class CreateRecordDialog : public ModalSheet
{
    Q_OBJECT
public:
    // Receives the new record (null when the type was not one the dialog
    // makes).
    using Done = std::function<void(std::shared_ptr<KSRecord>)>;

    // type: "person", "organization", "note", "meeting" or "task". Shows the
    // dialog over `over`'s window (by default the main window) and returns at
    // once; done runs when the dialog closes, by "Close", Escape or a click
    // outside.
    static void show(const QString &type, Done done, QWidget *over = nullptr);

    // A new record for the requested type; "organization" makes an
    // Organization, whose type name is "org". Throws ArgumentError "Unknown
    // record type" for any other type ("project" included).
    static std::shared_ptr<KSRecord> _createEmptyRecord(const QString &type);

    const QString &type() const { return _type; }
    const std::shared_ptr<KSRecord> &record() const { return _record; }
    // The card of the record, or null when there is no record.
    RecordView *recordView() const { return _recordView; }
    // The centred message shown instead of a card, or null.
    QLabel *messageLabel() const { return _message; }
    QPushButton *closeButton() const { return _closeButton; }
    QScrollArea *scrollArea() const { return _scroll; }

protected:
    void outsideAction() override;

private:
    CreateRecordDialog(const QString &type, Done done, QWidget *host);
    void _close();

    QString _type;
    Done _done;
    std::shared_ptr<KSRecord> _record;
    QScrollArea *_scroll = nullptr;
    RecordView *_recordView = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_closeButton = nullptr;
};
