#pragma once

#include "views/record_view.h"

#include <memory>

class Task;

// The card of a task: its Details, Notes, Attachments and Links tabs, on
// Details when the card opens. Edits go straight into the shared task
// object, whose save timer stores them.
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
