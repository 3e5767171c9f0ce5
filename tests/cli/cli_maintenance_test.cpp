/*
 * Tests the CLI's maintenance commands: rebuild-index, check, and the automatic filling of an
 * empty or missing index. Each test starts with a fresh profile and one note created through the
 * CLI. The test then plants files in the set's records folder (garbage bytes, hand-written records
 * in the container layout, links, sparse or conflict files) or damages the index database beside
 * it. Results are checked through the CLI's listings and messages, through a direct read-only
 * SQLite query, and through snapshots of the temporary directory that prove a command wrote
 * nothing.
 */
#include "cli_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace clitest;

namespace {

const QString handId = QStringLiteral("0f2c9a56-1b7e-4d2a-9c3b-5e8f7a6d4c21");

// A task written by hand, created on 5 April 2023 (local), linked to target.
QByteArray handWrittenTask(const QString &target)
{
    // Built in local time, so the record lands on 2023-04-05 in the `day` listing whatever the
    // machine's time zone.
    const qint64 created = QDateTime(QDate(2023, 4, 5), QTime(9, 30)).toMSecsSinceEpoch();
    // The link points at the CLI's own note, so `links` can be checked in both directions after a
    // rebuild.
    Json link = {{"_id", "7d1e0c4b-2a9f-4e3d-8b6c-1f0a9e8d7c6b"},
                 {"_recordId", toStd(target)},
                 {"_title", "Weekly notes"},
                 {"_type", "note"},
                 {"_description", ""},
                 {"_tags", Json::array({"Link"})},
                 {"_createDate", created}};
    Json task = {{"_id", toStd(handId)},
                 {"_title", "Hand-written minutes ünïcode"},
                 {"_type", "task"},
                 {"_path", ""},
                 {"_createDate", created},
                 {"_lastUpdateDate", created},
                 {"_createYear", 2023},
                 {"_createMonth", 4},
                 {"_createDay", 5},
                 {"_active", 1},
                 {"_links", Json::array({link})},
                 {"completed", false},
                 {"dueDate", nullptr},
                 {"notes", ""},
                 {"priority", 2},
                 {"completedDate", nullptr}};
    // The dump with an indent of 2 is what recordEntryBytes must return unchanged after a rebuild.
    return QByteArray::fromStdString(task.dump(2));
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Creates the type folder first, since some tests write into folders such as "widget" that the
    // CLI never made.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Truncate matters when overwriting a longer existing file, such as the index database.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Bytes no record file starts with: not even valid UTF-8.
const QByteArray garbage = QByteArray::fromHex("ff00fe8061626364c3") + QByteArray(40, '\x9f');

class CliMaintenanceTest : public CliFixture
{
protected:
    void SetUp() override
    {
        createProfile();
        _setId = currentSetId();
        _records = setPath(_setId) + QStringLiteral("/records");
        // Every test starts with this one note written by the CLI; its id is the file name under
        // records/note.
        _note = addRecord({QStringLiteral("note"), QStringLiteral("Weekly notes")});
    }

    // The index lives outside the set, under the profile's indexes folder, named after the set id.
    QString dbPath() const { return indexDir() + QLatin1Char('/') + _setId + QStringLiteral(".db"); }

    QString _setId;
    QString _records;
    QString _note;
};

TEST_F(CliMaintenanceTest, RebuildIndexSkipsCorruptFilesAndIndexesHandWrittenOnes)
{
    // The garbage sits in a type folder with a .dat name, so the rebuild counts it as a record
    // file and must skip it.
    writeBytes(_records + QStringLiteral("/note/garbage.dat"), garbage);
    writeRecordFile(_records + QStringLiteral("/task/") + handId + QStringLiteral(".dat"),
                    handWrittenTask(_note));
    // A damaged index is what a rebuild is for: it must not be opened first.
    writeBytes(dbPath(), garbage);

    // Three record files: the CLI's note, the hand-written task and the garbage. Only two of them
    // yield records.
    const CliResult rebuilt = run({QStringLiteral("rebuild-index")});
    ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt;
    EXPECT_EQ(rebuilt.out, QByteArray("Indexed 2 records from 3 files; skipped 1\n"));
    const QStringList errLines = QString::fromUtf8(rebuilt.err).split(QLatin1Char('\n'));
    const auto skipped = std::count_if(errLines.begin(), errLines.end(), [](const QString &line) {
        // "note/garbage.dat\t" is 17 characters, so a longer line carries a reason after the tab.
        return line.startsWith(QStringLiteral("note/garbage.dat\t")) && line.size() > 17;
    });
    EXPECT_EQ(skipped, 1) << rebuilt;

    const Row hand{handId, QStringLiteral("task"), QStringLiteral("Hand-written minutes ünïcode")};
    // The hand-written task is found by the date derived from its createDate, by its title and by
    // its link, so all of its index rows were built.
    const CliResult day = run({QStringLiteral("day"), QStringLiteral("2023-04-05")});
    ASSERT_EQ(day.exitCode, 0) << day;
    EXPECT_EQ(rowsOf(day), std::vector<Row>{hand});

    const CliResult found = run({QStringLiteral("search"), QStringLiteral("minutes")});
    EXPECT_EQ(rowsOf(found), std::vector<Row>{hand});

    const CliResult fromHand = run({QStringLiteral("links"), handId});
    EXPECT_EQ(rowsOf(fromHand),
              (std::vector<Row>{{_note, QStringLiteral("note"), QStringLiteral("Weekly notes")}}));
    const CliResult toNote = run({QStringLiteral("links"), _note});
    EXPECT_EQ(rowsOf(toNote), std::vector<Row>{hand});

    // The record the CLI wrote survived the rebuild too.
    const CliResult today = run({QStringLiteral("day")});
    EXPECT_EQ(rowsOf(today),
              (std::vector<Row>{{_note, QStringLiteral("note"), QStringLiteral("Weekly notes")}}));

    // The rebuild reads record files; it never rewrites them.
    EXPECT_EQ(recordEntryBytes(_records + QStringLiteral("/task/") + handId + QStringLiteral(".dat")),
              handWrittenTask(_note));
}

TEST_F(CliMaintenanceTest, RebuildIndexDropsRowsOfRecordsThatAreGone)
{
    // The task's file is deleted behind the index's back, leaving an index row with no file.
    const QString task = addRecord({QStringLiteral("task"), QStringLiteral("Short-lived")});
    ASSERT_TRUE(QFile::remove(_records + QStringLiteral("/task/") + task + QStringLiteral(".dat")));
    const CliResult rebuilt = run({QStringLiteral("rebuild-index")});
    ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt;
    // Only the note's file remains, so one record from one file, and the task's row is gone.
    EXPECT_EQ(rebuilt.out, QByteArray("Indexed 1 records from 1 files; skipped 0\n"));
    const CliResult found = run({QStringLiteral("search"), QStringLiteral("Short")});
    EXPECT_TRUE(found.out.isEmpty()) << found;
}

// A set whose files mostly cannot be read (a failing disk, a half-copied
// folder) would give an index that hides most records: the old one stays.
TEST_F(CliMaintenanceTest, RebuildThatCannotReadMostFilesKeepsTheOldIndexAndFails)
{
    // Four unreadable files plus the hand-written task and the note make six record files, of
    // which four fail, hence "4 of 6".
    for (int i = 0; i < 4; ++i)
        writeBytes(_records + QStringLiteral("/note/garbage-%1.dat").arg(i), garbage);
    writeRecordFile(_records + QStringLiteral("/task/") + handId + QStringLiteral(".dat"),
                    handWrittenTask(_note));

    const CliResult rebuilt = run({QStringLiteral("rebuild-index")});
    EXPECT_EQ(rebuilt.exitCode, 1) << rebuilt;
    EXPECT_TRUE(rebuilt.err.contains("4 of 6 record files could not be read; the old index stays in force"))
        << rebuilt;

    // Still the index from before: the note, and not the hand-written task
    // (which the next command's catch-up takes in, read on its own).
    {
        // Reads the database directly, because any CLI command would first catch up on new files
        // and hide what the failed rebuild left.
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT _id FROM records ORDER BY _id");
        std::vector<std::string> ids;
        while (q.executeStep())
            ids.push_back(q.getColumn(0).getString());
        EXPECT_EQ(ids, (std::vector<std::string>{_note.toStdString()}));
    }
    const CliResult hand = run({QStringLiteral("search"), QStringLiteral("minutes")});
    EXPECT_EQ(rowsOf(hand), (std::vector<Row>{{handId, QStringLiteral("task"),
                                               QStringLiteral("Hand-written minutes ünïcode")}}));
}

TEST_F(CliMaintenanceTest, CheckOfACleanSetPassesAndWritesNothing)
{
    // A second record file, so check reports "2 record files": the note and this person.
    addRecord({QStringLiteral("person"), QStringLiteral("Anna"), QStringLiteral("Smith")});
    // Without store.json the default record directory applies, and check must
    // not write a new one (opening a Store would).
    ASSERT_TRUE(QFile::remove(setPath(_setId) + QStringLiteral("/store.json")));
    ASSERT_TRUE(QFile::remove(dbPath()));
    // The snapshot leaves out the log file, so any other created or changed file under the
    // temporary directory counts as a write.
    const auto before = snapshot(_tmp.path());

    const CliResult checked = run({QStringLiteral("check")});
    EXPECT_EQ(checked.exitCode, 0) << checked;
    EXPECT_EQ(checked.out, QByteArray("No problems found in 2 record files\n"));

    EXPECT_TRUE(snapshot(_tmp.path()) == before) << "check changed or created a file";
}

TEST_F(CliMaintenanceTest, CheckListsEveryBadOrMisplacedFileWithoutChangingAny)
{
    const QString noteFile = _records + QStringLiteral("/note/") + _note + QStringLiteral(".dat");
    QFile original(noteFile);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray noteBytes = original.readAll();
    original.close();

    writeBytes(_records + QStringLiteral("/note/garbage.dat"), garbage);
    // A header area of blanks holds no "record" entry, and the reason must say so.
    writeBytes(_records + QStringLiteral("/note/empty.dat"), QByteArray(1024, ' '));
    // A valid container around truncated JSON.
    writeRecordFile(_records + QStringLiteral("/note/not-json.dat"), "{\"_id\": ");
    // A type the program does not know, named in the reason.
    writeRecordFile(_records + QStringLiteral("/widget/w1.dat"),
                    R"({"_id":"w1","_title":"x","_type":"widget","_path":""})");
    // A note without its "notes" field.
    writeRecordFile(_records + QStringLiteral("/note/no-notes.dat"),
                    R"({"_id":"no-notes","_title":"x","_type":"note","_path":""})");
    // An id of ".." cannot be a file name.
    writeRecordFile(_records + QStringLiteral("/note/dots.dat"),
                    R"({"_id":"..","_title":"x","_type":"note","_path":"","notes":""})");
    // A valid record under another type's folder, and one under another name.
    writeBytes(_records + QStringLiteral("/task/") + _note + QStringLiteral(".dat"), noteBytes);
    writeBytes(_records + QStringLiteral("/note/renamed.dat"), noteBytes);
    // A valid file in the right place, which must not appear among the problems.
    writeRecordFile(_records + QStringLiteral("/task/") + handId + QStringLiteral(".dat"),
                    handWrittenTask(_note));

    // Taken after all files are planted, so only check's own writes could differ.
    const auto before = snapshot(_tmp.path());
    const CliResult checked = run({QStringLiteral("check")});
    EXPECT_EQ(checked.exitCode, 1) << checked;

    QMap<QString, QString> problems;
    // One problem per line as "relative path TAB reason".
    for (const QString &line : checked.outLines()) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        ASSERT_GT(tab, 0) << line.toStdString();
        // Each file may be reported only once; a second line would otherwise be silently
        // overwritten by insert.
        EXPECT_FALSE(problems.contains(line.left(tab))) << line.toStdString();
        problems.insert(line.left(tab), line.mid(tab + 1));
    }
    // QMap returns its keys in sorted order, so the expected list is sorted ("no-notes" before
    // "not-json" because '-' sorts before 't'), and it holds every planted file but the
    // hand-written task.
    EXPECT_EQ(problems.keys(),
              QStringList({QStringLiteral("note/dots.dat"), QStringLiteral("note/empty.dat"),
                           QStringLiteral("note/garbage.dat"), QStringLiteral("note/no-notes.dat"),
                           QStringLiteral("note/not-json.dat"), QStringLiteral("note/renamed.dat"),
                           QStringLiteral("task/") + _note + QStringLiteral(".dat"),
                           QStringLiteral("widget/w1.dat")}))
        << checked;
    EXPECT_TRUE(problems.value(QStringLiteral("note/empty.dat")).contains(QStringLiteral("\"record\"")));
    EXPECT_TRUE(problems.value(QStringLiteral("note/not-json.dat")).contains(QStringLiteral("JSON")));
    EXPECT_TRUE(problems.value(QStringLiteral("widget/w1.dat")).contains(QStringLiteral("widget")));
    EXPECT_TRUE(problems.value(QStringLiteral("note/no-notes.dat")).contains(QStringLiteral("notes")));
    const QString belongs = QStringLiteral("belongs at note/") + _note + QStringLiteral(".dat");
    EXPECT_TRUE(problems.value(QStringLiteral("note/renamed.dat")).contains(belongs));
    EXPECT_TRUE(problems.value(QStringLiteral("task/") + _note + QStringLiteral(".dat")).contains(belongs));
    // Ten record files: the original note, the six bad ones under note and widget, the copy under
    // task, the renamed copy, and the hand-written task. Eight of them have problems.
    EXPECT_TRUE(checked.err.startsWith("tessary-cli: 8 problems in 10 record files")) << checked;

    const auto after = snapshot(_tmp.path());
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_TRUE(after == before) << "check changed a file";
}

} // namespace

namespace {

// The index is only a cache: a damaged one stops a command with the file's
// name and the command that makes it anew, and stays as it was until then.
TEST_F(CliMaintenanceTest, ADamagedIndexIsNamedWithTheCommandThatRebuildsIt)
{
    // The WAL and shared-memory files are removed, so SQLite sees only the overwritten main file,
    // which does not start with SQLite's header.
    QFile::remove(dbPath() + QStringLiteral("-wal"));
    QFile::remove(dbPath() + QStringLiteral("-shm"));
    writeBytes(dbPath(), QByteArray(8192, 'x'));

    // Runs once with the implicit current set and once with --set Default; the suggested command
    // must follow the same form.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named);
        QStringList args = {QStringLiteral("search"), QStringLiteral("Weekly")};
        if (named)
            args = QStringList{QStringLiteral("--set"), QStringLiteral("Default")} + args;
        const CliResult failed = run(args);
        EXPECT_EQ(failed.exitCode, 1) << failed;
        EXPECT_TRUE(failed.err.contains(
            (QStringLiteral("The index database ") + dbPath() + QStringLiteral(" is damaged")).toUtf8()))
            << failed;
        // With --set, the suggestion names the set by its id rather than by the name given on the
        // command line.
        const QByteArray suggestion = named ? (QStringLiteral("'tessary-cli --profile test --set ") + _setId +
                                               QStringLiteral(" rebuild-index'"))
                                                  .toUtf8()
                                            : QByteArray("'tessary-cli --profile test rebuild-index'");
        EXPECT_TRUE(failed.err.contains(suggestion)) << failed;
        // The failed command must leave the damaged file byte for byte as it was.
        QFile db(dbPath());
        ASSERT_TRUE(db.open(QIODevice::ReadOnly));
        EXPECT_EQ(db.readAll(), QByteArray(8192, 'x'));
    }

    // Only rebuild-index replaces the damaged file; afterwards the same search answers normally.
    ASSERT_EQ(run({QStringLiteral("rebuild-index")}).exitCode, 0);
    const CliResult found = run({QStringLiteral("search"), QStringLiteral("Weekly")});
    EXPECT_EQ(rowsOf(found),
              (std::vector<Row>{{_note, QStringLiteral("note"), QStringLiteral("Weekly notes")}}));
}

// An index file that is empty, or gone, is a new index: it is filled from
// the record files before the command answers, and says so on stderr.
TEST_F(CliMaintenanceTest, AnEmptyOrMissingIndexIsFilledBeforeTheCommandAnswers)
{
    writeRecordFile(_records + QStringLiteral("/task/") + handId + QStringLiteral(".dat"),
                    handWrittenTask(_note));
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        // The database and its journal files are removed each time, so the second pass starts from
        // a missing index, not from the one the first pass filled.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(dbPath() + QLatin1String(suffix));
        if (empty)
            writeBytes(dbPath(), QByteArray());

        const CliResult listed = run({QStringLiteral("day"), QStringLiteral("2023-04-05")});
        EXPECT_EQ(listed.exitCode, 0) << listed;
        EXPECT_EQ(rowsOf(listed), (std::vector<Row>{{handId, QStringLiteral("task"),
                                                     QStringLiteral("Hand-written minutes ünïcode")}}));
        // The note and the hand-written task, two files, both readable. The message goes to
        // stderr, so stdout stays a clean listing.
        EXPECT_TRUE(listed.err.contains("Indexed 2 records from 2 files; skipped 0")) << listed;

        // Filled once: the next run answers from the index without a word.
        const CliResult again = run({QStringLiteral("search"), QStringLiteral("Weekly")});
        EXPECT_EQ(again.exitCode, 0) << again;
        // An empty stderr proves the index was not filled a second time.
        EXPECT_TRUE(again.err.isEmpty()) << again;
        EXPECT_EQ(rowsOf(again),
                  (std::vector<Row>{{_note, QStringLiteral("note"), QStringLiteral("Weekly notes")}}));
    }
}

// A record file that is a link is read, but the program never writes
// through a link, so the record could not be saved: check names it.
TEST_F(CliMaintenanceTest, CheckNamesRecordFilesThatAreLinks)
{
    const QString outside = _tmp.path() + QStringLiteral("/outside.dat");
    const QString inPlace = _records + QStringLiteral("/note/") + _note + QStringLiteral(".dat");
    // The note's file is moved out of the records folder and a link to it is put in its place.
    ASSERT_TRUE(QFile::rename(inPlace, outside));
    ASSERT_TRUE(QFile::link(outside, inPlace));

    const CliResult checked = run({QStringLiteral("check")});
    EXPECT_EQ(checked.exitCode, 1) << checked;
    ASSERT_EQ(checked.outLines().size(), 1) << checked;
    const QString line = checked.outLines().first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("note/") + _note + QStringLiteral(".dat\t")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("symbolic link"))) << line.toStdString();
    // The reason names the link's target as well as calling it a symbolic link.
    EXPECT_TRUE(line.contains(outside)) << line.toStdString();
}

// A "record" entry past the readers' limit is refused by the header alone:
// check and the listings name the file instead of reading gigabytes. The
// file is sparse, so the test writes a few kilobytes.
TEST_F(CliMaintenanceTest, ARecordEntryPastTheLimitIsNamedNotRead)
{
    const QString file = _records + QStringLiteral("/note/") + _note + QStringLiteral(".dat");
    // The separator written below is 23 bytes, and the entry length counts it plus 64 MiB plus one
    // byte.
    const qint64 length = 23 + 64LL * 1024 * 1024 + 1;
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray header = "record:1024:" + QByteArray::number(length) + "\n";
        header += QByteArray(1024 - header.size(), ' ');
        out.write(header + "\n<!*****************!>\n");
        // Resizing extends the file with zeros up to the header's 1024 bytes plus the declared
        // length, without writing them.
        ASSERT_TRUE(out.resize(1024 + length));
    }

    const CliResult checked = run({QStringLiteral("check")});
    EXPECT_EQ(checked.exitCode, 1) << checked;
    ASSERT_EQ(checked.outLines().size(), 1) << checked;
    // The single problem is this file; it is refused as too large.
    EXPECT_TRUE(checked.outLines().first().contains(QStringLiteral("too large"))) << checked;

    const CliResult listed = run({QStringLiteral("day")});
    EXPECT_EQ(listed.exitCode, 1) << listed;
    // The listing fails with the file's path from the set folder, records/ included.
    EXPECT_TRUE(
        listed.err.contains((QStringLiteral("records/note/") + _note + QStringLiteral(".dat")).toUtf8()))
        << listed;
    EXPECT_TRUE(listed.err.contains("too large")) << listed;
}

} // namespace

TEST_F(CliMaintenanceTest, ASyncToolsConflictFileIsReportedByCheckAndNeverIndexed)
{
    // Another computer's version of the note, left beside it by a sync tool.
    const QString noteFile = _records + QStringLiteral("/note/") + _note + QStringLiteral(".dat");
    QFile original(noteFile);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray theirs = original.readAll();
    original.close();
    // A changed title, so a search would show if the conflict copy had been indexed.
    theirs.replace("Weekly notes", "Their weekly notes");
    const QString conflict =
        QStringLiteral("note/") + _note + QStringLiteral(".sync-conflict-20261217-101500-ABCDEFG.dat");
    writeBytes(_records + QLatin1Char('/') + conflict, theirs);

    const CliResult checked = run({QStringLiteral("check")});
    EXPECT_EQ(checked.exitCode, 1) << checked;
    ASSERT_EQ(checked.outLines().size(), 1) << checked;
    const QString line = checked.outLines().front();
    // The conflict file is reported under its own name, with the note file it sits beside.
    EXPECT_TRUE(line.startsWith(conflict + QLatin1Char('\t'))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("conflict"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("note/") + _note + QStringLiteral(".dat")))
        << line.toStdString();

    // Covers both ways into the index, the catch-up before a search and a full rebuild. After
    // each, the search finds only the original note.
    for (const char *command : {"search", "rebuild-index"}) {
        // Compares against std::string, because comparing two char pointers would compare
        // addresses.
        const CliResult ran = command == std::string("search")
                                  ? run({QStringLiteral("search"), QStringLiteral("weekly")})
                                  : run({QStringLiteral("rebuild-index")});
        EXPECT_EQ(ran.exitCode, 0) << ran;
        const CliResult found = run({QStringLiteral("search"), QStringLiteral("weekly")});
        EXPECT_EQ(rowsOf(found),
                  (std::vector<Row>{{_note, QStringLiteral("note"), QStringLiteral("Weekly notes")}}))
            << command;
    }
}
