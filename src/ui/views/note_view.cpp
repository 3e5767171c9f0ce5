/*
 * Builds a note's card: the constructor hands the note to the RecordView base and makes its title
 * editable, and buildContent lays out the note's notes, attachments and links as three tabs.
 */
#include "views/note_view.h"

#include "app/app_logger.h"
#include "app/icons.h"
#include "records/note.h"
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
    // Copied so that each tab factory holds the note by value and shares its ownership, not
    // through this card.
    const std::shared_ptr<Note> note = _note;
    return makeCardTabs(QStringLiteral("NoteTabs"),
                        {{tr("Notes"), [note] { return makeNotesTab(note); }},
                         {tr("Attachments"), [note] { return makeAttachmentsTab(note); }},
                         {tr("Links"), [note] { return makeLinksTab(note); }}});
}
