/*
 * Tests how the store deals with record files, folders and names it cannot rely on: damaged JSON,
 * oversized entries, symbolic links, record folders pointing out of the record set, LIKE wildcards
 * in search text, and record-set ids used as file names. Most tests build a store in a TempStore
 * and save tasks through storedTask. They then change the files by hand and check the store's next
 * read or write. The shared pointer from storedTask is reset before a read, so getRecord has to go
 * to the file. Failures are checked by exception class and by words in the message, through
 * readFailure where only the message matters.
 */
#include "records/note.h"
#include "records/task.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/record_paths.h"
#include "store/store.h"
#include "store/store_file.h"
#include "test_support.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using testsupport::readAll;
using testsupport::TempStore;
using testsupport::writeAll;

namespace {

// Makes a task with the given title and saves it. The live object is returned so the caller can
// read its id, type and dates, or save it again.
std::shared_ptr<Task> storedTask(Store &store, const QString &title)
{
    auto task = std::make_shared<Task>();
    task->assignTitle(title);
    store.storeRecord(*task);
    return task;
}

// What the reader says about a record file, or nothing when it reads.
std::optional<std::string> readFailure(Store &store, const QString &id)
{
    // Only the message is kept, whatever std::exception subclass is thrown; a read that returns
    // gives nullopt.
    try {
        store.getRecord(id);
    } catch (const std::exception &e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// A record's damaged content is named with the record's type, id and file,
// in words, and the error keeps its class.
TEST(UntrustedRecordFiles, ReadErrorsNameTheRecordAndItsFile)
{
    TempStore temp;
    Store &store = temp.store();
    auto task = storedTask(store, QStringLiteral("Plan"));
    const QString id = task->id();
    const QString path = store.recordFilePath(task->type(), id);
    // The expected prefix of every message. For an id X it is "task X (records/task/X.dat): ",
    // with the file given relative to the set and not as the full path.
    const QString where = QStringLiteral("task %1 (records/task/%1.dat): ").arg(id);
    const QString stored = task->toJson();
    // Released, so that reads go to the file and not to the live object.
    task.reset();

    // The stored JSON is patched rather than written from scratch. Every other field stays valid,
    // and the only fault is priority holding a string.
    Json json = Json::parse(toStd(stored));
    json["priority"] = "high";
    testsupport::writeRecordFileByHand(path, QByteArray::fromStdString(json.dump()));
    try {
        store.getRecord(id);
        ADD_FAILURE() << "a text priority was read";
    } catch (const TypeError &e) {
        // Catching TypeError, not std::exception, checks that the error keeps its class after the
        // prefix is added; any other class would leave the test and fail it.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Cannot read ") + where +
                      QStringLiteral("the value of \"priority\" must be an integer, not text"));
    }

    struct Case
    {
        const char *what;
        QByteArray json;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"a list for a number", R"({"priority":[1]})", "must be an integer, not a list"},
        {"a number for a text", R"({"_title":5})", "must be text, not an integer"},
        {"broken JSON", "{\"_title\": tru", "not valid JSON (at byte"},
    };
    for (const Case &c : cases) {
        Json damaged = Json::parse(toStd(stored));
        // Parsing without exceptions returns a discarded value for broken input, as in the third
        // case.
        const Json patch = Json::parse(c.json.toStdString(), nullptr, false);
        QByteArray bytes = c.json;
        // A patch that parses is merged into the stored JSON with update, so {"priority":[1]}
        // replaces only priority. Broken JSON is written as its raw bytes, here the 14 bytes of
        // {"_title": tru.
        if (!patch.is_discarded()) {
            damaged.update(patch);
            bytes = QByteArray::fromStdString(damaged.dump());
        }
        testsupport::writeRecordFileByHand(path, bytes);
        const std::optional<std::string> failure = readFailure(store, id);
        ASSERT_TRUE(failure) << c.what;
        // Only parts of the message are checked, since the broken-JSON reason goes on with a byte
        // offset.
        EXPECT_NE(failure->find(QString(QStringLiteral("Cannot read ") + where).toStdString()),
                  std::string::npos)
            << c.what << ": " << *failure;
        EXPECT_NE(failure->find(c.reason), std::string::npos) << c.what << ": " << *failure;
    }
}

// A link inside the record folder may be read, never written through: a
// save must not change a file outside the record set.
// A record file whose header claims a "record" entry past the readers'
// limit is refused before any of it is read, by the store's reads and by the
// rebuild, with the file named. The file is sparse: no 64 MB are written.
TEST(UntrustedRecordFiles, ARecordEntryPastTheLimitIsRefusedWithItsFile)
{
    TempStore temp;
    Store &store = temp.store();
    auto task = storedTask(store, QStringLiteral("Huge"));
    const QString id = task->id();
    const QString path = store.recordFilePath(task->type(), id);
    const int day = task->createDay();
    const int month = task->createMonth();
    const int year = task->createYear();
    task.reset();

    // The claimed record length is more than maxRecordBytes, so a reader that checks the header
    // first can refuse the file from the header alone.
    const qint64 length = 23 + TextFileSystem::maxRecordBytes + 1;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The header line names the entry with the numbers 1024 and length, and is padded with
        // spaces to 1024 bytes. The file is then sized to 1024 + length, where the claimed entry
        // would end.
        QByteArray header = "record:1024:" + QByteArray::number(length) + "\n";
        header += QByteArray(1024 - header.size(), ' ');
        file.write(header + "\n<!*****************!>\n");
        ASSERT_TRUE(file.resize(1024 + length));
    }

    const std::optional<std::string> failure = readFailure(store, id);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("records/task/" + id.toStdString() + ".dat"), std::string::npos) << *failure;
    EXPECT_NE(failure->find("too large"), std::string::npos) << *failure;
    // The date query reads the same file and must throw RangeError too, so the limit is not only
    // kept by getRecord.
    EXPECT_THROW(store.getRecordsByDate(year, month, day), RangeError);

    try {
        // The rebuild is called directly with the full path and the path relative to the record
        // folder; its RangeError must give the full path.
        IndexBuilder::readIndexRow({path, QStringLiteral("task/") + id + QStringLiteral(".dat")});
        ADD_FAILURE() << "the rebuild read the file";
    } catch (const RangeError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
    }
}

TEST(UntrustedRecordFiles, WritesNeverFollowLinks)
{
    TempStore temp;
    Store &store = temp.store();
    QTemporaryDir outside;
    const QString victim = outside.path() + QStringLiteral("/victim.txt");
    // Padded to 1100 bytes; its distinctive words would show in any message that quoted the file.
    const QByteArray secret = QByteArray("root:x:0:0:secret words\n").leftJustified(1100, ' ');
    writeAll(victim, secret);

    // The record file itself is a link.
    auto task = storedTask(store, QStringLiteral("Linked"));
    const QString path = store.recordFilePath(task->type(), task->id());
    // The saved record file is replaced by a link to the outside file, which the store now finds
    // at the record's path.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(victim, path));
    task->assignTitle(QStringLiteral("Rewritten"));
    try {
        store.storeRecord(*task);
        ADD_FAILURE() << "a save went through a link";
    } catch (const IoError &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("symbolic link"), std::string::npos) << message;
        // The message may name the link but must not contain the outside file's content.
        EXPECT_EQ(message.find("secret"), std::string::npos) << message;
        EXPECT_EQ(message.find("root:x"), std::string::npos) << message;
    }
    // Attachments for the same record are refused as well. Afterwards the outside file must be
    // byte for byte as it was written.
    EXPECT_THROW(store.storeAttachment(task->id(), QStringLiteral("picture")), IoError);
    EXPECT_EQ(readAll(victim), secret);
    // Reading through the link is allowed; its error does not quote the file.
    const QString taskId = task->id();
    task.reset();
    // The test requires this read through the link to fail, and checks only that its message
    // quotes none of the outside text.
    const std::optional<std::string> failure = readFailure(store, taskId);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->find("root:x"), std::string::npos) << *failure;
    EXPECT_EQ(failure->find("secret"), std::string::npos) << *failure;

    // A type folder that is a link to a folder elsewhere.
    const QString notes = store.recordDir() + QStringLiteral("/note");
    // No note has been saved yet, so the type folder is absent and the link can take its name.
    ASSERT_FALSE(QFileInfo::exists(notes));
    ASSERT_TRUE(QFile::link(outside.path(), notes));
    Note note;
    note.assignTitle(QStringLiteral("Elsewhere"));
    EXPECT_THROW(store.storeRecord(note), IoError);
    // The outside folder must still hold only victim.txt, so no note file was made through the
    // folder link.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("victim.txt")});

    // A folder where a record file belongs is not a file to write.
    const auto other = storedTask(store, QStringLiteral("Folder"));
    const QString otherPath = store.recordFilePath(other->type(), other->id());
    ASSERT_TRUE(QFile::remove(otherPath));
    // mkpath makes a directory at the record file's own path.
    ASSERT_TRUE(QDir().mkpath(otherPath));
    EXPECT_THROW(store.storeRecord(*other), IoError);

    // Ordinary saves still work.
    const auto plain = storedTask(store, QStringLiteral("Plain"));
    plain->assignTitle(QStringLiteral("Plain again"));
    store.storeRecord(*plain);
    EXPECT_EQ(store.getRecord(plain->id())->title(), QStringLiteral("Plain again"));
}

TEST(UntrustedRecordFiles, RecordFolderMustStayInsideTheSet)
{
    struct Case
    {
        const char *recordDir;
        bool allowed;
    };
    // Relative folders that stay inside the set are allowed, also with ./ or a trailing slash. A
    // leading .., a .. that climbs out after a name, an absolute path and the empty string are
    // refused; for example records/../../x cleans to ../x.
    const std::vector<Case> cases = {
        {"./records", true},       {"records", true}, {"./data/records", true}, {"./records/", true},
        {"../x", false},           {"..", false},     {"./../x", false},        {"records/../../x", false},
        {"/tmp/elsewhere", false}, {"", false},
    };
    for (const Case &c : cases) {
        QTemporaryDir tmp;
        const QString set = tmp.path() + QStringLiteral("/set");
        QDir().mkpath(set);
        // Only record_dir changes between cases; id and theme are the same each time.
        writeAll(set + QStringLiteral("/store.json"),
                 QByteArray(R"({"id":"s","record_dir":")") + c.recordDir + R"(","theme":"blue"})");
        Store store(set, tmp.path() + QStringLiteral("/index.db"));
        if (c.allowed) {
            ASSERT_NO_THROW(store.init()) << c.recordDir;
            Note note;
            note.assignTitle(QStringLiteral("Inside"));
            store.storeRecord(note);
            // canonicalFilePath resolves links and dots, so the check holds for every accepted
            // spelling. The set's path gets a trailing slash so that a sibling such as set2 would
            // not pass.
            EXPECT_TRUE(QFileInfo(store.recordFilePath(note.type(), note.id()))
                            .canonicalFilePath()
                            .startsWith(QFileInfo(set).canonicalFilePath() + QLatin1Char('/')))
                << c.recordDir;
        } else {
            EXPECT_THROW(store.init(), PathError) << c.recordDir;
            // RecordPaths::recordDirectory must refuse the same names on its own, without a store.
            EXPECT_THROW(RecordPaths::recordDirectory(set, QString::fromUtf8(c.recordDir)), PathError)
                << c.recordDir;
        }
        // tmp/x is where ../x, ./../x and records/../../x would resolve. It must not exist after
        // any case, so a refused init makes no folder there.
        EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/x"))) << c.recordDir;
    }
}

// "%" and "_" in what a person searches for match only themselves.
TEST(UntrustedRecordFiles, LikeWildcardsInSearchTextAreLiteral)
{
    TempStore temp;
    Store &store = temp.store();
    // The titles hold %, _ and a backslash. "50 done" contains "0 d" but not "0%".
    for (const char *title : {"Plain", "100% done", "snake_case", "back\\slash", "50 done"})
        storedTask(store, QString::fromUtf8(title));

    // Sorted so that the order of the search results does not matter.
    const auto titles = [](const std::vector<SearchRecord> &rows) {
        QStringList list;
        for (const SearchRecord &row : rows)
            list.append(row.title);
        list.sort();
        return list;
    };
    struct Case
    {
        const char *text;
        QStringList expected;
    };
    // Unescaped, "0%" would match any title with a 0 followed by anything, so also "50 done";
    // escaped, it matches only "100% done". Likewise a bare "_" would match every title. Empty
    // text matches all five, in QStringList sort order.
    const std::vector<Case> cases = {
        {"%", {QStringLiteral("100% done")}},
        {"_", {QStringLiteral("snake_case")}},
        {"0%", {QStringLiteral("100% done")}},
        {"e_c", {QStringLiteral("snake_case")}},
        {"\\", {QStringLiteral("back\\slash")}},
        {"0 d", {QStringLiteral("50 done")}},
        {"",
         {QStringLiteral("100% done"), QStringLiteral("50 done"), QStringLiteral("Plain"),
          QStringLiteral("back\\slash"), QStringLiteral("snake_case")}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(titles(store.searchRecordsByTitle(text)), c.expected) << c.text;
        // The same texts go through escapeLike by hand into a %...% pattern for the type query,
        // which must agree with searchRecordsByTitle.
        EXPECT_EQ(titles(store.getRecordsByTypeAndTitle(
                      QLatin1Char('%') + Index::escapeLike(text) + QLatin1Char('%'), RecordType::Task)),
                  c.expected)
            << c.text;
    }
}

TEST(UntrustedRecordFiles, RecordSetIdsNameOnlyFilesInTheIndexFolder)
{
    // A valid id becomes the file's base name with .db added.
    EXPECT_EQ(RecordPaths::indexDbPath(QStringLiteral("/p/indexes"), QStringLiteral("a1-b2")),
              QStringLiteral("/p/indexes/a1-b2.db"));
    // Ids that would climb out, hold a separator, be empty or hold a newline are refused rather
    // than cleaned.
    for (const QString &id : {QStringLiteral("../../../victim"), QStringLiteral("a/b"), QString(),
                              QStringLiteral(".."), QStringLiteral("x\ny")})
        EXPECT_THROW(RecordPaths::indexDbPath(QStringLiteral("/p/indexes"), id), PathError)
            << id.toStdString();
}

} // namespace
