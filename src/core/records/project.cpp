/*
 * Gives a project a completed flag, a description, notes and a list of embedded task items, and
 * turns them into indented JSON text and back. Each ProjectTask is a nested object written by
 * toMap and read back by fromMap, which requires all five keys. fromJson reads every field and
 * task first, and only then calls fromMap and assigns members. A bad task therefore throws with
 * the project unchanged.
 */
#include "project.h"

#include "util/iso_time.h"

// The defaults are a fresh id and a due date of now. Both are replaced when fromMap reads a stored
// task.
ProjectTask::ProjectTask() : id(newUuid()), dueDate(nowMs()) {}

Json ProjectTask::toMap() const
{
    Json object = Json::object();
    object["id"] = toStd(id);
    object["isComplete"] = isComplete;
    object["name"] = toStd(name);
    object["dueDate"] = dueDate;
    object["isPriority"] = isPriority;
    return object;
}

ProjectTask ProjectTask::fromMap(const Json &object)
{
    JsonField::requireObject(object, "A project task");
    ProjectTask item;
    item.id = JsonField::text(object, "id");
    item.isComplete = JsonField::boolean(object, "isComplete");
    item.name = JsonField::text(object, "name");
    item.dueDate = JsonField::integer64(object, "dueDate");
    item.isPriority = JsonField::boolean(object, "isPriority");
    return item;
}

Project::Project()
{
    assignType(RecordType::Project);
    assignTitle(QStringLiteral("Project"));
}

Project::~Project()
{
    flushPendingSave();
}

void Project::setCompleted(bool completed)
{
    updateField(_completed, completed);
}

void Project::setDescription(const QString &description)
{
    updateField(_description, description);
}

void Project::setProjectTasks(std::vector<ProjectTask> projectTasks)
{
    updateField(_projectTasks, std::move(projectTasks));
}

QString Project::toJson() const
{
    Json tasks = Json::array();
    for (const ProjectTask &task : _projectTasks)
        tasks.push_back(task.toMap());
    Json object = toMap();
    object["completed"] = _completed;
    object["description"] = toStd(_description);
    object["notes"] = toStd(notes());
    object["projectTasks"] = std::move(tasks);
    return dumpIndented(object);
}

void Project::fromJson(const QString &text)
{
    const Json object = parseObject(text);
    // "completed" and "description" may be absent, but "notes" is required. "projectTasks", when
    // present, must be an array of complete task objects.
    const bool completed = JsonField::optionalBoolean(object, "completed");
    QString description = JsonField::optionalText(object, "description");
    QString notes = JsonField::text(object, "notes");
    std::vector<ProjectTask> tasks;
    if (const Json *list = JsonField::optionalArray(object, "projectTasks")) {
        tasks.reserve(list->size());
        for (const Json &element : *list)
            tasks.push_back(ProjectTask::fromMap(element));
    }
    fromMap(object);
    _completed = completed;
    _description = std::move(description);
    assignNotes(std::move(notes));
    _projectTasks = std::move(tasks);
}
