#pragma once

#include "views/record_view.h"

#include <memory>

class Task;

// The card of a task.
class TaskView : public RecordView
{
    Q_OBJECT
public:
    TaskView(bool expanded, std::shared_ptr<Task> task, QWidget *parent = nullptr);

    const std::shared_ptr<Task> &task() const { return _task; }

protected:
    QWidget *buildContent() override;

private:
    std::shared_ptr<Task> _task;
};
