#include "frames/tasks_frame.h"

#include "records/task.h"
#include "util/guard.h"

#include <QTimer>
#include <QToolButton>

TasksFrame::TasksFrame(QWidget *parent)
    : CompletableListFrame(RecordType::Task, tr("Tasks"), QStringLiteral("TasksFrame"), parent)
{
    addButton()->setToolTip(tr("Add a task"));
    addButton()->setAccessibleName(addButton()->toolTip());
    // The first load follows the first drawing of the screen.
    QTimer::singleShot(0, this, guard(loggerName(), [this] { _fetchAllTasks(); }));
}

RecordView *TasksFrame::_addTaskView()
{
    auto task = std::make_shared<Task>();
    // Starts the task's save timer: it is stored a moment later.
    task->setTitle(QStringLiteral("Task"));
    return _appendNew(task);
}
