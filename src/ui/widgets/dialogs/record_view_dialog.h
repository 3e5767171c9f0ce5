#pragma once

#include "widgets/dialogs/modal_sheet.h"

#include <memory>

class KSRecord;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class RecordView;

// Shows the record with a given id as its card, loaded from the store when
// the dialog opens. Edits in the card are saved by the record itself.
class RecordViewDialog : public ModalSheet
{
    Q_OBJECT
public:
    enum class LoadState { Pending, Failed, NotFound, Loaded };

    // Shows the dialog over `over`'s window (by default the main window) and
    // returns at once; the caller does not hear when it closes.
    static void show(const QString &id, QWidget *over = nullptr);

    const QString &id() const { return _id; }
    LoadState loadState() const { return _loadState; }
    const std::shared_ptr<KSRecord> &record() const { return _record; }
    // What the dialog shows now: the progress indicator, the message or the card.
    QWidget *content() const { return _content; }
    QProgressBar *progressIndicator() const { return _progress; }
    QLabel *messageLabel() const { return _message; }
    RecordView *recordView() const { return _recordView; }
    QPushButton *closeButton() const { return _closeButton; }

    // Starts loading the record: the progress indicator shows until the
    // store has answered on a later turn of the event loop.
    void _loadRecord();

protected:
    void outsideAction() override;

private:
    RecordViewDialog(const QString &id, QWidget *host);
    void _finishLoad(quint64 load);
    void _showMessage(const QString &text);
    void _setContent(QWidget *content);

    QString _id;
    LoadState _loadState = LoadState::Pending;
    // Counts loads, so that the answer to a load that has been restarted is dropped.
    quint64 _load = 0;
    std::shared_ptr<KSRecord> _record;
    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_message = nullptr;
    RecordView *_recordView = nullptr;
    QPushButton *_closeButton = nullptr;
};
