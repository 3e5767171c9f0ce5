#pragma once

class KSRecord;

// Where a record's save() sends the record: the open Store, or a test's fake.
class RecordSink
{
public:
    virtual ~RecordSink() = default;
    virtual void storeRecord(KSRecord &record) = 0;
    // Files were attached to the record or removed from it.
    virtual void attachmentsChanged(KSRecord &) {}
};
