/*
 * Builds and serialises the index's rows: fromRecord copies any record's common fields, fromJson
 * reads them from a record's JSON text, and toJson writes them back as compact JSON.
 */
#include "records/index_record.h"

#include "records/project.h"
#include "records/task.h"

std::shared_ptr<IndexRecord> IndexRecord::fromRecord(const KSRecord &record)
{
    auto copy = std::make_shared<IndexRecord>();
    // Set before the assignments so that none of them schedules a save of the copy.
    copy->setSuppressUpdates(true);
    copy->assignId(record.id());
    copy->setTitle(record.title());
    copy->assignType(record.type());
    copy->assignPath(record.path());
    copy->assignCreateDate(record.createDate());
    copy->assignLastUpdateDate(record.lastUpdateDate());
    copy->assignCreateDay(record.createYear(), record.createMonth(), record.createDay());
    copy->setActive(record.active());
    copy->assignLinks(record.links());
    // Only tasks, projects and other index rows pass on a completed state, and other types keep
    // none. Full text is taken only from an index row, so a copy of any other record has none.
    if (const auto *task = qobject_cast<const Task *>(&record))
        copy->assignCompleted(task->completed());
    else if (const auto *project = qobject_cast<const Project *>(&record))
        copy->assignCompleted(project->completed());
    else if (const auto *row = qobject_cast<const IndexRecord *>(&record))
        copy->assignCompleted(row->completed());
    if (const auto *row = qobject_cast<const IndexRecord *>(&record))
        copy->assignFullText(row->fullText());
    return copy;
}

void IndexRecord::fromJson(const QString &text)
{
    const Json object = parseObject(text);
    fromMap(object);
    // Cleared first so that a reused row keeps no state from an earlier text.
    _completed.reset();
    if (type() == RecordType::Task || type() == RecordType::Project) {
        // Read as the record classes read it: a project without the key is
        // open; a value that is not a boolean counts as open rather than
        // losing the whole row.
        const auto it = object.find("completed");
        _completed = it != object.end() && it->is_boolean() && it->get<bool>();
    }
}

QString IndexRecord::toJson() const
{
    return toQString(toMap().dump());
}
