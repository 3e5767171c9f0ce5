#pragma once

#include "views/record_view.h"

#include <memory>

class Project;

// The card of a project.
class ProjectView : public RecordView
{
    Q_OBJECT
public:
    ProjectView(bool expanded, std::shared_ptr<Project> project, QWidget *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return _project; }

protected:
    QWidget *buildContent() override;

private:
    std::shared_ptr<Project> _project;
};
