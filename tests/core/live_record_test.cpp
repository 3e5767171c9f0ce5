/*
 * Checks that the store hands out one shared in-memory object per record id while any caller holds
 * it, and how that object behaves on saves, attachments and a switch of record set. A record goes
 * live through storeRecord or getRecord and stops being live when its last shared_ptr is released;
 * after that, its file is read again. Pending saves run after a static save delay, which SaveDelay
 * changes for one test and then restores. The record-set tests run inside a TempProfile and change
 * the current set through AppConfig and AppState.
 */
#include "app/app_config.h"
#include "app/app_state.h"
#include "records/index_record.h"
#include "records/task.h"
#include "store/store.h"
#include "store/store_file.h"
#include "test_support.h"
#include "util/uuid.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using testsupport::readAll;
using testsupport::TempProfile;
using testsupport::TempStore;

namespace {

// Restores the save delay a test shortened.
struct SaveDelay
{
    // The old delay is kept before the new one is set, so the destructor can put it back even when
    // a test fails midway.
    explicit SaveDelay(int ms) : previous(KSRecord::saveDelayMs()) { KSRecord::setSaveDelayMs(ms); }
    ~SaveDelay() { KSRecord::setSaveDelayMs(previous); }
    int previous;
};

std::shared_ptr<Task> storedTask(Store &store, const QString &title)
{
    auto task = std::make_shared<Task>();
    task->assignTitle(title);
    store.storeRecord(*task);
    return task;
}

// The title in a task's record file, read without going through any live object.
QString titleOnDisk(const QString &setDir, const QString &id)
{
    // The path is built from the set directory rather than asked of a store, so it works for a set
    // that is no longer open.
    const QString path = setDir + QStringLiteral("/records/task/") + id + QStringLiteral(".dat");
    if (!QFileInfo::exists(path))
        return {};
    TextFileSystem file(path);
    const std::optional<QString> text = file.readEntry(QStringLiteral("record"));
    file.close();
    // Returns an empty title when the file or its record entry is missing.
    return text ? KSRecord::getRecord(*text, RecordType::Task)->title() : QString();
}

TEST(LiveRecords, EveryReadOfAHeldRecordGivesTheSameObject)
{
    TempStore temp;
    Store &store = temp.store();
    const auto task = storedTask(store, QStringLiteral("Shared"));

    // Each lookup path (by id, as an indexed record, by date and by type) must return the held
    // object and not a copy read from the file.
    EXPECT_EQ(store.getRecord(task->id()).get(), task.get());
    EXPECT_EQ(store.liveRecord(task->id()).get(), task.get());
    EXPECT_EQ(store.readIndexedRecord(task->id(), RecordType::Task).get(), task.get());
    const auto day = store.getRecordsByDate(task->createYear(), task->createMonth(), task->createDay());
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day.front().get(), task.get());
    const auto all = store.getRecordsByType(RecordType::Task);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().get(), task.get());
}

TEST(LiveRecords, AHeldRecordIsNotReadAgainAndAReleasedOneIs)
{
    TempStore temp;
    auto task = storedTask(temp.store(), QStringLiteral("In memory"));
    const QString id = task->id();
    const QString path = temp.store().recordFilePath(RecordType::Task, id);
    // The file changes behind the program's back: the live object wins while
    // it is held, because no file is read for it.
    Task other;
    other.assignId(id);
    other.assignTitle(QStringLiteral("On disk"));
    // The old file is removed before the replacement is written by hand.
    QFile::remove(path);
    testsupport::writeRecordFileByHand(path, other.toJson().toUtf8());

    EXPECT_EQ(temp.store().getRecord(id)->title(), QStringLiteral("In memory"));
    // Dropping the only holder releases the live object, so the next getRecord has to read the
    // file.
    task.reset();
    EXPECT_FALSE(temp.store().liveRecord(id));
    const auto reread = temp.store().getRecord(id);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->title(), QStringLiteral("On disk"));
}

TEST(LiveRecords, EditsThroughTwoHoldersBothReachTheFile)
{
    SaveDelay delay(20);
    TempStore temp;
    const QString id = storedTask(temp.store(), QStringLiteral("Plan"))->id();
    // Reopening gives a store that reads the record from its file; the task returned by storedTask
    // was already released. Both holders below then get one shared object.
    temp.reopen();

    const auto inJournal = std::static_pointer_cast<Task>(temp.store().getRecord(id));
    const auto inDialog = std::static_pointer_cast<Task>(temp.store().getRecord(id));
    int saves = 0;
    QObject::connect(inJournal.get(), &KSRecord::changed, [&] { ++saves; });
    inJournal->setTitle(QStringLiteral("Plan, edited in the journal"));
    inDialog->setPriority(3);
    // Both edits are made on the same object, so the save that the wait observes carries the new
    // title and the new priority, as the second store checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, 2000));

    // A second Store over the same folder and database holds no live objects, so it must read the
    // record file.
    Store reader(temp.dir(), temp.dbPath());
    reader.init();
    const auto back = std::static_pointer_cast<Task>(reader.getRecord(id));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), QStringLiteral("Plan, edited in the journal"));
    EXPECT_EQ(back->priority(), 3);
}

TEST(LiveRecords, AStoredPictureIsToldToTheLiveRecordAlone)
{
    TempStore temp;
    Store &store = temp.store();
    const auto held = storedTask(store, QStringLiteral("Held"));
    QString releasedId;
    {
        const auto released = storedTask(store, QStringLiteral("Released"));
        releasedId = released->id();
    }
    QSignalSpy told(held.get(), &KSRecord::pictureChanged);
    QSignalSpy saved(held.get(), &KSRecord::changed);
    // The value is passed as text and stored unchanged, as getAttachment shows below.
    store.storeAttachment(held->id(), QStringLiteral("aGVsZA=="));
    EXPECT_EQ(told.count(), 1);
    // The record itself did not change: nothing rebuilds as after a save.
    EXPECT_EQ(saved.count(), 0);
    // A record nobody holds is not read to be told; the picture is stored.
    store.storeAttachment(releasedId, QStringLiteral("cmVsZWFzZWQ="));
    EXPECT_EQ(store.liveRecord(releasedId), nullptr);
    EXPECT_EQ(store.getAttachment(releasedId), QStringLiteral("cmVsZWFzZWQ="));
    EXPECT_EQ(told.count(), 1);
}

TEST(LiveRecords, IndexRowsAreNotTakenForLiveRecords)
{
    TempStore temp;
    const auto task = storedTask(temp.store(), QStringLiteral("Row"));
    const auto row = temp.store().getIndexRecord(task->id());
    ASSERT_TRUE(row);
    // The pointers are compared as KSRecord pointers because the row and the task have different
    // types.
    EXPECT_NE(static_cast<KSRecord *>(row.get()), static_cast<KSRecord *>(task.get()));
    EXPECT_EQ(temp.store().getRecord(task->id()).get(), task.get());
}

class RecordSetSwitch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is brought in line with the profile's current set before that set is
        // remembered as the first.
        AppState::instance().updateStore();
        _first = AppConfig::currentRecordSet();
        _second = RecordSet{newUuid(), QStringLiteral("Second"),
                            AppConfig::configPath() + QStringLiteral("/records/second")};
        AppConfig::setRecordSet(_second);
    }
    void switchToSecond()
    {
        AppConfig::setCurrentRecordSet(_second.id);
        AppState::instance().updateStore();
    }
    QString secondFile(const QString &id) const
    {
        return _second.path + QStringLiteral("/records/task/") + id + QStringLiteral(".dat");
    }

    TempProfile _profile;
    RecordSet _first;
    RecordSet _second;
};

TEST_F(RecordSetSwitch, APendingEditLandsInTheSetItCameFrom)
{
    // The minute-long delay keeps the timer from saving, so anything written must come from the
    // switch itself.
    SaveDelay delay(60'000); // only the switch can write it
    const QString id = storedTask(AppState::instance().store(), QStringLiteral("Before"))->id();
    auto task = AppState::instance().store().getRecord(id);
    task->setTitle(QStringLiteral("Edited just before the switch"));
    // A record made in the first set and changed there, never stored yet.
    auto fresh = std::make_shared<Task>();
    fresh->setTitle(QStringLiteral("New in the first set"));
    ASSERT_TRUE(task->hasPendingSave());

    // The switch writes pending saves into the first set's folder before the second set's store
    // takes over; neither record reaches the new set's files or index.
    switchToSecond();

    EXPECT_FALSE(task->hasPendingSave());
    EXPECT_EQ(titleOnDisk(_first.path, id), QStringLiteral("Edited just before the switch"));
    EXPECT_EQ(titleOnDisk(_first.path, fresh->id()), QStringLiteral("New in the first set"));
    EXPECT_FALSE(QFileInfo::exists(secondFile(id)));
    EXPECT_FALSE(QFileInfo::exists(secondFile(fresh->id())));
    EXPECT_FALSE(AppState::instance().store().getIndexRecord(id));
    EXPECT_FALSE(AppState::instance().store().getIndexRecord(fresh->id()));

    // A later edit of an object of the closed set is refused, not written
    // into the set now open.
    task->setTitle(QStringLiteral("Edited after the switch"));
    KSRecord::flushAllPendingSaves();
    EXPECT_FALSE(QFileInfo::exists(secondFile(id)));
    EXPECT_EQ(titleOnDisk(_first.path, id), QStringLiteral("Edited just before the switch"));
}

TEST_F(RecordSetSwitch, RecordsOfTheNewSetSaveIntoIt)
{
    SaveDelay delay(60'000);
    switchToSecond();
    auto task = std::make_shared<Task>();
    task->setTitle(QStringLiteral("Written in the second set"));
    // A record made after the switch belongs to the new set: the flush writes it into that set's
    // folder, and the new store returns the same object.
    KSRecord::flushAllPendingSaves();
    EXPECT_TRUE(QFileInfo::exists(secondFile(task->id())));
    EXPECT_EQ(AppState::instance().store().getRecord(task->id()).get(), task.get());
}

} // namespace
