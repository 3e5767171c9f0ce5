/*
 * Runs the sheet that shows a stored record. The constructor builds an empty scroll area and a
 * Close button. _loadRecord then puts a busy indicator in the scroll area and schedules
 * _finishLoad for a later turn of the event loop. _finishLoad asks the store for the id and
 * replaces the indicator with the card, a "not found" message or the error text, setting loadState
 * to match. Every swap goes through _setContent, which clears the pointers to the previous
 * content. Closing delivers nothing, so finish always gets an empty callback.
 */
#include "widgets/dialogs/record_view_dialog.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "records/ks_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/record_view.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

void RecordViewDialog::show(const QString &id, QWidget *over)
{
    QWidget *host = over ? over->window() : defaultHost();
    auto *dialog = new RecordViewDialog(id, host);
    dialog->present(QSize(760, 760));
}

RecordViewDialog::RecordViewDialog(const QString &id, QWidget *host) : ModalSheet(host, QString()), _id(id)
{
    _scroll = recordScrollArea(this);
    contentLayout()->addWidget(_scroll, 1);

    _closeButton = addButton(tr("Close"));
    connect(_closeButton, &QPushButton::clicked, this, guard(loggerName(), [this] { finish({}); }));

    _loadRecord();
}

void RecordViewDialog::outsideAction()
{
    finish({});
}

void RecordViewDialog::_loadRecord()
{
    // Numbering loads lets _finishLoad drop a superseded answer: after two calls, only the
    // callback carrying 2 proceeds.
    const quint64 load = ++_load;
    _loadState = LoadState::Pending;
    // The previous record is released at once, so record() is null while the load is pending.
    _record.reset();
    auto *pending = new QWidget(_scroll);
    auto *centre = new QVBoxLayout(pending);
    auto *progress = new QProgressBar(pending);
    progress->setObjectName(QStringLiteral("LoadProgress"));
    // No range: a busy indicator.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    centre->addStretch(1);
    centre->addWidget(progress, 0, Qt::AlignCenter);
    centre->addStretch(1);
    _setContent(pending);
    // Assigned after _setContent, which clears _progress.
    _progress = progress;
    // The dialog appears first; the store answers on the next turn of the
    // event loop.
    QTimer::singleShot(0, this, guard(loggerName(), [this, load] { _finishLoad(load); }));
}

void RecordViewDialog::_finishLoad(quint64 load)
{
    if (load != _load)
        return;
    std::shared_ptr<KSRecord> record;
    try {
        // Any std::exception from the store ends the load as Failed with its what() text; a null
        // record ends it as NotFound.
        record = AppState::instance().store().getRecord(_id);
    } catch (const std::exception &error) {
        const QString failure = QString::fromUtf8(error.what());
        getLogger(loggerName())
            .warning(QStringLiteral("Error loading record ") + _id + QStringLiteral(": ") + failure);
        _loadState = LoadState::Failed;
        _showMessage(tr("Error: ") + failure);
        return;
    }
    if (!record) {
        _loadState = LoadState::NotFound;
        _showMessage(tr("Record not found"));
        return;
    }
    _loadState = LoadState::Loaded;
    _record = std::move(record);
    QWidget *card = _buildRecordView(_record, _scroll);
    _setContent(card);
    // Read after _setContent, which resets both pointers.
    _recordView = qobject_cast<RecordView *>(card);
    if (!_recordView)
        _message = qobject_cast<QLabel *>(card);
}

void RecordViewDialog::_showMessage(const QString &text)
{
    QLabel *label = centredText(text, _scroll);
    _setContent(label);
    _message = label;
}

void RecordViewDialog::_setContent(QWidget *content)
{
    // The scroll area gives up the old content, which is hidden now and deleted on a later turn of
    // the event loop.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _progress = nullptr;
    _message = nullptr;
    _recordView = nullptr;
    _content = content;
    // The scroll area takes ownership of the new content.
    _scroll->setWidget(content);
}
