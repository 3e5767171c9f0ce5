/*
 * Gives a task a completion flag, optional due and completed dates, a priority, an estimate and a
 * description, and converts them to indented JSON and back. Dates are written as ISO-8601 text or
 * JSON null through dateToJson and dateFromJson. The setters turn invalid dates into none through
 * validOrNone. fromJson reads every field into locals before calling fromMap and assigning
 * members, so a bad value throws with the task unchanged.
 */
#include "task.h"

#include "util/errors.h"

namespace {

std::optional<IsoDateTime> validOrNone(std::optional<IsoDateTime> value)
{
    // An invalid date-time becomes none, so toJson later writes null rather than the text of an
    // invalid value.
    if (value && !value->isValid())
        return std::nullopt;
    return value;
}

Json dateToJson(const std::optional<IsoDateTime> &value)
{
    if (!value)
        return nullptr;
    return toStd(value->toIsoString());
}

// Null or missing gives none; a text must be ISO-8601 (FormatError).
std::optional<IsoDateTime> dateFromJson(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // A missing key and JSON null both give none. Any other non-text value throws TypeError naming
    // its JSON type.
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TypeError(QStringLiteral("The value of \"") + QString::fromUtf8(key) +
                        QStringLiteral("\" must be a date-time text or null, not ") +
                        QString::fromUtf8(it->type_name()));
    return IsoDateTime::parse(toQString(it->get_ref<const std::string &>()));
}

} // namespace

Task::Task()
{
    assignType(RecordType::Task);
    assignTitle(QStringLiteral("Task"));
}

Task::~Task()
{
    flushPendingSave();
}

void Task::setCompleted(bool completed)
{
    updateField(_completed, completed);
}

void Task::setDueDate(std::optional<IsoDateTime> dueDate)
{
    updateField(_dueDate, validOrNone(std::move(dueDate)));
}

void Task::setPriority(int priority)
{
    updateField(_priority, priority);
}

void Task::setCompletedDate(std::optional<IsoDateTime> completedDate)
{
    updateField(_completedDate, validOrNone(std::move(completedDate)));
}

void Task::setEstimatedDurationDays(int days)
{
    updateField(_estimatedDurationDays, days);
}

void Task::setDescription(const QString &description)
{
    updateField(_description, description);
}

QString Task::toJson() const
{
    Json object = toMap();
    object["completed"] = _completed;
    object["dueDate"] = dateToJson(_dueDate);
    object["notes"] = toStd(notes());
    object["priority"] = _priority;
    object["completedDate"] = dateToJson(_completedDate);
    object["estimatedDurationDays"] = _estimatedDurationDays;
    object["description"] = toStd(_description);
    return dumpIndented(object);
}

void Task::fromJson(const QString &text)
{
    const Json object = parseObject(text);
    const bool completed = JsonField::boolean(object, "completed");
    std::optional<IsoDateTime> dueDate = dateFromJson(object, "dueDate");
    QString notes = JsonField::text(object, "notes");
    int priority = JsonField::integer(object, "priority");
    // A priority of 0 stands for none chosen and reads as the default.
    if (priority == 0)
        priority = DefaultPriority;
    std::optional<IsoDateTime> completedDate = dateFromJson(object, "completedDate");
    // The estimate and description may be absent, while "completed", "notes" and "priority" must
    // be present.
    const int estimatedDurationDays = JsonField::optionalInteger(object, "estimatedDurationDays");
    QString description = JsonField::optionalText(object, "description");
    fromMap(object);

    _completed = completed;
    _dueDate = std::move(dueDate);
    assignNotes(std::move(notes));
    _priority = priority;
    _completedDate = std::move(completedDate);
    _estimatedDurationDays = estimatedDurationDays;
    _description = std::move(description);
}
