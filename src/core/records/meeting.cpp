/*
 * Gives a meeting a description, an agenda, notes and a list of action items, and turns them into
 * indented JSON text and back. Each ActionItem is written as a nested object by toMap and read
 * back by fromMap, which requires every key. Meeting::toJson adds the items under "actionItems"
 * after the base record's map. fromJson reads every field and item into locals before calling
 * fromMap and assigning members, so a bad item throws with the meeting unchanged.
 */
#include "meeting.h"

#include "util/iso_time.h"

// A new item gets a fresh id and a due date of now; fromMap replaces both with the stored keys.
ActionItem::ActionItem() : id(newUuid()), dueDate(nowMs()) {}

Json ActionItem::toMap() const
{
    Json object = Json::object();
    object["id"] = toStd(id);
    object["isComplete"] = isComplete;
    object["actionName"] = toStd(actionName);
    object["dueDate"] = dueDate;
    object["isPriority"] = isPriority;
    return object;
}

ActionItem ActionItem::fromMap(const Json &object)
{
    JsonField::requireObject(object, "An action item");
    ActionItem item;
    item.id = JsonField::text(object, "id");
    item.isComplete = JsonField::boolean(object, "isComplete");
    item.actionName = JsonField::text(object, "actionName");
    item.dueDate = JsonField::integer64(object, "dueDate");
    item.isPriority = JsonField::boolean(object, "isPriority");
    return item;
}

Meeting::Meeting()
{
    assignType(RecordType::Meeting);
    assignTitle(QStringLiteral("Meeting"));
}

Meeting::~Meeting()
{
    // Called here because, while this destructor runs, any virtual call the flush makes still
    // reaches Meeting's overrides.
    flushPendingSave();
}

void Meeting::setDescription(const QString &description)
{
    updateField(_description, description);
}

void Meeting::setAgenda(const QString &agenda)
{
    updateField(_agenda, agenda);
}

void Meeting::setActionItems(std::vector<ActionItem> actionItems)
{
    updateField(_actionItems, std::move(actionItems));
}

QString Meeting::toJson() const
{
    Json items = Json::array();
    for (const ActionItem &item : _actionItems)
        items.push_back(item.toMap());
    Json object = toMap();
    object["description"] = toStd(_description);
    object["agenda"] = toStd(_agenda);
    object["notes"] = toStd(notes());
    object["actionItems"] = std::move(items);
    return dumpIndented(object);
}

void Meeting::fromJson(const QString &text)
{
    const Json object = parseObject(text);
    QString description = JsonField::optionalText(object, "description");
    QString agenda = JsonField::optionalText(object, "agenda");
    QString notes = JsonField::optionalText(object, "notes");
    std::vector<ActionItem> items;
    // A missing "actionItems" key leaves the list empty. A list that is present must hold only
    // complete items, or the whole read throws.
    if (const Json *list = JsonField::optionalArray(object, "actionItems")) {
        items.reserve(list->size());
        for (const Json &element : *list)
            items.push_back(ActionItem::fromMap(element));
    }
    fromMap(object);
    _description = std::move(description);
    _agenda = std::move(agenda);
    assignNotes(std::move(notes));
    _actionItems = std::move(items);
}
