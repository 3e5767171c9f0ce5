/*
 * Builds the sheet that creates a record. show picks the host window, constructs the dialog and
 * presents it. The constructor makes an empty record of the requested type and lays its card into
 * a scroll area, or shows a centred message when no record could be made. The caller's callback is
 * held until the dialog closes. Close, Escape and a click outside all go through _close, which
 * hands the record (null when none was made) to the callback after the sheet has hidden itself.
 */
#include "widgets/dialogs/create_record_dialog.h"

#include "app/app_logger.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/task.h"
#include "util/errors.h"
#include "util/guard.h"
#include "util/text_util.h"
#include "views/record_view.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One whole sentence per type, so that a translation can inflect it.
QString createTitle(const QString &type)
{
    if (type == QLatin1String("note"))
        return CreateRecordDialog::tr("Create Note");
    if (type == QLatin1String("organization"))
        return CreateRecordDialog::tr("Create Organization");
    if (type == QLatin1String("person"))
        return CreateRecordDialog::tr("Create Person");
    if (type == QLatin1String("meeting"))
        return CreateRecordDialog::tr("Create Meeting");
    if (type == QLatin1String("task"))
        return CreateRecordDialog::tr("Create Task");
    // Any other type gets an untranslated title built from "Create " and the capitalized type
    // string.
    return QStringLiteral("Create ") + capitalize(type);
}

} // namespace

void CreateRecordDialog::show(const QString &type, Done done, QWidget *over)
{
    QWidget *host = over ? over->window() : defaultHost();
    auto *dialog = new CreateRecordDialog(type, std::move(done), host);
    // present keeps the size inside the host window, so 760 by 760 shrinks on a small window.
    // Focus is set only after the dialog is shown.
    dialog->present(QSize(760, 760));
    // The new record is filled in from its first field.
    if (dialog->_recordView)
        dialog->_recordView->focusFirstField();
}

std::shared_ptr<KSRecord> CreateRecordDialog::_createEmptyRecord(const QString &type)
{
    if (type == QLatin1String("note"))
        return std::make_shared<Note>();
    if (type == QLatin1String("organization"))
        return std::make_shared<Organization>();
    if (type == QLatin1String("person"))
        return std::make_shared<Person>();
    if (type == QLatin1String("meeting"))
        return std::make_shared<Meeting>();
    if (type == QLatin1String("task"))
        return std::make_shared<Task>();
    throw ArgumentError(QStringLiteral("Unknown record type"));
}

CreateRecordDialog::CreateRecordDialog(const QString &type, Done done, QWidget *host)
    : ModalSheet(host, createTitle(type)), _type(type), _done(std::move(done))
{
    try {
        // For an unknown type this throws; the TessaryError is logged, _record stays null and the
        // message branch below is taken.
        _record = _createEmptyRecord(type);
    } catch (const TessaryError &error) {
        getLogger(loggerName())
            .error(QStringLiteral("Cannot create a record of type \"") + type + QStringLiteral("\": ") +
                   error.message());
    }

    if (_record) {
        _scroll = recordScrollArea(this);
        QWidget *card = _buildRecordView(_record, _scroll);
        _recordView = qobject_cast<RecordView *>(card);
        // _buildRecordView falls back to a label when no card exists for the record's class, so
        // the result is kept under whichever pointer its class matches.
        if (!_recordView)
            _message = qobject_cast<QLabel *>(card);
        _scroll->setWidget(card);
        contentLayout()->addWidget(_scroll, 1);
    } else {
        _message = centredText(tr("Unknown record type"), this);
        contentLayout()->addWidget(_message, 1);
    }

    _closeButton = addButton(tr("Close"));
    connect(_closeButton, &QPushButton::clicked, this, guard(loggerName(), [this] { _close(); }));
}

void CreateRecordDialog::outsideAction()
{
    // Escape and a click outside keep the record too: the user may already
    // have typed into it.
    _close();
}

void CreateRecordDialog::_close()
{
    // The lambda holds its own copies of the callback and the record, so delivery does not read
    // the dialog's members. finish ignores every call after the first, so the callback runs at
    // most once.
    Done done = std::move(_done);
    std::shared_ptr<KSRecord> record = _record;
    finish([done = std::move(done), record] {
        if (done)
            done(record);
    });
}
