#include "views/note_view.h"

#include "app/app_logger.h"
#include "app/icons.h"
#include "records/note.h"
#include "widgets/views/notes_view.h"
#include "widgets/views/record_tabs.h"

#include <QTabWidget>

NoteView::NoteView(bool expanded, std::shared_ptr<Note> note, QWidget *parent)
    : RecordView(expanded, Icons::description, tr("Note"), parent), _note(std::move(note))
{
    getLogger(QStringLiteral("NoteView")).debug(QStringLiteral("NoteView: ") + _note->id());
    setRecord(_note);
    setTitleEditable(true);
}

QWidget *NoteView::buildContent()
{
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("NoteTabs"));
    tabs->setDocumentMode(true);
    // The callback holds the note itself rather than the card, which
    // rebuilds its content each time it expands.
    auto *notes = new NotesView(
        _note->notes(), [note = _note](const QString &json) { note->setNotes(json); }, _note->id());
    tabs->addTab(notes, tr("Notes"));
    tabs->addTab(makeAttachmentsTab(_note), tr("Attachments"));
    tabs->addTab(makeLinksTab(_note), tr("Links"));
    tabs->setCurrentIndex(0);
    return tabs;
}
