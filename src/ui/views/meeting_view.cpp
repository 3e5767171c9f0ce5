/*
 * Builds a meeting's card. MeetingView gives makeCardTabs one factory per tab, each holding the
 * shared meeting. MeetingTab puts the description beside a project card and the attendee list. The
 * project card is rebuilt from the meeting's Project link on every change signal of the meeting.
 * With no linked id it shows a label and a search button; otherwise it shows a row naming the
 * project, with a remove action. Each rebuild resets the tab's widget pointers, so only the
 * widgets of the current state are non-null.
 */
#include "views/meeting_view.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "records/meeting.h"
#include "util/guard.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/views/record_tabs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One logger name for every class here, passed to the guards and to the base lists.
const QString loggerName = QStringLiteral("MeetingView");

} // namespace

AttendeeList::AttendeeList(std::shared_ptr<Meeting> meeting, QWidget *parent)
    : LinkedRecordList(std::move(meeting), LinkTag::Attendee, tr("Attendees"), loggerName, parent)
{
    setObjectName(QStringLiteral("AttendeeList"));
}

MeetingTasksTab::MeetingTasksTab(std::shared_ptr<Meeting> meeting, QWidget *parent)
    : NestedTasksTab(std::move(meeting), LinkTag::MeetingTask, loggerName, parent)
{
    setObjectName(QStringLiteral("MeetingTasksTab"));
}

MeetingTab::MeetingTab(std::shared_ptr<Meeting> meeting, QWidget *parent)
    : QWidget(parent), _meeting(std::move(meeting))
{
    setObjectName(QStringLiteral("MeetingTab"));
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(8);

    QFrame *descriptionCard = cardparts::descriptionCard(
        this, _meeting->description(),
        [meeting = _meeting](const QString &text) {
            // Comparing first means an edit that leaves the text as stored does not set the
            // description again.
            if (text != meeting->description())
                meeting->setDescription(text);
        },
        loggerName, &_description);
    // Stretch 2 against 3: of 500 spare pixels, 200 go to the description and 300 to the project
    // and attendees.
    columns->addWidget(descriptionCard, 2);

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    QVBoxLayout *projectColumn = nullptr;
    QFrame *projectCard = cardparts::sectionCard(this, &projectColumn, QStringLiteral("ProjectCard"));
    projectColumn->addWidget(cardparts::heading(tr("Project"), projectCard));
    _projectHost = new QWidget(projectCard);
    _projectHost->setObjectName(QStringLiteral("ProjectRowHost"));
    _projectHost->setStyleSheet(QStringLiteral("QWidget#ProjectRowHost { background: transparent; }"));
    auto *projectRow = new QHBoxLayout(_projectHost);
    projectRow->setContentsMargins(0, 0, 0, 0);
    projectColumn->addWidget(_projectHost);
    right->addWidget(projectCard);
    _attendees = new AttendeeList(_meeting, this);
    right->addWidget(_attendees, 1);
    columns->addLayout(right, 3);

    // Any change to the meeting rebuilds the project row, not only changes to its links.
    connect(_meeting.get(), &KSRecord::changed, this, guard(loggerName, [this] { rebuildProject(); }));
    rebuildProject();
}

void MeetingTab::rebuildProject()
{
    QLayout *row = _projectHost->layout();
    // Widgets are hidden and deleted later rather than at once, because this can run inside the
    // remove callback of the very row being taken out.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared so the accessors return null for widgets of the state just torn down.
    _noProject = nullptr;
    _projectSearch = nullptr;
    _projectRow = nullptr;

    const KSRecordLinkPtr link = _meeting->getLinkByTag(LinkTag::Project);
    // An empty record id counts as no project.
    if (link->recordId().isEmpty()) {
        _noProject = new QLabel(tr("No project linked"), _projectHost);
        _noProject->setObjectName(QStringLiteral("NoProjectLabel"));
        _noProject->setStyleSheet(
            QStringLiteral("color: grey; border: none; background: transparent; font-size: 15px;"));
        _projectSearch =
            cardparts::iconButton(QStringLiteral("search"), tr("Choose the project"), _projectHost);
        _projectSearch->setObjectName(QStringLiteral("ProjectSearchButton"));
        connect(_projectSearch, &QToolButton::clicked, this, guard(loggerName, [this] {
                    // The search dialog may answer after the tab is gone. The QPointer makes that
                    // a no-op, and a cancelled search (no row) also does nothing.
                    QPointer<MeetingTab> self(this);
                    SearchRecordDialog::show(RecordType::Project, [self](std::optional<SearchRecord> row) {
                        if (self && row)
                            guarded(loggerName, [&] { self->chooseProject(*row); });
                    });
                }));
        row->addWidget(_noProject);
        // The host's layout is the QHBoxLayout made in the constructor, so the cast holds.
        static_cast<QHBoxLayout *>(row)->addStretch(1);
        row->addWidget(_projectSearch);
        return;
    }
    const QString targetId = link->recordId();
    QPointer<MeetingTab> self(this);
    _projectRow = new LinkedRecordRow(
        targetId,
        [self, targetId] {
            if (!self)
                return;
            // Every link to that project goes, whatever its tags.
            self->_meeting->removeLink(targetId);
            self->rebuildProject();
        },
        _projectHost);
    row->addWidget(_projectRow);
}

void MeetingTab::chooseProject(const SearchRecord &row)
{
    // The new link carries only the id, the type and the Project tag.
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(row.id);
    link->setRecordType(row.type);
    link->addTag(LinkTag::Project);
    _meeting->addLink(link);
    rebuildProject();
}

MeetingView::MeetingView(bool expanded, std::shared_ptr<Meeting> meeting, QWidget *parent)
    : RecordView(expanded, Icons::meetingRoom, tr("Meeting"), parent), _meeting(std::move(meeting))
{
    getLogger(loggerName).debug(QStringLiteral("MeetingView: ") + _meeting->id());
    setRecord(_meeting);
    setTitleEditable(true);
    // The Tasks tab shows whole task cards: the card grows to hold them.
    setGrowsWithContent(true);
}

QTabWidget *MeetingView::tabs() const
{
    // qobject_cast gives null when body() is null or is not a tab widget.
    return qobject_cast<QTabWidget *>(body());
}

QWidget *MeetingView::buildContent()
{
    // A local copy, so each factory captures the shared pointer by value and keeps the meeting
    // alive for as long as the factory exists.
    const std::shared_ptr<Meeting> meeting = _meeting;
    return makeCardTabs(QStringLiteral("MeetingTabs"),
                        {{tr("Meeting"), [meeting] { return new MeetingTab(meeting); }},
                         {tr("Notes"), [meeting] { return makeNotesTab(meeting); }},
                         {tr("Tasks"), [meeting] { return new MeetingTasksTab(meeting); }},
                         {tr("Attachments"), [meeting] { return makeAttachmentsTab(meeting); }},
                         {tr("Links"), [meeting] { return makeLinksTab(meeting); }}});
}
