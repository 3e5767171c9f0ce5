#pragma once

#include "views/record_view.h"

#include <memory>

class Note;

// The card of a note: its rich-text notes, attachments and links in three
// tabs. Edits go straight into the shared note object, whose save timer
// stores them.
class NoteView : public RecordView
{
    Q_OBJECT
public:
    NoteView(bool expanded, std::shared_ptr<Note> note, QWidget *parent = nullptr);

    const std::shared_ptr<Note> &note() const { return _note; }

protected:
    QWidget *buildContent() override;

private:
    std::shared_ptr<Note> _note;
};
