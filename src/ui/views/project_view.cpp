/*
 * Builds a project's card and its tab pages. ProjectView hands makeCardTabs six factories. The
 * first makes ProjectDetailsView, a description card beside the member links. The Meetings factory
 * makes ProjectMeetingsTab, which asks the store once, in its constructor, for index rows linking
 * to the project with the Project tag, keeps only meetings and feeds them to MeetingRowsModel for
 * a list view. Every class here logs under the same logger name.
 */
#include "views/project_view.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "records/index_record.h"
#include "records/project.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/item_activation.h"
#include "widgets/views/record_tabs.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("ProjectView");

} // namespace

ProjectDetailsView::ProjectDetailsView(std::shared_ptr<Project> project, QWidget *parent)
    : QWidget(parent), _project(std::move(project))
{
    setObjectName(QStringLiteral("ProjectDetailsView"));
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(8);

    // Edits are written back only when the text differs from the stored description, so an
    // unchanged edit leaves the project untouched; the card hands its text field back through
    // _description.
    QFrame *descriptionCard = cardparts::descriptionCard(
        this, _project->description(),
        [project = _project](const QString &text) {
            if (text != project->description())
                project->setDescription(text);
        },
        loggerName, &_description);
    // Stretch 2 against the member list's 3: of 500 spare pixels the description gets about 200
    // and the members about 300.
    columns->addWidget(descriptionCard, 2);

    _members = new LinkedRecordList(_project, LinkTag::Member, tr("Members"), loggerName, this);
    _members->setObjectName(QStringLiteral("MemberList"));
    columns->addWidget(_members, 3);
}

ProjectTasksTab::ProjectTasksTab(std::shared_ptr<Project> project, QWidget *parent)
    : NestedTasksTab(std::move(project), LinkTag::ProjectTask, loggerName, parent)
{
    setObjectName(QStringLiteral("ProjectTasksTab"));
}

MeetingRowsModel::MeetingRowsModel(std::vector<std::shared_ptr<IndexRecord>> rows, QObject *parent)
    : QAbstractListModel(parent), _rows(std::move(rows))
{
}

int MeetingRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant MeetingRowsModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range rows give an empty QVariant rather than indexing past the vector.
    if (!index.isValid() || index.row() >= static_cast<int>(_rows.size()))
        return {};
    const IndexRecord &row = *_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.title();
    case Qt::UserRole:
        return row.id();
    case Qt::ToolTipRole:
        // createDate is milliseconds since the epoch, shown as a day/month/year tooltip.
        return QDateTime::fromMSecsSinceEpoch(row.createDate()).toString(QStringLiteral("dd/MMM/yyyy"));
    default:
        return {};
    }
}

ProjectMeetingsTab::ProjectMeetingsTab(std::shared_ptr<Project> project, QWidget *parent)
    : QWidget(parent), _project(std::move(project))
{
    setObjectName(QStringLiteral("ProjectMeetingsTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    QVBoxLayout *column = nullptr;
    QFrame *card = cardparts::sectionCard(this, &column, QStringLiteral("MeetingsCard"));
    outer->addWidget(card);
    _title = cardparts::heading(tr("Meetings"), card);
    column->addWidget(_title);

    _progress = new QProgressBar(card);
    _progress->setObjectName(QStringLiteral("MeetingsProgress"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumWidth(200);
    column->addWidget(_progress, 1, Qt::AlignCenter);

    _empty = new QLabel(tr("No meetings linked to this project."), card);
    _empty->setObjectName(QStringLiteral("NoMeetingsLabel"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setStyleSheet(
        QStringLiteral("color: grey; border: none; background: transparent; font-size: 15px;"));
    // The empty label and the list stay hidden until _query knows which of them applies.
    _empty->hide();
    column->addWidget(_empty, 1);

    _list = new QListView(card);
    _list->setObjectName(QStringLiteral("MeetingsList"));
    _list->setAccessibleName(tr("Meetings"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setUniformItemSizes(true);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setCursor(Qt::PointingHandCursor);
    _list->setSpacing(2);
    _list->setStyleSheet(
        QStringLiteral("QListView { background: transparent; border: none; font-size: 15px; }"));
    _list->hide();
    column->addWidget(_list, 1);
    // Activating a row opens that record's dialog, using the id the model holds under
    // Qt::UserRole.
    ItemActivation::install(_list, loggerName, [](const QModelIndex &index, auto) {
        RecordViewDialog::show(index.data(Qt::UserRole).toString());
    });

    // Runs once, synchronously, as the tab is built.
    _query();
}

void ProjectMeetingsTab::_query()
{
    std::vector<std::shared_ptr<IndexRecord>> rows;
    const bool answered = guarded(loggerName, [&] {
        rows = AppState::instance().store().getLinksByTargetIdAndTags(_project->id(), {LinkTag::Project});
    });
    // A false result means no answer: the tab keeps its busy indicator, and neither the empty
    // label nor the list is shown.
    if (!answered)
        return; // the progress indicator stays
    // Only meetings name a project this way; anything else is left out.
    std::erase_if(rows,
                  [](const std::shared_ptr<IndexRecord> &row) { return row->type() != RecordType::Meeting; });
    // Hidden only once an answer came, whether it is empty or not.
    _progress->hide();
    if (rows.empty()) {
        _empty->show();
        return;
    }
    // The model is parented to the tab and made only for a non-empty answer, so model() stays null
    // otherwise.
    _model = new MeetingRowsModel(std::move(rows), this);
    _list->setModel(_model);
    _list->show();
}

ProjectView::ProjectView(bool expanded, std::shared_ptr<Project> project, QWidget *parent)
    : RecordView(expanded, Icons::work, tr("Project"), parent), _project(std::move(project))
{
    getLogger(loggerName).debug(QStringLiteral("ProjectView: ") + _project->id());
    setRecord(_project);
    // Unlike a person's title, a project's title is typed into the header.
    setTitleEditable(true);
    // The Tasks tab shows whole task cards: the card grows to hold them.
    setGrowsWithContent(true);
}

QTabWidget *ProjectView::tabs() const
{
    // Null before the body is built, or while the card shows its info panel instead of the tabs.
    return qobject_cast<QTabWidget *>(body());
}

QWidget *ProjectView::buildContent()
{
    // Copied so each factory owns a reference to the project and none of them touches this view.
    const std::shared_ptr<Project> project = _project;
    return makeCardTabs(QStringLiteral("ProjectTabs"),
                        {{tr("Project"), [project] { return new ProjectDetailsView(project); }},
                         {tr("Tasks"), [project] { return new ProjectTasksTab(project); }},
                         {tr("Notes"), [project] { return makeNotesTab(project); }},
                         {tr("Meetings"), [project] { return new ProjectMeetingsTab(project); }},
                         {tr("Attachments"), [project] { return makeAttachmentsTab(project); }},
                         {tr("Links"), [project] { return makeLinksTab(project); }}});
}
