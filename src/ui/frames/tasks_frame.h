#pragma once

#include "frames/completable_list_frame.h"

class RecordView;

class TasksFrame : public CompletableListFrame
{
    Q_OBJECT
public:
    explicit TasksFrame(QWidget *parent = nullptr);

    void _fetchAllTasks() { fetchAll(); }
    // A new task titled "Task", stored by its own save timer.
    RecordView *_addTaskView();

protected:
    void _onAdd() override { _addTaskView(); }
};
