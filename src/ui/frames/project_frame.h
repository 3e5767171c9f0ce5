/*
 * Declares the projects screen, whose add button creates and stores a project straight away.
 */
#pragma once

#include "frames/completable_list_frame.h"

class RecordView;

class ProjectFrame : public CompletableListFrame
{
    Q_OBJECT
public:
    explicit ProjectFrame(QWidget *parent = nullptr);

    void _fetchAllProjects() { fetchAll(); }
    // A new project, stored at once.
    RecordView *_addProject();

protected:
    void _onAdd() override { _addProject(); }
};
