#include "views/note_view.h"

#include "app/icons.h"
#include "records/note.h"

NoteView::NoteView(bool expanded, std::shared_ptr<Note> note, QWidget *parent)
    : RecordView(expanded, Icons::description, QStringLiteral("Note"), parent), _note(std::move(note))
{
    setRecord(_note);
    setTitleEditable(true);
}

QWidget *NoteView::buildContent()
{
    return pendingEditorContent(typeLabel());
}
