/*
 * Organisations screen: a LetterGroupFrame over organisation records, starting on the first group.
 * The add button opens the organisation dialog, and the record it returns is shown expanded at the
 * top of the group on screen.
 */
#include "frames/orgs_frame.h"

#include "app/icons.h"
#include "records/ks_record.h"
#include "util/guard.h"
#include "widgets/dialogs/create_record_dialog.h"

#include <QPointer>
#include <QToolButton>

OrgsFrame::OrgsFrame(QWidget *parent)
    : LetterGroupFrame(RecordType::Org, tr("Organizations"), Icons::group, QStringLiteral("OrgsFrame"),
                       parent)
{
    addButton()->setToolTip(tr("Add an organization"));
    _setEmptyText(tr("No organization's name starts with a letter of %1. Press + to add one."));
    addButton()->setAccessibleName(addButton()->toolTip());
    _loadOrgs(0);
}

void OrgsFrame::_loadOrgs(int group, const std::shared_ptr<KSRecord> &newRecord)
{
    // selectGroup already loads the new group, so without a new record that load is enough; with
    // one, a second load puts it on top.
    if (group != selectedGroup()) {
        selectGroup(group);
        if (!newRecord)
            return;
    }
    _loadGroup(newRecord);
}

void OrgsFrame::_showAddOrgDialog()
{
    QPointer<OrgsFrame> self(this);
    CreateRecordDialog::show(
        QStringLiteral("organization"),
        [self](std::shared_ptr<KSRecord> record) {
            // The dialog may outlive the screen, so the callback only runs while the frame still
            // exists.
            if (self)
                guarded(loggerName(), [&] { self->_loadOrgs(self->selectedGroup(), record); });
        },
        this);
}
