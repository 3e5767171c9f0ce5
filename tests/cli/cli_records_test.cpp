/*
 * Tests the tool's record commands end to end. Each run starts the tool as a separate process
 * against the profile made in SetUp, then checks its exit code, standard output and error text
 * against the record files and the index. Listings are compared as Row values of id, type and
 * title. JSON output is compared byte for byte with an expected array dumped at two-space
 * indentation plus a newline. Changes the tool has no command for, such as links or deactivating
 * through the record itself, are made in this process through openStore. Each such Store lives in
 * its own block and is gone before the tool runs again.
 */
#include "cli_fixture.h"

#include "records/ks_record.h"
#include "store/store.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

using namespace clitest;

namespace {

// Three records added through the CLI, one process each, so their creation
// times differ.
class CliRecordsTest : public CliFixture
{
protected:
    // The profile must exist before any record is added. The three records are added in the order
    // note, person, task, so a newest-first listing reads task, person, note.
    void SetUp() override
    {
        createProfile();
        _note = addRecord({QStringLiteral("note"), QStringLiteral("Weekly notes")});
        // A person takes its first and last name as two arguments, and its stored title becomes
        // "Smith, Anna", as person() expects.
        _person = addRecord({QStringLiteral("person"), QStringLiteral("Anna"), QStringLiteral("Smith")});
        _task = addRecord({QStringLiteral("task"), QStringLiteral("Ship the café release")});
    }

    // The current record set opened in this process, on the same files and
    // index database as the CLI.
    std::unique_ptr<Store> openStore()
    {
        // The index database is named after the set id under indexDir(), for example work-id.db
        // for the set "work-id", which is the file the tool itself opens.
        const QString id = currentSetId();
        auto store =
            std::make_unique<Store>(setPath(id), indexDir() + QLatin1Char('/') + id + QStringLiteral(".db"));
        // init() runs before the store is handed out, so callers can go straight to getRecord and
        // storeRecord.
        store->init();
        return store;
    }

    // The record file lies at <set folder>/records/<type>/<id>.dat, for example
    // records/task/<uuid>.dat for the task.
    QString recordFile(const QString &type, const QString &id)
    {
        return setPath(currentSetId()) + QStringLiteral("/records/") + type + QLatin1Char('/') + id +
               QStringLiteral(".dat");
    }

    // Expected listing rows for the three SetUp records; only the person's title differs from what
    // was typed, being last name, comma, first name.
    Row note() const { return {_note, QStringLiteral("note"), QStringLiteral("Weekly notes")}; }
    Row person() const { return {_person, QStringLiteral("person"), QStringLiteral("Smith, Anna")}; }
    Row task() const { return {_task, QStringLiteral("task"), QStringLiteral("Ship the café release")}; }

    QString _note;
    QString _person;
    QString _task;
};

TEST_F(CliRecordsTest, AddPrintsTheIdOfAStoredRecordCreatedNow)
{
    // Matches a lowercase version-4 UUID: the third group starts with 4 and the fourth with one of
    // 8, 9, a or b.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const QString &id : {_note, _person, _task})
        EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();

    // Reads the person's stored JSON from its .dat file, so the check covers what was written and
    // not just what was printed.
    const Json stored =
        Json::parse(recordEntryBytes(recordFile(QStringLiteral("person"), _person)).toStdString());
    EXPECT_EQ(stored["_id"], toStd(_person));
    EXPECT_EQ(stored["firstName"], "Anna");
    EXPECT_EQ(stored["lastName"], "Smith");
    EXPECT_EQ(stored["_title"], "Smith, Anna");
    // The creation date is stored as separate year, month and day members and is compared with the
    // date this test runs on.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(stored["_createYear"], today.year());
    EXPECT_EQ(stored["_createMonth"], today.month());
    EXPECT_EQ(stored["_createDay"], today.day());

    // Log lines go to the profile's log file, never to standard output.
    QFile log(profileDir() + QStringLiteral("/tessary.log"));
    // The log file must exist after the runs in SetUp, and it must hold the store's debug line
    // naming its own path.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("[debug] [Store] Log file path: "));
}

TEST_F(CliRecordsTest, DayListsTodaysRecordsNewestFirst)
{
    // Records added later are listed first, the reverse of the order in SetUp.
    const std::vector<Row> newestFirst = {task(), person(), note()};
    const CliResult today = run({QStringLiteral("day")});
    ASSERT_EQ(today.exitCode, 0) << today;
    EXPECT_EQ(rowsOf(today), newestFirst);

    // Giving today's date in ISO form (yyyy-MM-dd) must give exactly the same output as giving no
    // date.
    const CliResult byDate = run({QStringLiteral("day"), QDate::currentDate().toString(Qt::ISODate)});
    ASSERT_EQ(byDate.exitCode, 0) << byDate;
    EXPECT_EQ(byDate.out, today.out);

    const CliResult json = run({QStringLiteral("day"), QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json;
    Json expected = Json::array();
    for (const Row &row : newestFirst)
        expected.push_back({{"id", toStd(row.id)}, {"type", toStd(row.type)}, {"title", toStd(row.title)}});
    // The JSON listing must match byte for byte, so both indentation and the trailing newline
    // count.
    EXPECT_EQ(json.out, QByteArray::fromStdString(expected.dump(2)) + '\n');

    // A day with no records prints nothing in text form. In JSON form it prints an empty array
    // instead, as emptyJson shows, even with --json placed before the command.
    const CliResult otherDay = run({QStringLiteral("day"), QStringLiteral("2001-01-01")});
    ASSERT_EQ(otherDay.exitCode, 0) << otherDay;
    EXPECT_TRUE(otherDay.out.isEmpty()) << otherDay;

    const CliResult emptyJson =
        run({QStringLiteral("--json"), QStringLiteral("day"), QStringLiteral("2001-01-01")});
    EXPECT_EQ(emptyJson.out, QByteArray("[]\n"));
}

TEST_F(CliRecordsTest, TypeAndSearchAnswerFromTheIndex)
{
    // A second task is added after SetUp, so it is the newest record of its type.
    const QString second = addRecord({QStringLiteral("task"), QStringLiteral("Archive café photos")});
    const Row secondTask{second, QStringLiteral("task"), QStringLiteral("Archive café photos")};

    const CliResult tasks = run({QStringLiteral("type"), QStringLiteral("task")});
    ASSERT_EQ(tasks.exitCode, 0) << tasks;
    // A type listing runs oldest first, the opposite of day.
    EXPECT_EQ(rowsOf(tasks), (std::vector<Row>{task(), secondTask})) << "oldest first";

    // A known type with no records is not an error: the exit code is 0 and the output is empty.
    const CliResult orgs = run({QStringLiteral("type"), QStringLiteral("org")});
    ASSERT_EQ(orgs.exitCode, 0) << orgs;
    EXPECT_TRUE(orgs.out.isEmpty()) << orgs;

    const CliResult found = run({QStringLiteral("search"), QStringLiteral("café")});
    ASSERT_EQ(found.exitCode, 0) << found;
    // The search matches the non-ASCII text "café" in both tasks, and "Archive…" sorts before
    // "Ship…" by title.
    EXPECT_EQ(rowsOf(found), (std::vector<Row>{secondTask, task()})) << "ordered by title";

    // A search text that starts with a dash is taken literally after "--".
    const CliResult dash = run({QStringLiteral("search"), QStringLiteral("--"), QStringLiteral("-nothing-")});
    EXPECT_EQ(dash.exitCode, 0) << dash;
    EXPECT_TRUE(dash.out.isEmpty()) << dash;
}

TEST_F(CliRecordsTest, TitlesWithLineBreaksKeepListingLinesWhole)
{
    // The title holds a newline and a tab; text listings replace each with a space so that every
    // row stays on one line.
    const QString title = QStringLiteral("Line one\nline\ttwo");
    const QString id = addRecord({QStringLiteral("note"), title});

    const CliResult text = run({QStringLiteral("type"), QStringLiteral("note")});
    ASSERT_EQ(text.exitCode, 0) << text;
    EXPECT_EQ(rowsOf(text),
              (std::vector<Row>{note(), {id, QStringLiteral("note"), QStringLiteral("Line one line two")}}));

    // JSON needs no such care: the title comes out as stored.
    const CliResult json = run({QStringLiteral("--json"), QStringLiteral("search"), QStringLiteral("Line")});
    ASSERT_EQ(json.exitCode, 0) << json;
    const Json list = Json::parse(json.out.toStdString());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["title"], toStd(title));
}

TEST_F(CliRecordsTest, ShowPrintsTheStoredJsonByteForByte)
{
    // show prints the stored JSON unchanged, plus one newline.
    const CliResult shown = run({QStringLiteral("show"), _task});
    ASSERT_EQ(shown.exitCode, 0) << shown;
    const QByteArray stored = recordEntryBytes(recordFile(QStringLiteral("task"), _task));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(shown.out, stored + '\n');

    // An unknown id is a run failure (exit 1, message on standard error), not a usage error (exit
    // 2), and nothing goes to standard output.
    const CliResult unknown = run({QStringLiteral("show"), QStringLiteral("no-such-id")});
    EXPECT_EQ(unknown.exitCode, 1) << unknown;
    EXPECT_TRUE(unknown.err.startsWith("tessary-cli: No record with the id no-such-id")) << unknown;
    EXPECT_TRUE(unknown.out.isEmpty()) << unknown;
}

TEST_F(CliRecordsTest, ARecordWhoseFileAnotherProgramRemovedLeavesTheIndexAndIsNotRecreated)
{
    // The file is deleted behind the tool's back while its index entry remains.
    const QString path = recordFile(QStringLiteral("note"), _note);
    ASSERT_TRUE(QFile::remove(path));
    const CliResult shown = run({QStringLiteral("show"), _note});
    EXPECT_EQ(shown.exitCode, 1) << shown;
    EXPECT_TRUE(shown.err.contains("No record with the id")) << shown;
    // A failed show must not write the record back, not even as an empty file.
    EXPECT_FALSE(QFileInfo::exists(path));
    // The type listing leaves out the record whose file is gone, though its index entry is still
    // there.
    const CliResult type = run({QStringLiteral("type"), QStringLiteral("note")});
    EXPECT_EQ(type.exitCode, 0) << type;
    EXPECT_FALSE(type.out.contains(_note.toUtf8())) << type;
}

TEST_F(CliRecordsTest, LinksAreFoundInBothDirections)
{
    {
        // The store is opened in an inner block so that it is closed before the tool runs against
        // the same files.
        std::unique_ptr<Store> store = openStore();
        std::shared_ptr<KSRecord> task = store->getRecord(_task);
        ASSERT_TRUE(task);
        // The link carries a copy of the person's id, type and title, plus the Owner tag; only the
        // task stores it.
        auto link = std::make_shared<KSRecordLink>();
        link->setRecordId(_person);
        link->setRecordType(QStringLiteral("person"));
        link->setRecordTitle(QStringLiteral("Smith, Anna"));
        link->addTag(LinkTag::Owner);
        task->setSuppressUpdates(true);
        task->addLink(link);
        store->storeRecord(*task);
    }

    // Links are read forward from the task here and backward from the person below, though only
    // the task's record holds the link.
    const CliResult fromTask = run({QStringLiteral("links"), _task});
    ASSERT_EQ(fromTask.exitCode, 0) << fromTask;
    EXPECT_EQ(rowsOf(fromTask), std::vector<Row>{person()});

    const CliResult toPerson = run({QStringLiteral("--json"), QStringLiteral("links"), _person});
    ASSERT_EQ(toPerson.exitCode, 0) << toPerson;
    const Json expected =
        Json::array({Json{{"id", toStd(_task)}, {"type", "task"}, {"title", "Ship the café release"}}});
    EXPECT_EQ(toPerson.out, QByteArray::fromStdString(expected.dump(2)) + '\n');

    // A record without links is not an error, while an unknown id exits 1.
    const CliResult none = run({QStringLiteral("links"), _note});
    ASSERT_EQ(none.exitCode, 0) << none;
    EXPECT_TRUE(none.out.isEmpty()) << none;

    const CliResult unknown = run({QStringLiteral("links"), QStringLiteral("no-such-id")});
    EXPECT_EQ(unknown.exitCode, 1) << unknown;
    EXPECT_TRUE(unknown.err.contains("No record with the id no-such-id")) << unknown;
}

TEST_F(CliRecordsTest, InactiveRecordsAreFoundOnlyWithInactive)
{
    {
        std::unique_ptr<Store> store = openStore();
        std::shared_ptr<KSRecord> note = store->getRecord(_note);
        ASSERT_TRUE(note);
        // Deactivation is stored through the record itself, not through the tool's deactivate
        // command.
        note->assignActive(false);
        store->storeRecord(*note);
    }
    // A plain search hides inactive records, so the only note matching "Weekly" is not listed.
    const CliResult active = run({QStringLiteral("search"), QStringLiteral("Weekly")});
    ASSERT_EQ(active.exitCode, 0) << active;
    EXPECT_TRUE(active.out.isEmpty()) << active;

    // With --inactive the search lists only inactive records, and the option may stand before or
    // after the search text.
    const CliResult inactive =
        run({QStringLiteral("search"), QStringLiteral("--inactive"), QStringLiteral("Weekly")});
    ASSERT_EQ(inactive.exitCode, 0) << inactive;
    EXPECT_EQ(rowsOf(inactive), std::vector<Row>{note()});

    // Both café tasks are still active, so an inactive-only search finds neither.
    const CliResult inactiveTasks =
        run({QStringLiteral("search"), QStringLiteral("café"), QStringLiteral("--inactive")});
    ASSERT_EQ(inactiveTasks.exitCode, 0) << inactiveTasks;
    EXPECT_TRUE(inactiveTasks.out.isEmpty()) << inactiveTasks;

    // The day listing also leaves the inactive note out.
    const CliResult today = run({QStringLiteral("day")});
    EXPECT_EQ(rowsOf(today), (std::vector<Row>{task(), person()}));
}

// An edit rewrites the record as it was read, with only the changed field
// and the time of the change new, and the index follows at once.
TEST_F(CliRecordsTest, EditsChangeOnlyTheirFieldAndReachTheIndex)
{
    // One edit: the tool's arguments, the stored JSON member it should change, and the value that
    // member should then hold.
    struct Case
    {
        const char *name;
        QStringList args;
        const char *key;
        Json value;
    };
    // The cases run in order on the same task, so each starts from the record the previous one
    // left. deactivate stores _active as the number 0.
    const std::vector<Case> cases = {
        {"title",
         {QStringLiteral("title"), _task, QStringLiteral("Ship the tea release")},
         "_title",
         "Ship the tea release"},
        // The record's own setter gives an empty title its placeholder.
        {"empty title", {QStringLiteral("title"), _task, QString()}, "_title", "Untitled"},
        {"deactivate", {QStringLiteral("deactivate"), _task}, "_active", 0},
    };
    const QString path = recordFile(QStringLiteral("task"), _task);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The record is read again before each edit, so each comparison covers that one edit only.
        const Json before = Json::parse(recordEntryBytes(path).toStdString());
        const CliResult edited = run(c.args);
        // A successful edit prints nothing on either stream.
        ASSERT_EQ(edited.exitCode, 0) << edited;
        EXPECT_TRUE(edited.out.isEmpty()) << edited;
        EXPECT_TRUE(edited.err.isEmpty()) << edited;

        const Json after = Json::parse(recordEntryBytes(path).toStdString());
        EXPECT_EQ(after[c.key], c.value);
        // Greater than or equal, because two edits can fall within the same timestamp unit.
        EXPECT_GE(after["_lastUpdateDate"].get<qint64>(), before["_lastUpdateDate"].get<qint64>());
        // The expected record is the one read before the edit, with the edited member and the new
        // update time put in place.
        Json expected = before;
        expected[c.key] = c.value;
        expected["_lastUpdateDate"] = after["_lastUpdateDate"];
        // Same keys, same order, same values otherwise.
        EXPECT_EQ(after.dump(), expected.dump());
    }

    // The last edit left the task inactive under its placeholder title.
    const Row untitled{_task, QStringLiteral("task"), QStringLiteral("Untitled")};
    const CliResult inactive =
        run({QStringLiteral("search"), QStringLiteral("--inactive"), QStringLiteral("Untitled")});
    ASSERT_EQ(inactive.exitCode, 0) << inactive;
    EXPECT_EQ(rowsOf(inactive), std::vector<Row>{untitled});
    // The task is now inactive and titled "Untitled". A plain search, the type listing and a
    // search for its old title must all come up empty.
    for (const QStringList &listing :
         {QStringList{QStringLiteral("search"), QStringLiteral("Untitled")},
          QStringList{QStringLiteral("type"), QStringLiteral("task")},
          QStringList{QStringLiteral("search"), QStringLiteral("release"), QStringLiteral("--inactive")}}) {
        const CliResult result = run(listing);
        ASSERT_EQ(result.exitCode, 0) << result;
        EXPECT_TRUE(result.out.isEmpty()) << result;
    }
    // The day listing drops the inactive task and keeps the other two, newest first.
    const CliResult today = run({QStringLiteral("day")});
    EXPECT_EQ(rowsOf(today), (std::vector<Row>{person(), note()}));
}

TEST_F(CliRecordsTest, EditsOfRecordsThatCannotBeEditedFailAndChangeNothing)
{
    // A person's title is its names; a record whose file another program
    // removed is no longer there to edit, and its file must not come back
    // empty.
    const QString noteFile = recordFile(QStringLiteral("note"), _note);
    // The note's file is removed first, so two of the cases edit a record that is only in the
    // index.
    ASSERT_TRUE(QFile::remove(noteFile));
    struct Case
    {
        QStringList args;
        const char *message;
    };
    // Each case gives an invalid command and part of its error message: unknown ids, a person's
    // title, and the record whose file is gone.
    const std::vector<Case> cases = {
        {{QStringLiteral("title"), QStringLiteral("no-such-id"), QStringLiteral("x")},
         "No record with the id no-such-id"},
        {{QStringLiteral("deactivate"), QStringLiteral("no-such-id")}, "No record with the id no-such-id"},
        {{QStringLiteral("title"), _person, QStringLiteral("Dr Smith")}, "is a person"},
        {{QStringLiteral("title"), _note, QStringLiteral("x")}, "No record with the id"},
        {{QStringLiteral("deactivate"), _note}, "No record with the id"},
    };
    // Every file of the set is captured before the cases run and compared after them, so no
    // failing edit may write anything.
    const QMap<QString, QByteArray> before = snapshot(setPath(currentSetId()));
    for (const Case &c : cases) {
        const CliResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.out.isEmpty()) << result;
        EXPECT_TRUE(result.err.startsWith("tessary-cli: ")) << result;
        EXPECT_TRUE(result.err.contains(c.message)) << result;
    }
    EXPECT_EQ(snapshot(setPath(currentSetId())), before);
    EXPECT_FALSE(QFileInfo::exists(noteFile));
    // The person whose title edit was refused is still listed with its original title.
    const CliResult people = run({QStringLiteral("type"), QStringLiteral("person")});
    EXPECT_EQ(rowsOf(people), std::vector<Row>{person()});
}

} // namespace
