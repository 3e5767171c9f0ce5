/*
 * Checks how the store takes in record files that other programs, such as a sync tool, change, and
 * how it keeps both versions when a local save meets a file changed behind its back. The index
 * keeps a stamp for each record folder and each file. catchUp uses the folder stamps to decide
 * whether to look at a folder, then takes in added, replaced and removed files and reports their
 * ids; takeIn does the same for files the caller names. The store's own saves update the stored
 * stamps, so they are not taken in again. Conflict files left by a sync tool are listed apart and
 * never read as records.
 */
#include "records/index_record.h"
#include "records/note.h"
#include "records/person.h"
#include "records/task.h"
#include "store/index_builder.h"
#include "store/outside_changes.h"
#include "store/store.h"
#include "store/store_file.h"
#include "test_support.h"
#include "util/uuid.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <SQLiteCpp/SQLiteCpp.h>

#include <sys/stat.h>
#include <utime.h>

using testsupport::TempStore;

namespace {

// Writes the record the way a sync tool delivers a file: under a temporary
// name first, then renamed over the record's own file. The modification time
// may be set back, as sync tools keep the sending computer's.
void deliver(const QString &path, const KSRecord &record, std::optional<qint64> mtimeSeconds = {})
{
    // The temporary file lies in the same folder, so the rename below stays on one file system and
    // replaces the record file in a single step.
    const QString temporary = QFileInfo(path).dir().filePath(QStringLiteral(".syncthing.incoming.tmp"));
    testsupport::writeRecordFileByHand(temporary, record.toJson().toUtf8());
    // When a time is given, both the access time and the modification time are set to it before
    // the rename.
    if (mtimeSeconds) {
        struct utimbuf times
        {
            static_cast<time_t>(*mtimeSeconds), static_cast<time_t>(*mtimeSeconds)
        };
        ASSERT_EQ(::utime(QFile::encodeName(temporary).constData(), &times), 0);
    }
    // QFile::rename does not replace an existing file, so the record file is removed first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(temporary, path));
}

std::shared_ptr<Task> storedTask(Store &store, const QString &title)
{
    auto task = std::make_shared<Task>();
    task->assignTitle(title);
    store.storeRecord(*task);
    return task;
}

// The same task as another computer wrote it, with a new title.
std::shared_ptr<Task> otherVersion(const Task &task, const QString &title)
{
    // The task goes through its JSON text, so the copy keeps the same id but is a separate object
    // that the store does not hold.
    auto other = std::static_pointer_cast<Task>(KSRecord::getRecord(task.toJson(), RecordType::Task));
    other->assignTitle(title);
    return other;
}

QString titleInIndex(Store &store, const QString &id)
{
    const std::shared_ptr<IndexRecord> row = store.index().getRecord(id);
    // Returns an empty title when the index has no row for the id.
    return row ? row->title() : QString();
}

QString titleOnDisk(Store &store, const QString &type, const QString &id)
{
    // The file is opened read-only so that checking a title does not change it.
    TextFileSystem file(store.recordFilePath(type, id), TextFileSystem::OpenMode::ReadOnly);
    const std::optional<QString> text = file.readEntry(QStringLiteral("record"));
    file.close();
    return text ? KSRecord::getRecord(*text, type)->title() : QString();
}

// Builds the name that a sync tool gives a conflicting copy of "<id>.dat".
QString conflictName(const QString &id)
{
    return id + QStringLiteral(".sync-conflict-20261217-101500-ABCDEFG.dat");
}

} // namespace

TEST(OutsideChangeNames, RecordFilesAreToldFromTemporaryAndConflictFiles)
{
    // Only a name of the form "<id>.dat" counts as a record file. Sync-tool temporary names, a
    // hidden dot file, a partial download and a bare ".dat" are neither records nor conflicts.
    const struct
    {
        const char *name;
        bool record;
        bool conflict;
    } cases[] = {
        {"0f2c9a56-1b7e-4d2a-9c3b-5e8f7a6d4c21.dat", true, false},
        {"0f2c9a56-1b7e-4d2a-9c3b-5e8f7a6d4c21.sync-conflict-20261217-101500-ABCDEFG.dat", false, true},
        {".syncthing.0f2c9a56.dat.tmp", false, false},
        {".0f2c9a56.dat", false, false},
        {"~syncthing~0f2c9a56.dat.tmp", false, false},
        {"0f2c9a56.dat.part", false, false},
        {".dat", false, false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(OutsideChanges::isRecordFileName(name), c.record) << c.name;
        EXPECT_EQ(OutsideChanges::isConflictFileName(name), c.conflict) << c.name;
    }
}

class OutsideChangesTest : public ::testing::Test
{
protected:
    TempStore temp;
    // The reference binds to temp's store, which works because members are initialised in
    // declaration order and temp is declared first.
    Store &store = temp.store();
};

TEST_F(OutsideChangesTest, NothingChangedMeansNothingTakenInAndOwnWritesCountAsSeen)
{
    const auto task = storedTask(store, QStringLiteral("Mine"));
    // The first catch-up records the folder stamps that later checks compare against.
    store.catchUp();
    // Saving again renames a new file into the folder; the index knows the
    // folder as the save left it.
    task->assignTitle(QStringLiteral("Mine, edited"));
    store.storeRecord(*task);
    EXPECT_EQ(store.index().storedFolder(RecordType::Task),
              FileStamp::ofFolder(store.recordDir() + QStringLiteral("/task")));
    // Nothing is taken in right away or after reopening, so the stamps the save left are kept in
    // the database and not only in memory.
    EXPECT_TRUE(store.catchUp().empty());
    temp.reopen();
    EXPECT_TRUE(temp.store().catchUp().empty());
}

TEST_F(OutsideChangesTest, AddedReplacedAndRemovedFilesAreTakenInOnCatchUp)
{
    const auto kept = storedTask(store, QStringLiteral("Kept"));
    const auto replaced = storedTask(store, QStringLiteral("Before"));
    const auto removed = storedTask(store, QStringLiteral("Going"));
    store.catchUp();
    const QString replacedId = replaced->id();
    const QString removedId = removed->id();
    // The time is a day back, so the replacing file is older than the one it replaces; detection
    // therefore cannot rest on a later modification time.
    const qint64 oldTime = QDateTime::currentSecsSinceEpoch() - 86400;

    Task added;
    added.assignTitle(QStringLiteral("Arrived"));
    deliver(store.recordFilePath(RecordType::Task, added.id()), added);
    // The sync tool keeps the other computer's older time: the change is
    // still seen.
    deliver(store.recordFilePath(RecordType::Task, replacedId),
            *otherVersion(*replaced, QStringLiteral("After")), oldTime);
    ASSERT_TRUE(QFile::remove(store.recordFilePath(RecordType::Task, removedId)));

    // changedIds is compared as a set because its order is not fixed here; removedIds holds the
    // one deleted file.
    const Store::TakenIn taken = store.catchUp();
    EXPECT_EQ(QSet<QString>(taken.changedIds.begin(), taken.changedIds.end()),
              (QSet<QString>{added.id(), replacedId}));
    EXPECT_EQ(taken.removedIds, QStringList{removedId});
    EXPECT_EQ(titleInIndex(store, added.id()), QStringLiteral("Arrived"));
    EXPECT_EQ(titleInIndex(store, replacedId), QStringLiteral("After"));
    EXPECT_EQ(store.index().getRecord(removedId), nullptr);
    EXPECT_EQ(titleInIndex(store, kept->id()), QStringLiteral("Kept"));
    // Found by its words too.
    EXPECT_EQ(store.index().searchFullText(QStringLiteral("arrived"), 1, 0, 10).size(), 1u);
    // A second catch-up right after finds nothing, so what was taken in has been remembered.
    EXPECT_TRUE(store.catchUp().empty());
}

TEST_F(OutsideChangesTest, AnUnchangedFolderIsNotListedEvenWhenAFileWasRewrittenInPlace)
{
    // The catch-up trusts the folders: a file rewritten without a rename is
    // not its business (the window's watcher sees it). This pins that the
    // folder test, not a listing, decides.
    const auto task = storedTask(store, QStringLiteral("In place"));
    store.catchUp();
    const QString path = store.recordFilePath(RecordType::Task, task->id());
    {
        TextFileSystem file(path);
        file.addOrUpdateEntry(QStringLiteral("record"),
                              otherVersion(*task, QStringLiteral("Rewritten"))->toJson());
        file.close();
    }
    // The check runs only when the in-place write left the folder stamp unchanged, since whether
    // it does depends on the file system.
    if (FileStamp::ofFolder(store.recordDir() + QStringLiteral("/task")) ==
        *store.index().storedFolder(RecordType::Task)) {
        EXPECT_TRUE(store.catchUp().empty());
    }
    // Taking the file in by name finds the change.
    std::vector<OutsideChanges::FileChange> changes{OutsideChanges::readFile(
        store.recordDir(), QStringLiteral("task/") + task->id() + QStringLiteral(".dat"))};
    EXPECT_EQ(store.takeIn(changes).changedIds, QStringList{task->id()});
    EXPECT_EQ(titleInIndex(store, task->id()), QStringLiteral("Rewritten"));
}

TEST_F(OutsideChangesTest, ALiveRecordWithoutPendingEditTakesTheNewVersionInPlace)
{
    const auto task = storedTask(store, QStringLiteral("Before"));
    store.catchUp();
    QSignalSpy changed(task.get(), &KSRecord::changed);
    deliver(store.recordFilePath(RecordType::Task, task->id()),
            *otherVersion(*task, QStringLiteral("After")));

    // The held task has no pending edit, so catchUp loads the new version into the same object and
    // emits changed once, rather than replacing the object.
    store.catchUp();
    EXPECT_EQ(task->title(), QStringLiteral("After"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.getRecord(task->id()).get(), task.get());
    // Saving it now writes over nothing it has not read.
    task->assignTitle(QStringLiteral("After, edited"));
    // The task now carries the delivered file's version, so this save is not taken for a conflict
    // and no conflict copy appears.
    store.storeRecord(*task);
    EXPECT_EQ(titleOnDisk(store, RecordType::Task, task->id()), QStringLiteral("After, edited"));
    EXPECT_EQ(store.searchRecordsByTitle(QStringLiteral("conflict")).size(), 0u);
}

TEST_F(OutsideChangesTest, ASaveOverAnotherProgramsVersionKeepsBoth)
{
    const auto task = storedTask(store, QStringLiteral("Agenda"));
    const QString id = task->id();
    QStringList reported;
    // The handler receives the original's id and the id of the copy made for the local edit.
    store.setConflictHandler([&](const QString &original, const QString &copy) {
        reported = {original, copy};
    });
    deliver(store.recordFilePath(RecordType::Task, id), *otherVersion(*task, QStringLiteral("Their agenda")),
            QDateTime::currentSecsSinceEpoch() - 3600);

    // The edit made here, saved after the file changed.
    task->assignTitle(QStringLiteral("My agenda"));
    // The file changed after the task was stored, so this save finds another version on disk. The
    // store keeps that version, loads it into the task and puts the local edit into a new record.
    store.storeRecord(*task);

    EXPECT_EQ(titleOnDisk(store, RecordType::Task, id), QStringLiteral("Their agenda"));
    EXPECT_EQ(task->title(), QStringLiteral("Their agenda"));
    EXPECT_EQ(titleInIndex(store, id), QStringLiteral("Their agenda"));
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[0], id);
    const QString copyId = reported[1];
    EXPECT_NE(copyId, id);
    const QString copyTitle = titleOnDisk(store, RecordType::Task, copyId);
    // The copy's title is the local title followed by "(conflict", a date and a time to the
    // minute.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^My agenda \\(conflict \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}\\)$"))
            .match(copyTitle)
            .hasMatch())
        << copyTitle.toStdString();
    EXPECT_EQ(titleInIndex(store, copyId), copyTitle);
    // The copy links to the original with a plain link, found from both.
    const std::shared_ptr<KSRecord> copy = store.getRecord(copyId);
    ASSERT_TRUE(copy);
    // The copy's plain link points back at the original's id, and the lookup below finds the copy
    // from the original's side.
    const KSRecordLinkPtr link = copy->getLinkByTag(LinkTag::Link);
    EXPECT_EQ(link->recordId(), id);
    const auto linked = store.getLinksBySourceAndTargetId(id);
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked.front()->id(), copyId);
    // A later save of the record writes the version it now holds.
    task->assignTitle(QStringLiteral("Their agenda, edited"));
    // The task now holds the file's version, so this save goes through normally.
    store.storeRecord(*task);
    EXPECT_EQ(titleOnDisk(store, RecordType::Task, id), QStringLiteral("Their agenda, edited"));
}

TEST_F(OutsideChangesTest, AConflictCopyGivesItsLinksIdsOfTheirOwn)
{
    const auto owner = storedTask(store, QStringLiteral("Other task"));
    const auto task = storedTask(store, QStringLiteral("Linked"));
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(owner->id());
    link->setRecordType(RecordType::Task);
    link->addTag(LinkTag::Link);
    task->assignLinks({link});
    store.storeRecord(*task);
    deliver(store.recordFilePath(RecordType::Task, task->id()),
            *otherVersion(*task, QStringLiteral("Theirs")));
    task->assignTitle(QStringLiteral("Mine"));
    store.storeRecord(*task);

    // Both the record and its copy still link to the other task.
    const auto toOwner = store.getLinksBySourceAndTargetId(owner->id());
    // There are two links to the owner: the copy's link is indexed next to the original's and does
    // not replace it.
    EXPECT_EQ(toOwner.size(), 2u);
}

TEST_F(OutsideChangesTest, APictureStoredByTheProgramIsNoConflict)
{
    auto person = std::make_shared<Person>();
    person->assignTitle(QStringLiteral("Smith, Anna"));
    person->setFirstName(QStringLiteral("Anna"));
    person->setLastName(QStringLiteral("Smith"));
    store.storeRecord(*person);
    // The picture is stored by the store itself, so the next save of the record must not be taken
    // for a save over an outside change.
    store.storeAttachment(person->id(), QStringLiteral("aGVsbG8="));
    person->setEmail(QStringLiteral("anna@example.org"));
    store.storeRecord(*person);
    // No record carries "conflict" in its title, and the picture survives the later save.
    EXPECT_EQ(store.searchRecordsByTitle(QStringLiteral("conflict")).size(), 0u);
    EXPECT_EQ(store.getAttachment(person->id()), QStringLiteral("aGVsbG8="));
    EXPECT_TRUE(store.catchUp().empty());
}

TEST_F(OutsideChangesTest, ASyncToolsConflictFileIsNeverTheRecord)
{
    const auto task = storedTask(store, QStringLiteral("Ours"));
    store.catchUp();
    const QString folder = store.recordDir() + QStringLiteral("/task/");
    // Sorted after "<id>.dat", the conflict file would be the last word of
    // a walk that took every "*.dat" file.
    testsupport::writeRecordFileByHand(folder + conflictName(task->id()),
                                       otherVersion(*task, QStringLiteral("Theirs"))->toJson().toUtf8());
    const QString conflict = QStringLiteral("task/") + conflictName(task->id());

    EXPECT_TRUE(store.catchUp().empty());
    EXPECT_EQ(titleInIndex(store, task->id()), QStringLiteral("Ours"));
    // conflictFiles lists each conflict file by its path relative to the record directory.
    EXPECT_EQ(store.index().conflictFiles(), QStringList{conflict});

    QStringList conflicts;
    // A plain listing of record files also leaves the conflict file out and reports it in the list
    // passed by pointer.
    const auto files = IndexBuilder::listRecordFiles(store.recordDir(), nullptr, &conflicts);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(conflicts, QStringList{conflict});

    // A new index at another path, built from the files alone, must reach the same result as the
    // store's own index.
    Index rebuilt;
    rebuilt.init(temp.dir() + QStringLiteral("/rebuilt.db"));
    const IndexBuildReport report = IndexBuilder::buildIndex(store.recordDir(), rebuilt);
    EXPECT_EQ(report.indexed, 1);
    EXPECT_EQ(rebuilt.getRecord(task->id())->title(), QStringLiteral("Ours"));
    EXPECT_EQ(rebuilt.conflictFiles(), QStringList{conflict});
    // The rebuild knows each file's version: nothing to take in afterwards.
    ASSERT_TRUE(rebuilt.storedFile(QStringLiteral("task/") + task->id() + QStringLiteral(".dat")));
    // The stamp stored for the file equals FileStamp::of the file, so a catch-up against the
    // rebuilt index would find nothing to take in.
    EXPECT_EQ(rebuilt.storedFile(QStringLiteral("task/") + task->id() + QStringLiteral(".dat"))->stamp,
              FileStamp::of(store.recordFilePath(RecordType::Task, task->id())));

    // Once the conflict file is gone, the next catch-up clears the list.
    ASSERT_TRUE(QFile::remove(folder + conflictName(task->id())));
    store.catchUp();
    EXPECT_TRUE(store.index().conflictFiles().isEmpty());
}

TEST_F(OutsideChangesTest, AnIndexThatNeverKeptVersionsTakesTheFilesAsTheyAre)
{
    const auto task = storedTask(store, QStringLiteral("Known"));
    {
        SQLite::Database db(temp.dbPath().toStdString(), SQLite::OPEN_READWRITE);
        // Dropping both stamp tables imitates a database that never kept file or folder stamps.
        db.exec("DROP TABLE record_files; DROP TABLE record_folders");
    }
    temp.reopen();
    // With no stored stamps to compare against, the files are taken as they are: nothing is
    // reported, and the existing row stays.
    EXPECT_TRUE(temp.store().catchUp().empty());
    EXPECT_EQ(titleInIndex(temp.store(), task->id()), QStringLiteral("Known"));
    // From then on, changes are seen.
    Task added;
    added.assignTitle(QStringLiteral("New"));
    deliver(temp.store().recordFilePath(RecordType::Task, added.id()), added);
    // The catch-up above stored fresh stamps, so the new file is reported as changed.
    EXPECT_EQ(temp.store().catchUp().changedIds, QStringList{added.id()});
}

TEST(RecordReload, EveryTypeTakesTheOtherVersionWholeWithoutKeepingItsOwnLists)
{
    // The check runs for each type that RecordType::all lists, creating each record through
    // KSRecord::create.
    for (const QString &type : RecordType::all()) {
        const std::shared_ptr<KSRecord> mine = KSRecord::create(type);
        ASSERT_TRUE(mine) << type.toStdString();
        mine->assignTitle(QStringLiteral("Mine"));
        if (auto *person = qobject_cast<Person *>(mine.get())) {
            person->setSuppressUpdates(true);
            person->setFirstName(QStringLiteral("Ada"));
            person->setLastName(QStringLiteral("Adler"));
        }
        auto link = std::make_shared<KSRecordLink>();
        link->setRecordId(newUuid());
        link->setRecordType(RecordType::Note);
        link->addTag(LinkTag::Link);
        // Our record links to a note; their version below replaces that link with one to a task.
        mine->assignLinks({link});

        // Their version is built from our JSON, so it has the same id and fields except for the
        // title and links changed below.
        const std::shared_ptr<KSRecord> theirs = KSRecord::getRecord(mine->toJson(), type);
        theirs->assignTitle(QStringLiteral("Theirs"));
        auto other = std::make_shared<KSRecordLink>();
        other->setRecordId(newUuid());
        other->setRecordType(RecordType::Task);
        other->addTag(LinkTag::Link);
        theirs->assignLinks({other});
        const QString text = theirs->toJson();

        QSignalSpy changed(mine.get(), &KSRecord::changed);
        // The stamp is compared as a whole, so setting its size is enough to tell it apart from a
        // default stamp.
        FileStamp stamp;
        stamp.size = 42;
        mine->reloadFrom(text, stamp);
        // After the reload, our record writes exactly their text, so reloadFrom replaces the
        // content rather than merging it.
        EXPECT_EQ(mine->toJson(), text) << type.toStdString();
        // The record has one link, theirs; our own link is dropped rather than kept beside it.
        EXPECT_EQ(mine->links().size(), 1u) << type.toStdString();
        EXPECT_EQ(mine->fileStamp(), stamp);
        // The whole reload emits exactly one changed signal.
        EXPECT_EQ(changed.count(), 1);
    }
}
