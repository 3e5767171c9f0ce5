#pragma once

#include "views/card_parts.h"
#include "views/nested_task_list.h"
#include "views/record_view.h"

#include <QAbstractListModel>

#include <memory>
#include <vector>

class IndexRecord;
class Project;
class QLabel;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;

// The first tab of a project card: the description at the left, the members
// (the project's "Member" links) at the right.
class ProjectDetailsView : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectDetailsView(std::shared_ptr<Project> project, QWidget *parent = nullptr);

    QPlainTextEdit *descriptionField() const { return _description; }
    LinkedRecordList *memberList() const { return _members; }

private:
    std::shared_ptr<Project> _project;
    QPlainTextEdit *_description = nullptr;
    LinkedRecordList *_members = nullptr;
};

// The tasks of a project: its "ProjectTask" links.
class ProjectTasksTab : public NestedTasksTab
{
    Q_OBJECT
public:
    explicit ProjectTasksTab(std::shared_ptr<Project> project, QWidget *parent = nullptr);
};

// The index rows of the meetings of a project, for a list view: the title,
// and the id under Qt::UserRole.
class MeetingRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit MeetingRowsModel(std::vector<std::shared_ptr<IndexRecord>> rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const std::shared_ptr<IndexRecord> &row(int index) const { return _rows[static_cast<size_t>(index)]; }

private:
    std::vector<std::shared_ptr<IndexRecord>> _rows;
};

// The meetings that name the project in their "Project" link, asked of the
// index once when the tab is made. Only index rows are read: a project with
// hundreds of meetings opens no record file here.
class ProjectMeetingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectMeetingsTab(std::shared_ptr<Project> project, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }
    // Shown until the answer arrives, and when the query failed.
    QProgressBar *progressIndicator() const { return _progress; }
    // "No meetings linked to this project." when the answer is empty.
    QLabel *emptyLabel() const { return _empty; }
    QListView *listView() const { return _list; }
    MeetingRowsModel *model() const { return _model; }

private:
    void _query();

    std::shared_ptr<Project> _project;
    QLabel *_title = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_empty = nullptr;
    QListView *_list = nullptr;
    MeetingRowsModel *_model = nullptr;
};

// The card of a project: description and members, tasks, notes, meetings,
// attachments and links. Tabs other than the first are made when they are
// first shown.
class ProjectView : public RecordView
{
    Q_OBJECT
public:
    ProjectView(bool expanded, std::shared_ptr<Project> project, QWidget *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return _project; }
    QTabWidget *tabs() const;

protected:
    QWidget *buildContent() override;

private:
    std::shared_ptr<Project> _project;
};
