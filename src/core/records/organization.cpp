/*
 * An organisation keeps a description beside its notes and writes both into its JSON after the
 * base record's map.
 */
#include "organization.h"

Organization::Organization()
{
    assignType(RecordType::Org);
    assignTitle(QStringLiteral("Organization"));
}

Organization::~Organization()
{
    flushPendingSave();
}

void Organization::setDescription(const QString &description)
{
    updateField(_description, description);
}

QString Organization::toJson() const
{
    Json object = toMap();
    object["description"] = toStd(_description);
    object["notes"] = toStd(notes());
    return dumpIndented(object);
}

void Organization::fromJson(const QString &text)
{
    const Json object = parseObject(text);
    // The description is read as optional and the notes as required. Both are read before fromMap
    // and before any member is assigned.
    QString description = JsonField::optionalText(object, "description");
    QString notes = JsonField::text(object, "notes");
    fromMap(object);
    _description = std::move(description);
    assignNotes(std::move(notes));
}
