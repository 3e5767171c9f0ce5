#pragma once

#include "views/card_parts.h"
#include "views/nested_task_list.h"
#include "views/record_view.h"

#include <memory>

class Meeting;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

// The people who attended a meeting: its "Attendee" links.
class AttendeeList : public LinkedRecordList
{
    Q_OBJECT
public:
    explicit AttendeeList(std::shared_ptr<Meeting> meeting, QWidget *parent = nullptr);
};

// The tasks that came out of a meeting: its "MeetingTask" links.
class MeetingTasksTab : public NestedTasksTab
{
    Q_OBJECT
public:
    explicit MeetingTasksTab(std::shared_ptr<Meeting> meeting, QWidget *parent = nullptr);
};

// The first tab of a meeting card: the description at the left; the project
// the meeting belongs to and the attendees at the right.
class MeetingTab : public QWidget
{
    Q_OBJECT
public:
    explicit MeetingTab(std::shared_ptr<Meeting> meeting, QWidget *parent = nullptr);

    QPlainTextEdit *descriptionField() const { return _description; }
    // "No project linked" while the meeting has no project, else null.
    QLabel *noProjectLabel() const { return _noProject; }
    QToolButton *projectSearchButton() const { return _projectSearch; }
    // The row naming the project, or null while there is none.
    LinkedRecordRow *projectRow() const { return _projectRow; }
    AttendeeList *attendeeList() const { return _attendees; }

    // Makes the chosen project the meeting's project (a "Project" link,
    // stored at once).
    void chooseProject(const SearchRecord &row);
    void rebuildProject();

private:
    std::shared_ptr<Meeting> _meeting;
    QPlainTextEdit *_description = nullptr;
    QWidget *_projectHost = nullptr;
    QLabel *_noProject = nullptr;
    QToolButton *_projectSearch = nullptr;
    LinkedRecordRow *_projectRow = nullptr;
    AttendeeList *_attendees = nullptr;
};

// The card of a meeting: its description, project and attendees; its notes;
// the tasks that came out of it; its attachments and links. Tabs other than
// the first are made when they are first shown.
class MeetingView : public RecordView
{
    Q_OBJECT
public:
    MeetingView(bool expanded, std::shared_ptr<Meeting> meeting, QWidget *parent = nullptr);

    const std::shared_ptr<Meeting> &meeting() const { return _meeting; }
    // The tab bar of the expanded card, or null.
    QTabWidget *tabs() const;

protected:
    QWidget *buildContent() override;

private:
    std::shared_ptr<Meeting> _meeting;
};
