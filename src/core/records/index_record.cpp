#include "records/index_record.h"

std::shared_ptr<IndexRecord> IndexRecord::fromRecord(const KSRecord &record)
{
    auto copy = std::make_shared<IndexRecord>();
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
    return copy;
}

void IndexRecord::fromJson(const QString &text)
{
    fromMap(parseObject(text));
}

QString IndexRecord::toJson() const
{
    return toQString(toMap().dump());
}
