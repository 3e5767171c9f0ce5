#include "views/project_view.h"

#include "app/icons.h"
#include "records/project.h"

ProjectView::ProjectView(bool expanded, std::shared_ptr<Project> project, QWidget *parent)
    : RecordView(expanded, Icons::work, QStringLiteral("Project"), parent), _project(std::move(project))
{
    setRecord(_project);
    setTitleEditable(true);
}

QWidget *ProjectView::buildContent()
{
    return pendingEditorContent(typeLabel());
}
