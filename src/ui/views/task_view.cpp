#include "views/task_view.h"

#include "app/icons.h"
#include "records/task.h"
#include "views/task_details_tab.h"
#include "widgets/views/notes_view.h"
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
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("TaskTabs"));
    tabs->setDocumentMode(true);
    tabs->addTab(new DetailsTab(_task), tr("Details"));
    // The callback holds the task itself rather than the card, which
    // rebuilds its content each time it expands.
    auto *notes = new NotesView(
        _task->notes(), [task = _task](const QString &json) { task->setNotes(json); }, _task->id());
    tabs->addTab(notes, tr("Notes"));
    tabs->addTab(makeAttachmentsTab(_task), tr("Attachments"));
    tabs->addTab(makeLinksTab(_task), tr("Links"));
    tabs->setCurrentIndex(0);
    return tabs;
}
