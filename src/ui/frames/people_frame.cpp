/*
 * People screen: a LetterGroupFrame over person records, starting on the first group. Adding opens
 * the person dialog; when the dialog reports back, the selected group is reloaded rather than the
 * new record being placed on top.
 */
#include "frames/people_frame.h"

#include "app/icons.h"
#include "records/ks_record.h"
#include "util/guard.h"
#include "widgets/dialogs/create_record_dialog.h"

#include <QPointer>
#include <QToolButton>

PeopleFrame::PeopleFrame(QWidget *parent)
    : LetterGroupFrame(RecordType::Person, tr("People"), Icons::person, QStringLiteral("PeopleFrame"), parent)
{
    addButton()->setToolTip(tr("Add a person"));
    _setEmptyText(tr("No one's name starts with a letter of %1. Press + to add a person."));
    addButton()->setAccessibleName(addButton()->toolTip());
    _loadPeople();
}

void PeopleFrame::_showAddPersonDialog()
{
    // The dialog may outlive the screen, so the callback checks that the frame still exists.
    QPointer<PeopleFrame> self(this);
    CreateRecordDialog::show(
        QStringLiteral("person"),
        [self](std::shared_ptr<KSRecord>) {
            // The new person is listed once it has been stored, under its
            // own letter.
            if (self)
                guarded(loggerName(), [&] { self->_loadPeople(); });
        },
        this);
}
