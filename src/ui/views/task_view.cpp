/*
 * Builds a task's card as a RecordView with the task icon and an editable title. Its content is
 * four tabs, each made by a factory that holds the shared task.
 */
#include "views/task_view.h"

#include "app/icons.h"
#include "records/task.h"
#include "views/task_details_tab.h"
#include "widgets/views/record_tabs.h"

#include <QTabWidget>

TaskView::TaskView(bool expanded, std::shared_ptr<Task> task, QWidget *parent)
    : RecordView(expanded, Icons::task, tr("Task"), parent), _task(std::move(task))
{
    setRecord(_task);
    setTitleEditable(true);
}

QWidget *TaskView::buildContent()
{
    // Copied so that each tab factory keeps its own reference to the task instead of reaching it
    // through this view.
    const std::shared_ptr<Task> task = _task;
    return makeCardTabs(QStringLiteral("TaskTabs"),
                        {{tr("Details"), [task] { return new DetailsTab(task); }},
                         {tr("Notes"), [task] { return makeNotesTab(task); }},
                         {tr("Attachments"), [task] { return makeAttachmentsTab(task); }},
                         {tr("Links"), [task] { return makeLinksTab(task); }}});
}
