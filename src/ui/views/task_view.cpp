#include "views/task_view.h"

#include "app/icons.h"
#include "records/task.h"

TaskView::TaskView(bool expanded, std::shared_ptr<Task> task, QWidget *parent)
    : RecordView(expanded, Icons::checkBox, QStringLiteral("Task"), parent), _task(std::move(task))
{
    setRecord(_task);
    setTitleEditable(true);
}

QWidget *TaskView::buildContent()
{
    return pendingEditorContent(typeLabel());
}
