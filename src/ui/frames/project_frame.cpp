/*
 * Projects screen on CompletableListFrame: it lists every project when built, and adding stores a
 * new empty project at once before appending it as a card.
 */
#include "frames/project_frame.h"

#include "app/app_state.h"
#include "records/project.h"
#include "store/store.h"

#include <QToolButton>

ProjectFrame::ProjectFrame(QWidget *parent)
    : CompletableListFrame(RecordType::Project, tr("Projects"), QStringLiteral("ProjectFrame"), parent)
{
    addButton()->setToolTip(tr("Add a project"));
    addButton()->setAccessibleName(addButton()->toolTip());
    _fetchAllProjects();
}

RecordView *ProjectFrame::_addProject()
{
    auto project = std::make_shared<Project>();
    AppState::instance().store().storeRecord(*project);
    return _appendNew(project);
}
