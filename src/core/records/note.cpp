#include "note.h"

Note::Note()
{
    assignType(RecordType::Note);
    assignTitle(QStringLiteral("Note"));
}

Note::~Note()
{
    flushPendingSave();
}

void Note::setNotes(const QString &notes)
{
    updateField(_notes, notes);
}

QString Note::toJson() const
{
    Json object = toMap();
    object["notes"] = toStd(_notes);
    return dumpIndented(object);
}

void Note::fromJson(const QString &text)
{
    const Json object = parseObject(text);
    QString notes = JsonField::text(object, "notes");
    fromMap(object);
    _notes = std::move(notes);
}
