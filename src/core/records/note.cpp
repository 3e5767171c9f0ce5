/*
 * A note's JSON is the base record's map plus a required "notes" text. fromJson reads that text
 * before calling fromMap.
 */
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

QString Note::toJson() const
{
    Json object = toMap();
    object["notes"] = toStd(notes());
    return dumpIndented(object);
}

void Note::fromJson(const QString &text)
{
    const Json object = parseObject(text);
    QString notes = JsonField::text(object, "notes");
    fromMap(object);
    assignNotes(std::move(notes));
}
