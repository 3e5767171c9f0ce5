#include "records/index_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "store/store_file.h"
#include "test_support.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>

using testsupport::readAll;
using testsupport::TempStore;
using testsupport::writeAll;

namespace {

Json readJsonFile(const QString &path)
{
    const QByteArray bytes = readAll(path);
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

QStringList filesBelow(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

std::shared_ptr<Task> makeTask(const QString &title)
{
    auto task = std::make_shared<Task>();
    task->assignTitle(title);
    return task;
}

TEST(StoreInit, NewDirectoryGetsSettingsRecordsFolderAndIndex)
{
    TempStore temp;
    const Json config = readJsonFile(temp.dir() + QStringLiteral("/store.json"));
    EXPECT_EQ(keysOf(config), (std::vector<std::string>{"id", "record_dir", "theme"}));
    EXPECT_EQ(config["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(config["record_dir"], "./records");
    EXPECT_EQ(config["theme"], "blue");
    // store.json is compact.
    EXPECT_FALSE(readAll(temp.dir() + QStringLiteral("/store.json")).contains('\n'));
    EXPECT_TRUE(QFileInfo(temp.dir() + QStringLiteral("/records")).isDir());
    EXPECT_TRUE(QFileInfo::exists(temp.dbPath()));
    EXPECT_TRUE(temp.store().index().isOpen());
}

TEST(StoreInit, ExistingSettingsKeepTheirKeysAndOrder)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    writeAll(dir + QStringLiteral("/store.json"),
             R"({"record_dir":"./records","zz":[1,{"b":2,"a":1}],"id":"x"})");

    QStringList themes;
    Store store(dir, tmp.path() + QStringLiteral("/i.db"));
    store.setThemeHandler([&](const QString &name) { themes.append(name); });
    store.init();
    // Without a theme the record set gets "blue" and the theme in force stays.
    EXPECT_TRUE(themes.isEmpty());
    EXPECT_EQ(readAll(dir + QStringLiteral("/store.json")),
              QByteArray(R"({"record_dir":"./records","zz":[1,{"b":2,"a":1}],"id":"x","theme":"blue"})"));

    // A named theme is handed over.
    writeAll(dir + QStringLiteral("/store.json"), R"({"record_dir":"./records","theme":"green"})");
    Store second(dir, tmp.path() + QStringLiteral("/i.db"));
    second.setThemeHandler([&](const QString &name) { themes.append(name); });
    second.init();
    EXPECT_EQ(themes, QStringList{QStringLiteral("green")});
}

TEST(StoreInit, UnusableSettingsFail)
{
    const std::vector<QByteArray> texts = {"[1,2]", "{broken", R"({"record_dir":5})"};
    for (const QByteArray &text : texts) {
        QTemporaryDir tmp;
        writeAll(tmp.path() + QStringLiteral("/store.json"), text);
        Store store(tmp.path(), tmp.path() + QStringLiteral("/i.db"));
        EXPECT_THROW(store.init(), TessaryError) << text.constData();
        EXPECT_EQ(readAll(tmp.path() + QStringLiteral("/store.json")), text);
    }
}

// A Store made for a folder records what opening found of its index: a new
// index (no file, or an empty one) for a folder with record files knows none
// of them and must be filled; any other new index must not.
TEST(StoreInit, AnIndexMadeNewForAFolderWithRecordsMustBeFilled)
{
    struct Case
    {
        const char *name;
        bool indexFile;   // an index file exists before opening
        bool emptyFile;   // ... and it is empty
        bool recordFiles; // the record folder holds a record file
        Store::IndexFill expected;
    };
    const std::vector<Case> cases = {
        {"no index, no records", false, false, false, Store::IndexFill::None},
        {"no index, records", false, false, true, Store::IndexFill::New},
        {"empty index file, records", true, true, true, Store::IndexFill::New},
        {"empty index file, no records", true, true, false, Store::IndexFill::None},
        {"index in use, records", true, false, true, Store::IndexFill::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString setDir = tmp.filePath(QStringLiteral("set"));
        const QString dbPath = tmp.filePath(QStringLiteral("index.db"));
        QString taskId;
        {
            Store first(setDir, tmp.filePath(QStringLiteral("first.db")));
            first.init();
            if (c.recordFiles) {
                auto task = makeTask(QStringLiteral("On disk"));
                first.storeRecord(*task);
                taskId = task->id();
            }
        }
        if (c.indexFile) {
            if (c.emptyFile) {
                writeAll(dbPath, QByteArray());
            } else {
                Store other(setDir, dbPath);
                other.init();
            }
        }
        Store store(setDir, dbPath);
        store.init();
        EXPECT_EQ(store.indexFill(), c.expected);
        EXPECT_TRUE(store.index().isOpen());
    }
}

// A damaged index is refused by init() with the file's name; the store can
// then start over with an empty index, which a rebuild fills.
TEST(StoreInit, ADamagedIndexIsReplacedByAnEmptyOneThatARebuildFills)
{
    TempStore temp;
    auto task = makeTask(QStringLiteral("Survives"));
    temp.store().storeRecord(*task);
    temp.store().index().close();
    Index::removeDatabaseFiles(temp.dbPath());
    writeAll(temp.dbPath(), QByteArray(8192, 'x'));

    auto store = std::make_shared<Store>(temp.dir(), temp.dbPath());
    try {
        store->init();
        FAIL() << "a damaged index opened";
    } catch (const DamagedIndexError &e) {
        EXPECT_TRUE(e.message().contains(temp.dbPath())) << e.what();
    }
    // The rest of the set is ready: its settings are read.
    EXPECT_EQ(store->config()["record_dir"], "./records");

    store->replaceDamagedIndex();
    EXPECT_EQ(store->indexFill(), Store::IndexFill::Damaged);
    EXPECT_TRUE(store->index().isOpen());
    EXPECT_TRUE(store->searchRecordsByTitle(QString()).empty());

    std::unique_ptr<IndexBuildJob> job(store->buildIndex());
    QSignalSpy finished(job.get(), &IndexBuildJob::finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(job->report().replaced);
    EXPECT_EQ(store->indexFill(), Store::IndexFill::None);
    ASSERT_EQ(store->searchRecordsByTitle(QStringLiteral("Survives")).size(), 1u);
}

// What a new record set's folder holds before it is first opened is what
// opening would have made; an existing set's folder keeps its files.
TEST(StoreInit, PreparingAFolderMakesWhatOpeningANewSetMakes)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("deep/new-set"));
    Store::prepareFolder(folder);
    const Json config = readJsonFile(folder + QStringLiteral("/store.json"));
    EXPECT_EQ(keysOf(config), (std::vector<std::string>{"id", "record_dir", "theme"}));
    EXPECT_EQ(config["record_dir"], "./records");
    EXPECT_EQ(config["theme"], "blue");
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/records")).isDir());

    const QByteArray kept = R"({"id":"x","record_dir":"./records","theme":"green","extra":1})";
    writeAll(folder + QStringLiteral("/store.json"), kept);
    Store::prepareFolder(folder);
    EXPECT_EQ(readAll(folder + QStringLiteral("/store.json")), kept);

    Store store(folder, tmp.filePath(QStringLiteral("index.db")));
    store.init();
    EXPECT_EQ(store.config()["theme"], "green");
}

TEST(StoreRecords, EveryTypeRoundTripsThroughItsFile)
{
    TempStore temp;
    std::vector<std::shared_ptr<KSRecord>> records;
    auto person = std::make_shared<Person>();
    person->setSuppressUpdates(true);
    records.push_back(person);
    records.push_back(std::make_shared<Note>());
    records.push_back(std::make_shared<Organization>());
    records.push_back(std::make_shared<Meeting>());
    records.push_back(std::make_shared<Task>());
    records.push_back(std::make_shared<Project>());
    // Person needs its names; set them without scheduling saves.
    {
        Json json = Json::parse(
            toStd(QStringLiteral(R"({"_id":"%1","_title":"Smith, Anna","_type":"person","_path":"",
            "firstName":"Anna","lastName":"Smith","middleName":"","workTitle":"","company":"","email":"a@b.c",
            "workPhone":"","mobilePhone":"","website":"","birthday":"","notes":""})")
                      .arg(person->id())));
        person->fromJson(toQString(json.dump()));
    }

    for (const auto &record : records) {
        auto link = std::make_shared<KSRecordLink>();
        link->setRecordId(QStringLiteral("target-") + record->type());
        link->setRecordType(RecordType::Person);
        link->addTag(LinkTag::Link);
        std::vector<KSRecordLinkPtr> links{link};
        record->assignLinks(links);
        temp.store().storeRecord(*record);

        const QString file = temp.store().recordFilePath(record->type(), record->id());
        EXPECT_TRUE(file.endsWith(QStringLiteral("/./records/") + record->type() + QLatin1Char('/') +
                                  record->id() + QStringLiteral(".dat")));
        EXPECT_TRUE(QFileInfo::exists(file));

        const std::shared_ptr<KSRecord> back = temp.store().getRecord(record->id());
        ASSERT_TRUE(back) << record->type().toStdString();
        EXPECT_EQ(back->className(), record->className());
        EXPECT_EQ(back->toJson(), record->toJson());

        const auto row = temp.store().getIndexRecord(record->id());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title(), record->title());
        EXPECT_EQ(temp.store().getLinksBySourceAndTargetId(record->id()).size(), 0u); // target not stored
    }
    EXPECT_EQ(temp.store().getRecord(QStringLiteral("no-such-id")), nullptr);
}

// A store never overwrites the copy in force, not even the last one in the
// file: the new copy goes behind it.
TEST(StoreRecords, StoringAgainAppendsANewCopy)
{
    TempStore temp;
    auto task = makeTask(QStringLiteral("Write report"));
    temp.store().storeRecord(*task);
    const QString file = temp.store().recordFilePath(task->type(), task->id());
    const qint64 size = QFileInfo(file).size();
    task->assignTitle(QStringLiteral("Write the report"));
    temp.store().storeRecord(*task);
    EXPECT_EQ(QFileInfo(file).size(), size + 23 + task->toJson().toUtf8().size());
    EXPECT_EQ(temp.store().getRecord(task->id())->toJson(), task->toJson());
}

TEST(StoreRecords, PersonWithoutFirstNameLeavesNoFile)
{
    TempStore temp;
    Person person;
    EXPECT_THROW(temp.store().storeRecord(person), TessaryError);
    EXPECT_FALSE(QFileInfo::exists(temp.store().recordFilePath(person.type(), person.id())));
    EXPECT_EQ(temp.store().getIndexRecord(person.id()), nullptr);
}

TEST(StoreRecords, PictureIsASecondEntryOfTheRecordFile)
{
    TempStore temp;
    auto task = makeTask(QStringLiteral("With picture"));
    temp.store().storeRecord(*task);
    const QString picture = QStringLiteral(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    temp.store().storeAttachment(task->id(), picture);
    EXPECT_EQ(temp.store().getAttachment(task->id()), picture);
    EXPECT_EQ(temp.store().getRecord(task->id())->toJson(), task->toJson());

    // The next store of the record appends a new copy behind the picture.
    const QString file = temp.store().recordFilePath(task->type(), task->id());
    const qint64 size = QFileInfo(file).size();
    temp.store().storeRecord(*task);
    EXPECT_EQ(QFileInfo(file).size(), size + 23 + task->toJson().toUtf8().size());
    TextFileSystem tfs(file);
    EXPECT_GT(tfs.entries().at(QStringLiteral("record")).offset,
              tfs.entries().at(QStringLiteral("image")).offset);
    tfs.close();
    EXPECT_EQ(temp.store().getAttachment(task->id()), picture);
    // Read in two steps, as a worker thread does: the same text, as stored.
    ASSERT_EQ(temp.store().attachmentFilePath(task->id()), file);
    EXPECT_EQ(Store::readAttachment(file), picture.toUtf8());
    EXPECT_EQ(temp.store().attachmentFilePath(QStringLiteral("unknown")), std::nullopt);

    // Unknown ids are ignored; an empty picture is refused.
    temp.store().storeAttachment(QStringLiteral("unknown"), picture);
    EXPECT_EQ(temp.store().getAttachment(QStringLiteral("unknown")), std::nullopt);
    try {
        temp.store().storeAttachment(task->id(), QString());
        ADD_FAILURE() << "empty picture stored";
    } catch (const ArgumentError &e) {
        EXPECT_STREQ(e.what(), "Name and content cannot be empty");
    }
}

TEST(StoreListings, RowsWithoutFilesHealThemselves)
{
    TempStore temp;
    auto kept = makeTask(QStringLiteral("Kept"));
    auto lost = makeTask(QStringLiteral("Lost"));
    lost->assignCreateDate(kept->createDate() + 1);
    temp.store().storeRecord(*kept);
    temp.store().storeRecord(*lost);

    const QString lostFile = temp.store().recordFilePath(lost->type(), lost->id());
    ASSERT_TRUE(QFile::remove(lostFile));
    // A record still held somewhere is answered from memory; only a released
    // one is read from its file again.
    const QString lostId = lost->id();
    lost.reset();

    const auto day =
        temp.store().getRecordsByDate(kept->createYear(), kept->createMonth(), kept->createDay());
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0]->id(), kept->id());
    EXPECT_EQ(temp.store().getIndexRecord(lostId), nullptr);
    // Reading through the record's place leaves an empty container behind.
    EXPECT_EQ(readAll(lostFile), QByteArray(1024, ' '));

    // The type listing heals the same way.
    auto gone = makeTask(QStringLiteral("Gone"));
    temp.store().storeRecord(*gone);
    QFile::remove(temp.store().recordFilePath(gone->type(), gone->id()));
    const QString goneId = gone->id();
    gone.reset();
    const auto tasks = temp.store().getRecordsByType(RecordType::Task);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->id(), kept->id());
    EXPECT_EQ(temp.store().getIndexRecord(goneId), nullptr);
}

TEST(StoreListings, DayListingIsNewestFirstAndTypeListingOldestFirst)
{
    TempStore temp;
    std::vector<std::shared_ptr<Task>> tasks;
    for (int i = 0; i < 3; ++i) {
        auto task = makeTask(QStringLiteral("T%1").arg(i));
        task->assignCreated(QDateTime(QDate(2024, 2, 29), QTime(9 + i, 0)).toMSecsSinceEpoch());
        temp.store().storeRecord(*task);
        tasks.push_back(task);
    }
    auto other = makeTask(QStringLiteral("Other day"));
    other->assignCreated(QDateTime(QDate(2024, 3, 1), QTime(9, 0)).toMSecsSinceEpoch());
    temp.store().storeRecord(*other);

    const auto day = temp.store().getRecordsByDate(2024, 2, 29);
    ASSERT_EQ(day.size(), 3u);
    EXPECT_EQ(day[0]->id(), tasks[2]->id());
    EXPECT_EQ(day[2]->id(), tasks[0]->id());
    const auto all = temp.store().getRecordsByType(RecordType::Task);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->id(), tasks[0]->id());
    EXPECT_EQ(all[3]->id(), other->id());
}

// Record types and ids become file paths: anything that could leave the
// records directory is refused before a file is touched.
TEST(StorePaths, UnsafeTypesAndIdsAreRefused)
{
    struct Case
    {
        QString type;
        QString id;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("../../etc"), QStringLiteral("abc")},
        {QStringLiteral("organization"), QStringLiteral("abc")},
        {QString(), QStringLiteral("abc")},
        {RecordType::Task, QString()},
        {RecordType::Task, QStringLiteral("../../../outside")},
        {RecordType::Task, QStringLiteral("..")},
        {RecordType::Task, QStringLiteral("a/b")},
        {RecordType::Task, QStringLiteral("a\\b")},
        {RecordType::Task, QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {RecordType::Task, QStringLiteral("line\nbreak")},
        {RecordType::Task, QStringLiteral("tab\there")},
    };
    TempStore temp;
    const QStringList before = filesBelow(QFileInfo(temp.dir()).path());
    for (const Case &c : cases) {
        Task task;
        task.assignType(c.type);
        task.assignId(c.id);
        EXPECT_THROW(temp.store().storeRecord(task), PathError)
            << c.type.toStdString() << " " << c.id.toStdString();
        EXPECT_THROW(temp.store().loadFile(task), PathError);
    }
    EXPECT_EQ(filesBelow(QFileInfo(temp.dir()).path()), before);
}

TEST(StorePaths, CraftedIndexRowsCannotReachOutside)
{
    TempStore temp;
    IndexRecord row;
    row.assignId(QStringLiteral("../../../../tmp/evil"));
    row.assignType(RecordType::Task);
    row.assignTitle(QStringLiteral("crafted"));
    temp.store().index().insertRecord(row);
    EXPECT_THROW(temp.store().getRecord(row.id()), PathError);
    EXPECT_THROW(temp.store().getAttachment(row.id()), PathError);
    EXPECT_THROW(temp.store().storeAttachment(row.id(), QStringLiteral("x")), PathError);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil.dat")));
}

class RebuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            auto task = makeTask(QStringLiteral("Task %1").arg(i));
            if (i == 3)
                task->assignActive(false);
            _temp.store().storeRecord(*task);
            _tasks.push_back(task);
        }
        auto org = std::make_shared<Organization>();
        auto link = std::make_shared<KSRecordLink>();
        link->setRecordId(_tasks[0]->id());
        link->setRecordType(RecordType::Task);
        link->addTag(LinkTag::Link);
        org->assignLinks({link});
        _temp.store().storeRecord(*org);
        _org = org;

        const QString recordDir = _temp.store().recordDir();
        // A record written by hand to the container layout.
        _handId = QStringLiteral("0b7c6f8e-1111-4222-8333-944445555666");
        testsupport::writeRecordFileByHand(
            recordDir + QStringLiteral("/note/") + _handId + QStringLiteral(".dat"),
            QStringLiteral(R"({"_id":"%1","_title":"Hand made","_type":"note","_path":"","notes":""})")
                .arg(_handId)
                .toUtf8());
        // Files that cannot be used; the walk must go on past each.
        writeAll(recordDir + QStringLiteral("/task/00-garbage.dat"), QByteArray("\x01\x02garbage", 9));
        testsupport::writeRecordFileByHand(recordDir + QStringLiteral("/task/01-badjson.dat"), "{not json");
        testsupport::writeRecordFileByHand(recordDir + QStringLiteral("/task/02-badtype.dat"),
                                           R"({"_id":"x","_title":"t","_type":"../evil","_path":""})");
        writeAll(recordDir + QStringLiteral("/task/03-empty.dat"), QByteArray(1024, ' '));
        writeAll(recordDir + QStringLiteral("/task/readme.txt"), "not a record");
    }

    TempStore _temp;
    std::vector<std::shared_ptr<Task>> _tasks;
    std::shared_ptr<Organization> _org;
    QString _handId;
};

TEST_F(RebuildTest, SkipsBadFilesAndIndexesTheRest)
{
    Index::removeDatabaseFiles(_temp.dbPath() + QStringLiteral(".rebuilt"));
    Index index;
    index.init(_temp.dbPath() + QStringLiteral(".rebuilt"));
    std::vector<std::pair<int, int>> steps;
    const IndexBuildReport report = IndexBuilder::buildIndex(
        _temp.store().recordDir(), index, [&](int done, int total) { steps.emplace_back(done, total); });

    EXPECT_TRUE(report.finished());
    EXPECT_EQ(report.filesFound, 10);
    EXPECT_EQ(report.indexed, 6);
    ASSERT_EQ(report.skipped.size(), 4u);
    EXPECT_EQ(report.skipped[0].path, QStringLiteral("task/00-garbage.dat"));
    EXPECT_EQ(report.skipped[1].path, QStringLiteral("task/01-badjson.dat"));
    EXPECT_EQ(report.skipped[2].path, QStringLiteral("task/02-badtype.dat"));
    EXPECT_EQ(report.skipped[3].path, QStringLiteral("task/03-empty.dat"));
    for (const auto &skipped : report.skipped)
        EXPECT_FALSE(skipped.reason.isEmpty());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), std::make_pair(0, 10));
    EXPECT_EQ(steps.back(), std::make_pair(10, 10));

    const auto tasks = index.getRecordsByType(RecordType::Task);
    EXPECT_EQ(tasks.size(), 3u); // the inactive one is left out
    for (const auto &t : _tasks) {
        const auto row = index.getRecord(t->id());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->path(), QStringLiteral("task/") + t->id() + QStringLiteral(".dat"));
    }
    EXPECT_TRUE(index.getRecord(_handId));
    const auto linked = index.getLinksBySourceAndTargetId(_tasks[0]->id());
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0]->id(), _org->id());
    index.close();
}

// Several readers parse files side by side, and the rows still go in in the
// order of the paths: of the files that share one record id, the last wins, and
// the skipped files are reported in order.
TEST_F(RebuildTest, ParallelReadersKeepTheOrderOfTheFiles)
{
    const QString recordDir = _temp.store().recordDir();
    const QString sharedId = QStringLiteral("0b7c6f8e-2222-4222-8333-944445555666");
    constexpr int copies = 120;
    for (int i = 0; i < copies; ++i) {
        testsupport::writeRecordFileByHand(
            recordDir + QStringLiteral("/note/copy-%1.dat").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral(R"({"_id":"%1","_title":"Copy %2","_type":"note","_path":"","notes":""})")
                .arg(sharedId)
                .arg(i)
                .toUtf8());
    }
    for (int readers : {1, 3, 8}) {
        SCOPED_TRACE(readers);
        const QString path = _temp.dbPath() + QStringLiteral(".readers-%1").arg(readers);
        Index::removeDatabaseFiles(path);
        Index index;
        index.init(path);
        const IndexBuildReport report = IndexBuilder::buildIndex(recordDir, index, {}, nullptr, readers);
        EXPECT_EQ(report.filesFound, 10 + copies);
        EXPECT_EQ(report.indexed, 6 + copies);
        ASSERT_EQ(report.skipped.size(), 4u);
        EXPECT_EQ(report.skipped[0].path, QStringLiteral("task/00-garbage.dat"));
        EXPECT_EQ(report.skipped[3].path, QStringLiteral("task/03-empty.dat"));
        const auto row = index.getRecord(sharedId);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title(), QStringLiteral("Copy %1").arg(copies - 1));
        EXPECT_EQ(row->path(), QStringLiteral("note/copy-%1.dat").arg(copies - 1, 3, 10, QLatin1Char('0')));
        index.close();
    }
}

// Files are read ahead of the database writes; a cancel while the reader is
// far ahead (the queue between them full) must still end the rebuild at once.
TEST_F(RebuildTest, CancelStopsTheRebuildWithTheReaderAhead)
{
    const QString recordDir = _temp.store().recordDir();
    for (int i = 0; i < 1500; ++i) {
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        testsupport::writeRecordFileByHand(
            recordDir + QStringLiteral("/note/") + id + QStringLiteral(".dat"),
            QStringLiteral(R"({"_id":"%1","_title":"Bulk %2","_type":"note","_path":"","notes":""})")
                .arg(id)
                .arg(i)
                .toUtf8());
    }
    Index::removeDatabaseFiles(_temp.dbPath() + QStringLiteral(".cancelled"));
    Index index;
    index.init(_temp.dbPath() + QStringLiteral(".cancelled"));
    std::atomic<bool> cancel{false};
    int lastDone = 0;
    const IndexBuildReport report = IndexBuilder::buildIndex(
        recordDir, index,
        [&](int done, int) {
            lastDone = done;
            if (done >= 250)
                cancel = true;
        },
        &cancel);

    EXPECT_EQ(report.filesFound, 1510);
    EXPECT_GE(report.indexed, 250 - 4);
    EXPECT_LT(report.indexed, 1500);
    EXPECT_EQ(lastDone, report.indexed + static_cast<int>(report.skipped.size()));
    // What was written before the cancel is committed and readable: notes
    // only, as their folder comes first.
    EXPECT_EQ(static_cast<int>(index.getRecordsByType(RecordType::Note).size()), report.indexed);
    index.close();
}

// Which tasks and projects are open or completed, and which tasks are shown
// inside a project or meeting, comes from the index: the same answers after
// a store, after a rebuild from the files, and from an index made before the
// index kept those fields.
TEST(StoreCompletedLists, AnswerFromStoresRebuildsAndOldIndexesAlike)
{
    TempStore temp;
    Store &store = temp.store();
    const auto stored = [&](auto record, const QString &title, qint64 created) {
        record->assignTitle(title);
        record->assignCreated(created);
        store.storeRecord(*record);
        return record;
    };
    const qint64 t0 = 1700000000000;
    auto openTask = stored(std::make_shared<Task>(), QStringLiteral("Open"), t0 + 3);
    auto done = std::make_shared<Task>();
    done->setCompleted(true);
    stored(done, QStringLiteral("Done"), t0 + 1);
    auto owned = stored(std::make_shared<Task>(), QStringLiteral("Owned"), t0 + 2);
    auto older = stored(std::make_shared<Task>(), QStringLiteral("Older"), t0);
    auto project = std::make_shared<Project>();
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(owned->id());
    link->setRecordType(RecordType::Task);
    link->addTag(LinkTag::ProjectTask);
    project->assignLinks({link});
    stored(project, QStringLiteral("Project"), t0 + 5);
    auto finished = std::make_shared<Project>();
    finished->setCompleted(true);
    stored(finished, QStringLiteral("Finished"), t0 + 6);

    const QStringList tags = {LinkTag::ProjectTask, LinkTag::MeetingTask};
    const auto titles = [&](const QString &type, bool completed, const QStringList &exclude) {
        QStringList result;
        for (const SearchRecord &row : store.getRecordsByTypeAndCompleted(type, completed, exclude))
            result.append(row.title);
        return result;
    };
    const auto expectLists = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(titles(RecordType::Task, false, tags),
                  (QStringList{QStringLiteral("Older"), QStringLiteral("Open")}));
        EXPECT_EQ(titles(RecordType::Task, true, tags), (QStringList{QStringLiteral("Done")}));
        EXPECT_EQ(titles(RecordType::Project, false, {}), (QStringList{QStringLiteral("Project")}));
        EXPECT_EQ(titles(RecordType::Project, true, {}), (QStringList{QStringLiteral("Finished")}));
    };
    expectLists("after storing");

    // Completing a task moves it at its next store.
    older->setCompleted(true);
    store.storeRecord(*older);
    EXPECT_EQ(titles(RecordType::Task, true, tags),
              (QStringList{QStringLiteral("Older"), QStringLiteral("Done")}));
    older->setCompleted(false);
    store.storeRecord(*older);

    // A rebuild from the record files.
    {
        const QString rebuilt = temp.dbPath() + QStringLiteral(".rebuilt");
        Index::removeDatabaseFiles(rebuilt);
        Index index;
        index.init(rebuilt);
        IndexBuilder::buildIndex(store.recordDir(), index, {});
        const auto rows = index.getRecordsByTypeAndCompleted(RecordType::Task, false, tags);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].id, older->id());
        EXPECT_EQ(rows[1].id, openTask->id());
        EXPECT_EQ(index.getRecordsByTypeAndCompleted(RecordType::Project, true).size(), 1u);
        EXPECT_TRUE(index.getRecordsWithoutFields(RecordType::Task).empty());
        index.close();
    }

    // An index without the fields table, whatever its user version says (an
    // index of the first version, or one whose table went): the table is
    // added when it opens and its rows are filled from the files when a list
    // first asks.
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        temp.store().index().close();
        {
            SQLite::Database db(temp.dbPath().toStdString(), SQLite::OPEN_READWRITE);
            db.exec("DROP TABLE record_fields");
            db.exec("PRAGMA user_version = " + std::to_string(version));
        }
        temp.reopen();
        Store &reopened = temp.store();
        EXPECT_EQ(reopened.index().getRecordsWithoutFields(RecordType::Task).size(), 4u);
        const QString pathBefore = reopened.getIndexRecord(openTask->id())->path();
        QStringList healed;
        for (const SearchRecord &row : reopened.getRecordsByTypeAndCompleted(RecordType::Task, false, tags))
            healed.append(row.title);
        EXPECT_EQ(healed, (QStringList{QStringLiteral("Older"), QStringLiteral("Open")}));
        EXPECT_EQ(reopened.getRecordsByTypeAndCompleted(RecordType::Project, true).size(), 1u);
        EXPECT_TRUE(reopened.index().getRecordsWithoutFields(RecordType::Task).empty());
        // The rows keep the paths they had.
        EXPECT_EQ(reopened.getIndexRecord(openTask->id())->path(), pathBefore);
    }
}

// The walk reads a record's file before the record is stored again; the row
// the rebuild then puts in force is older than the file. Once it has ended,
// the row is the stored one, and the store went on saving meanwhile.
TEST_F(RebuildTest, ARecordStoredWhileTheRebuildRunsKeepsItsNewRow)
{
    Store &store = _temp.store();
    // Another connection's write keeps the rebuild from putting its index in
    // force until the walk is over.
    auto writer = std::make_unique<SQLite::Database>(_temp.dbPath().toStdString(), SQLite::OPEN_READWRITE);
    writer->exec("BEGIN IMMEDIATE");
    std::unique_ptr<IndexBuildJob> job(store.buildIndex());
    QSignalSpy finished(job.get(), &IndexBuildJob::finished);
    bool walked = false;
    QObject::connect(job.get(), &IndexBuildJob::progress,
                     [&](int done, int total) { walked = done == total; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return walked; }, 10000));
    writer->exec("ROLLBACK");
    writer.reset();

    _tasks[1]->setTitle(QStringLiteral("Renamed while the rebuild ran"));
    store.storeRecord(*_tasks[1]);
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_TRUE(job->report().replaced) << job->report().failure.toStdString();
    const auto row = store.getIndexRecord(_tasks[1]->id());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title(), QStringLiteral("Renamed while the rebuild ran"));
    EXPECT_EQ(row->path(), QStringLiteral("task/") + _tasks[1]->id() + QStringLiteral(".dat"));
    EXPECT_EQ(store.searchRecordsByTitle(QStringLiteral("Renamed while")).size(), 1u);
}

TEST_F(RebuildTest, StoreRebuildRunsOffTheCallingThreadAndReportsItsEnd)
{
    std::unique_ptr<IndexBuildJob> job(_temp.store().buildIndex());
    // The new index is open and empty at once; the store stays usable.
    QSignalSpy finished(job.get(), &IndexBuildJob::finished);
    QSignalSpy progress(job.get(), &IndexBuildJob::progress);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_GE(progress.count(), 1);
    const IndexBuildReport report = job->report();
    EXPECT_TRUE(report.finished());
    EXPECT_EQ(report.indexed, 6);
    EXPECT_EQ(report.skipped.size(), 4u);

    EXPECT_EQ(_temp.store().searchRecordsByTitle(QStringLiteral("Hand")).size(), 1u);
    const auto tasks = _temp.store().getRecordsByType(RecordType::Task);
    EXPECT_EQ(tasks.size(), 3u);
    for (const auto &t : tasks)
        EXPECT_EQ(_temp.store().getIndexRecord(t->id())->path(),
                  QStringLiteral("task/") + t->id() + QStringLiteral(".dat"));

    // Stores after the rebuild reach the new index.
    auto task = makeTask(QStringLiteral("After rebuild"));
    _temp.store().storeRecord(*task);
    EXPECT_EQ(_temp.store().searchRecordsByTitle(QStringLiteral("After rebuild")).size(), 1u);
}

// A rebuild as the command-line tool runs it while the window has the set open:
// the window's connection sees the new index at once, and what the window
// stores afterwards lands in the one database file that everyone opens.
TEST_F(RebuildTest, RebuildReplacesTheIndexUnderOpenConnections)
{
    Store &store = _temp.store();
    ASSERT_FALSE(store.getIndexRecord(_handId));
    ASSERT_TRUE(QFile::remove(store.recordFilePath(RecordType::Task, _tasks[1]->id())));

    const IndexBuildReport report = IndexBuilder::rebuild(store.recordDir(), _temp.dbPath());
    ASSERT_TRUE(report.replaced) << report.failure.toStdString();
    EXPECT_EQ(report.indexed, 5);

    EXPECT_TRUE(store.getIndexRecord(_handId));
    EXPECT_FALSE(store.getIndexRecord(_tasks[1]->id()));
    EXPECT_FALSE(QFileInfo::exists(IndexBuilder::rebuildPath(_temp.dbPath())));
    // The new index is in the database file already: the window's next save
    // does not have to write it back from the log.
    EXPECT_EQ(QFileInfo(_temp.dbPath() + QStringLiteral("-wal")).size(), 0);

    auto task = makeTask(QStringLiteral("Stored after the rebuild"));
    store.storeRecord(*task);
    Index other;
    other.init(_temp.dbPath());
    EXPECT_TRUE(other.getRecord(task->id()));
    EXPECT_TRUE(other.getRecord(_handId));
    other.close();
}

#ifdef Q_OS_UNIX
// Entries among the record files that are no folders and no readable files
// (dangling links, named pipes) are files that cannot be read when they are
// named *.dat, and are passed over otherwise; neither stops the rebuild.
TEST_F(RebuildTest, StrayEntriesAmongTheRecordFilesDoNotStopTheRebuild)
{
    const QString noteDir = _temp.store().recordDir() + QStringLiteral("/note/");
    // Fewer damaged files than the fixture's, so that most files still read.
    for (const char *name : {"task/02-badtype.dat", "task/03-empty.dat"})
        ASSERT_TRUE(QFile::remove(_temp.store().recordDir() + QLatin1Char('/') + QLatin1String(name)));
    for (const char *name : {"gone.dat", "gone"})
        ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/tessary"), noteDir + QLatin1String(name)));
    for (const char *name : {"pipe.dat", "pipe"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(noteDir + QLatin1String(name)).constData(), 0600), 0);

    const IndexBuildReport report = IndexBuilder::rebuild(_temp.store().recordDir(), _temp.dbPath());
    EXPECT_TRUE(report.replaced) << report.failure.toStdString();
    EXPECT_EQ(report.indexed, 6);
    QStringList skipped;
    for (const auto &file : report.skipped)
        skipped.append(file.path);
    EXPECT_EQ(skipped,
              (QStringList{QStringLiteral("note/gone.dat"), QStringLiteral("note/pipe.dat"),
                           QStringLiteral("task/00-garbage.dat"), QStringLiteral("task/01-badjson.dat")}));
    EXPECT_TRUE(_temp.store().getIndexRecord(_handId));
}
#endif

// With no connection open on the index, the new database takes the old one's
// place as a file, and nothing that SQLite keeps beside the old one is
// carried over to it: a log left beside it would be replayed into the new
// database. An index too damaged to open is replaced the same way, and an
// index reached through a link gets the new contents in the file the link
// leads to.
TEST_F(RebuildTest, RebuildTakesThePlaceOfAnIndexNobodyHasOpen)
{
    const QString recordDir = _temp.store().recordDir();
    const QString dbPath = _temp.dbPath();
    const QString otherPath = _temp.dir() + QStringLiteral("/other.db");
    Index foreign;
    struct Case
    {
        const char *label;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"old index in place", [] {}},
        {"old index gone, the log of another database beside it",
         [&] {
             ASSERT_TRUE(Index::removeDatabaseFiles(dbPath));
             // Rows of the other database that are in its log alone.
             ASSERT_TRUE(Index::removeDatabaseFiles(otherPath));
             foreign.init(otherPath);
             auto stranger = makeTask(QStringLiteral("Stranger"));
             foreign.insertRecord(*IndexRecord::fromRecord(*stranger));
             ASSERT_TRUE(QFile::copy(otherPath + QStringLiteral("-wal"), dbPath + QStringLiteral("-wal")));
         }},
        {"old index damaged in its first page",
         [&] {
             QFile file(dbPath);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(16));
             ASSERT_EQ(file.write(QByteArray(4096 - 16, '\x5a')), 4096 - 16);
         }},
        {"old index reached through a link",
         [&] {
             ASSERT_TRUE(Index::removeDatabaseFiles(otherPath));
             ASSERT_TRUE(QFile::rename(dbPath, otherPath));
             ASSERT_TRUE(QFile::link(otherPath, dbPath));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        _temp.store().index().close();
        c.arrange();

        const IndexBuildReport report = IndexBuilder::rebuild(recordDir, dbPath);
        ASSERT_TRUE(report.replaced) << report.failure.toStdString();
        foreign.close();
        for (const char *suffix : {".rebuild", "-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(dbPath + QLatin1String(suffix))) << suffix;

        Index reopened;
        reopened.init(dbPath);
        EXPECT_TRUE(reopened.getRecord(_handId));
        EXPECT_EQ(reopened.getRecordsByType(RecordType::Task).size(), 3u);
        EXPECT_TRUE(reopened.searchRecordsByTitle(1, QStringLiteral("Stranger")).empty());
        reopened.close();
        SQLite::Database check(dbPath.toStdString());
        EXPECT_EQ(check.execAndGet("PRAGMA integrity_check").getString(), "ok");
        if (QFileInfo(dbPath).isSymLink()) {
            Index target;
            target.init(otherPath);
            EXPECT_TRUE(target.getRecord(_handId));
        }
        _temp.reopen();
    }
    EXPECT_TRUE(QFileInfo(dbPath).isSymLink());
}

// Whoever holds the opening lock may change the index file; an index opened
// meanwhile waits for it and opens the file that is in place afterwards, not
// the one that went.
TEST_F(RebuildTest, IndexOpenedWhileTheFilesChangePlacesOpensTheNewFile)
{
    const QString dbPath = _temp.dbPath();
    const QString newPath = IndexBuilder::rebuildPath(dbPath);
    _temp.store().index().close();
    {
        Index fresh;
        fresh.init(newPath, IndexBuilder::newIndexTuning());
        IndexBuilder::buildIndex(_temp.store().recordDir(), fresh);
    }

    QLockFile opening(Index::openingLockPath(dbPath));
    ASSERT_TRUE(opening.tryLock(0));
    std::atomic<bool> opened{false};
    bool sawNewIndex = false;
    std::thread opener([&] {
        Index late;
        late.init(dbPath);
        opened = true;
        sawNewIndex = late.getRecord(_handId) != nullptr;
    });
    // Time for the opener to reach the file; it must still be waiting.
    QThread::msleep(200);
    EXPECT_FALSE(opened);
    ASSERT_EQ(std::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(dbPath).constData()), 0);
    opening.unlock();
    opener.join();
    EXPECT_TRUE(sawNewIndex);
}

// Whenever the rebuild cannot finish its walk or read most files, the index
// stays exactly as it was, and the report says why.
TEST_F(RebuildTest, UnfinishedOrMostlyFailedRebuildKeepsTheOldIndex)
{
    Store &store = _temp.store();
    const QString recordDir = store.recordDir();
    struct Case
    {
        const char *label;
        std::function<void()> arrange;
        bool stop;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"most files unreadable",
         [&] {
             for (int i = 0; i < 12; ++i)
                 writeAll(recordDir + QStringLiteral("/note/bad-%1.dat").arg(i), QByteArray("\xff\xfe", 2));
         },
         false, "could not be read"},
        {"stopped", [] {}, true, "stopped"},
        {"record folder gone",
         [&] { ASSERT_TRUE(QDir(recordDir).rename(recordDir, recordDir + QStringLiteral("-moved"))); }, false,
         "record folder"},
    };
    // A rebuild killed earlier left its unfinished database behind.
    writeAll(IndexBuilder::rebuildPath(_temp.dbPath()), QByteArray("half a database"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        std::atomic<bool> stop{false};
        const IndexBuildReport report = IndexBuilder::rebuild(
            recordDir, _temp.dbPath(),
            [&](int done, int) {
                if (c.stop && done > 0)
                    stop = true;
            },
            &stop);
        EXPECT_FALSE(report.replaced);
        EXPECT_NE(report.failure.indexOf(QLatin1String(c.reason)), -1) << report.failure.toStdString();
        // The old index answers as before: the stored tasks, not the file
        // written by hand.
        EXPECT_EQ(store.index().getRecordsByType(RecordType::Task).size(), 3u);
        EXPECT_FALSE(store.getIndexRecord(_handId));
        EXPECT_FALSE(QFileInfo::exists(IndexBuilder::rebuildPath(_temp.dbPath())));
    }
}

} // namespace
