#pragma once

#include "records/record_sink.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class KSRecord;

namespace testsupport {

// A record sink that remembers what it was asked to store: each record's
// JSON text at the moment of the store.
class RecordingSink : public RecordSink
{
public:
    void storeRecord(KSRecord &record) override;

    QStringList storedJson;
    QStringList storedIds;
    // When set, storeRecord throws this message as an IoError.
    QString failWith;
};

// Installs a RecordingSink as the application's record sink for the lifetime
// of the object, and shortens the save delay.
class ScopedRecordingSink
{
public:
    explicit ScopedRecordingSink(int saveDelayMs = 50);
    ~ScopedRecordingSink();
    RecordingSink &sink() { return *_sink; }

private:
    std::shared_ptr<RecordingSink> _sink;
    int _previousDelay;
};

// Reads a whole file as bytes; empty when it cannot be read.
QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

} // namespace testsupport

class Store;

namespace testsupport {

// A record set in a temporary directory, with its index database beside it,
// opened as a Store.
class TempStore
{
public:
    TempStore();
    ~TempStore();
    Store &store() { return *_store; }
    std::shared_ptr<Store> storePtr() { return _store; }
    QString dir() const;
    QString dbPath() const;
    // Reopens a Store on the same directory and database.
    void reopen();

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
    std::shared_ptr<Store> _store;
};

// A temporary data folder (LOCALAPPDATA) for the lifetime of the object, and
// a fresh AppConfig and AppState.
class TempProfile
{
public:
    explicit TempProfile(const QString &profile = QStringLiteral("test"));
    ~TempProfile();
    QString dataDir() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

// Writes a record file by hand in the container layout, with one "record"
// entry holding json.
void writeRecordFileByHand(const QString &path, const QByteArray &json);

// Caps the size of any file this process writes (the kernel's file size
// limit) for the lifetime of the object: a write past the cap fails the way
// it does on a full disk, partly or wholly.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    unsigned long long _previousSoftLimit;
    void (*_previousHandler)(int);
};

} // namespace testsupport
