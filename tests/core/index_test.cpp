/*
 * Tests the Index store against real SQLite files in a temporary directory. Helper functions build
 * IndexRecord objects with a type, a title, a creation time and the matching calendar day, and
 * they attach tagged links to them. The IndexTest fixture opens an Index on a fresh file in SetUp
 * and gives each test a second connection that reads the stored rows directly. The tests drive
 * inserts, deletes, batches, bulk loads, reopening, file removal and content replacement, and they
 * compare both query answers and the raw schema or row counts. IndexQueryTest builds one fixed set
 * of named records and links before each test, and a table of cases checks every query against the
 * expected names.
 */
#include "records/index_record.h"
#include "store/index.h"
#include "test_support.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

// Builds an unsaved record whose path is "<type>/<id>.dat". Its create date is the given local day
// and time in milliseconds since the epoch, and its year, month and day columns come from the same
// QDate. Records made with active false are the ones that the active-only queries below leave out.
std::shared_ptr<IndexRecord> makeRecord(const QString &type, const QString &title, QDate day, QTime time,
                                        bool active = true)
{
    auto record = std::make_shared<IndexRecord>();
    record->assignType(type);
    record->assignTitle(title);
    record->assignPath(type + QStringLiteral("/") + record->id() + QStringLiteral(".dat"));
    // QDateTime(day, time) is local time, so the millisecond value depends on the machine's zone.
    // The day columns are set from the QDate itself, so a record made for 23:59:59 on 28 February
    // still counts as 28 February.
    const qint64 created = QDateTime(day, time).toMSecsSinceEpoch();
    record->assignCreateDate(created);
    record->assignCreateDay(day.year(), day.month(), day.day());
    // The 1234 ms offset makes the last update date differ from the create date, so
    // GetRecordReturnsEveryStoredField can tell the two columns apart after a round trip.
    record->assignLastUpdateDate(created + 1234);
    record->assignActive(active);
    return record;
}

// The link names its target only by id and type, and it carries the tags in the order given.
// StoringTwiceKeepsOneLinkRowAndItsTagRows reads the link's own id and create date back from the
// stored row.
KSRecordLinkPtr makeLink(const KSRecord &target, const QStringList &tags)
{
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(target.id());
    link->setRecordType(target.type());
    for (const QString &tag : tags)
        link->addTag(tag);
    return link;
}

void addLink(KSRecord &source, const KSRecord &target, const QStringList &tags)
{
    // The record's list is copied, extended and assigned back whole through assignLinks. Calling
    // this twice with the same target leaves two links in the record, and the index tests then
    // check that only the later one is stored.
    auto links = source.links();
    links.push_back(makeLink(target, tags));
    source.assignLinks(std::move(links));
}

// A scratch database with an open index, plus a second connection for looking
// at the stored rows directly.
class IndexTest : public ::testing::Test
{
protected:
    // An ASSERT in SetUp stops the test before it runs if the temporary directory could not be
    // made. init on the new path creates the schema that NewDatabaseHasTheSchema inspects.
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("index.db"));
        _index.init(_path);
    }

    SQLite::Database raw(int flags = SQLite::OPEN_READONLY) const
    {
        return SQLite::Database(_path.toStdString(), flags);
    }

    // Opens a new connection for each call and returns the integer in the first column of the
    // first row. Because of this it sees only committed data, which
    // BatchesCommitRollBackAndDoNotNest relies on. A default QString is null and binds nothing; an
    // empty but non-null string would still be bound to the first parameter.
    int count(const std::string &sql, const QString &param = {}) const
    {
        SQLite::Database db = raw();
        SQLite::Statement q(db, sql);
        if (!param.isNull())
            q.bind(1, param.toStdString());
        q.executeStep();
        return q.getColumn(0).getInt();
    }

    int linkRows(const QString &sourceId) const
    {
        return count("SELECT count(*) FROM links WHERE _sourceId = ?", sourceId);
    }

    // Members are destroyed in reverse order of declaration, so _index is destroyed before _dir,
    // and the temporary directory is removed only after the index has gone.
    QTemporaryDir _dir;
    QString _path;
    Index _index;
};

// Collects the first column of every row as a string, in the order the query returns them.
std::vector<std::string> column(SQLite::Database &db, const std::string &sql)
{
    std::vector<std::string> result;
    SQLite::Statement q(db, sql);
    while (q.executeStep())
        result.push_back(q.getColumn(0).getString());
    return result;
}

// First compares the objects of a new file with the expected list of tables, view, indexes, keys
// and user version, and takes a snapshot. It then inserts a row, closes, reopens and checks that
// the schema text is unchanged and that the row survived.
TEST_F(IndexTest, NewDatabaseHasTheSchemaAndReopeningChangesNothing)
{
    std::vector<std::string> schemaBefore;
    {
        SQLite::Database db = raw();
        EXPECT_EQ(
            column(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::string>{"link_tags", "links", "record_conflicts", "record_fields",
                                      "record_files", "record_folders", "record_text", "record_text_body",
                                      "record_text_fts", "record_text_fts_config", "record_text_fts_data",
                                      "record_text_fts_docsize", "record_text_fts_idx", "records"}));
        EXPECT_EQ(column(db, "SELECT name FROM sqlite_master WHERE type = 'view'"),
                  std::vector<std::string>{"record_text_plain"});
        // Indexes that SQLite makes itself for PRIMARY KEY or UNIQUE constraints have a null sql
        // column, so this filter keeps only the indexes created by CREATE INDEX statements.
        EXPECT_EQ(column(db, "SELECT name || ':' || tbl_name FROM sqlite_master "
                             "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
                  (std::vector<std::string>{"idx_links_source_target:links", "idx_links_target:links",
                                            "idx_records_title:records", "idx_records_type:records",
                                            "idx_records_type_date:records",
                                            "idx_records_year_month_day:records"}));
        EXPECT_EQ(column(db, "SELECT group_concat(name, ',') FROM pragma_index_info('idx_links_target')"),
                  (std::vector<std::string>{"_targetId"}));
        EXPECT_EQ(
            column(db, "SELECT group_concat(name, ',') FROM pragma_index_info('idx_records_year_month_day')"),
            (std::vector<std::string>{"_createYear,_createMonth,_createDay"}));
        EXPECT_EQ(
            column(db, "SELECT group_concat(name, ',') FROM pragma_index_info('idx_links_source_target')"),
            (std::vector<std::string>{"_sourceId,_targetId"}));
        // Origin 'c' marks an index made by CREATE INDEX. The only unique one on links is the
        // source-and-target index, which is why a second link from one record to the same target
        // replaces the first; records has no such index.
        EXPECT_EQ(column(db, "SELECT name FROM pragma_index_list('links') WHERE \"unique\" AND origin = 'c'"),
                  (std::vector<std::string>{"idx_links_source_target"}));
        EXPECT_EQ(
            column(db, "SELECT name FROM pragma_index_list('records') WHERE \"unique\" AND origin = 'c'"),
            (std::vector<std::string>{}));
        // link_tags has a composite primary key (_linkId, _tag) in that order, so one link holds
        // each tag at most once.
        EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('link_tags') WHERE pk > 0 ORDER BY pk"),
                  (std::vector<std::string>{"_linkId", "_tag"}));
        EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('records') WHERE pk > 0"),
                  (std::vector<std::string>{"_id"}));
        // Both foreign keys of links point at records._id with ON DELETE CASCADE.
        // LinksToUnknownRecordsAreStoredAndDeletesDoNotCascade expects link rows to unknown
        // records to be accepted and a record's deletion to leave links that point at it.
        EXPECT_EQ(column(db, "SELECT \"table\" || '.' || \"to\" || ' ' || on_delete FROM "
                             "pragma_foreign_key_list('links') ORDER BY \"from\""),
                  (std::vector<std::string>{"records._id CASCADE", "records._id CASCADE"}));
        EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 1);
        // Type, name and full CREATE text are concatenated for each object, so any added, dropped
        // or altered table, index or view changes this snapshot.
        schemaBefore = column(db, "SELECT type || name || ifnull(sql, '') FROM sqlite_master ORDER BY name");
    }

    // The reopen happens on a file that now holds data. This checks that init on an existing
    // version-1 file neither recreates the schema nor loses rows.
    auto record = makeRecord(RecordType::Note, QStringLiteral("Kept"), QDate(2024, 5, 1), QTime(8, 0));
    _index.insertRecord(*record);
    _index.close();
    EXPECT_FALSE(_index.isOpen());
    _index.init(_path);
    EXPECT_TRUE(_index.isOpen());

    SQLite::Database db = raw();
    EXPECT_EQ(column(db, "SELECT type || name || ifnull(sql, '') FROM sqlite_master ORDER BY name"),
              schemaBefore);
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 1);
    ASSERT_NE(_index.getRecord(record->id()), nullptr);
    EXPECT_EQ(_index.getRecord(record->id())->title(), QStringLiteral("Kept"));
}

// A new database opened for a bulk load makes some of its indexes only when
// it is full. Until then queries still answer; afterwards it has the schema of
// any other new index, and a bulk database left unfinished gets the missing
// indexes when it is next opened.
TEST_F(IndexTest, BulkLoadEndsWithTheFullSchema)
{
    // The full CREATE text is included, so an index that is missing or defined differently makes
    // the two schemas unequal.
    const auto schema = [](const QString &path) {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        return column(
            db, "SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY name");
    };
    // The reference is the ordinary new index that SetUp made at _path.
    const std::vector<std::string> expected = schema(_path);

    const QDate day(2024, 5, 1);
    auto person = makeRecord(RecordType::Person, QStringLiteral("Ann"), day, QTime(8, 0));
    auto meeting = makeRecord(RecordType::Meeting, QStringLiteral("Kick-off"), day, QTime(9, 0));
    auto task = makeRecord(RecordType::Task, QStringLiteral("Plan"), day, QTime(10, 0));
    addLink(*meeting, *person, {LinkTag::Attendee});
    addLink(*task, *person, {LinkTag::Owner});
    // A second link to the same target replaces the first, as the unique
    // index of sources and targets makes it on any database.
    addLink(*task, *person, {LinkTag::Manager});
    addLink(*task, *meeting, {LinkTag::MeetingTask});
    // The task again, as a second file with the same id would give it: its
    // links are those of the second file alone.
    auto taskAgain = makeRecord(RecordType::Task, QStringLiteral("Plan"), day, QTime(10, 0));
    // taskAgain shares the task's id but has only its own two links. Storing it after the task
    // must replace all three of the task's links, including the MeetingTask link to the meeting.
    taskAgain->assignId(task->id());
    addLink(*taskAgain, *person, {LinkTag::Owner});
    addLink(*taskAgain, *person, {LinkTag::Manager});

    // The same load runs twice into separate files. Only the first calls finishBulkLoad, so only
    // that file matches the reference schema before it is reopened.
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "left unfinished");
        const QString bulkPath =
            _dir.filePath(finish ? QStringLiteral("bulk.db") : QStringLiteral("open.db"));
        Index bulk;
        bulk.init(bulkPath, IndexTuning::forBulkLoad());
        bulk.beginBatch();
        for (const auto &record : {person, meeting, task})
            bulk.insertRecord(*record);
        // taskAgain is stored after the first three records inside the same batch, so the
        // replacement of the task's links happens inside one transaction.
        bulk.insertRecord(*taskAgain);
        bulk.commitBatch();
        if (finish)
            bulk.finishBulkLoad();
        bulk.close();
        if (finish) {
            EXPECT_EQ(schema(bulkPath), expected);
        } else {
            // An unfinished bulk file must still lack something the reference has; after the
            // default init below, both files must equal the reference.
            EXPECT_NE(schema(bulkPath), expected);
        }

        Index reopened;
        // Reopened without bulk tuning. This is where a file that was left unfinished receives its
        // missing indexes.
        reopened.init(bulkPath);
        EXPECT_EQ(schema(bulkPath), expected);
        const auto ids = [](const std::vector<std::shared_ptr<IndexRecord>> &rows) {
            std::set<QString> result;
            for (const auto &row : rows)
                result.insert(row->id());
            return result;
        };
        EXPECT_EQ(ids(reopened.getRecordsByDate(2024, 5, 1)),
                  (std::set<QString>{person->id(), meeting->id(), task->id()}));
        // Trace: the meeting's Attendee link and taskAgain's Manager link both target the person,
        // so the sources are the meeting and the task. Owner finds nothing, because taskAgain's
        // second link to the person replaced its first one.
        EXPECT_EQ(ids(reopened.getLinksByTargetId(person->id())),
                  (std::set<QString>{meeting->id(), task->id()}));
        EXPECT_EQ(ids(reopened.getLinksByTargetIdAndTags(person->id(), {LinkTag::Owner})),
                  std::set<QString>{});
        EXPECT_EQ(ids(reopened.getLinksByTargetIdAndTags(person->id(), {LinkTag::Manager})),
                  std::set<QString>{task->id()});
        // The task's MeetingTask link was dropped when taskAgain replaced the task's links, so
        // nothing links to the meeting any longer.
        EXPECT_EQ(ids(reopened.getLinksByTargetId(meeting->id())), std::set<QString>{});
        reopened.close();
        SQLite::Database db(bulkPath.toStdString(), SQLite::OPEN_READONLY);
        // Two link rows remain: meeting to person (Attendee) and task to person (Manager). These
        // are counted after the index is closed, on a connection of its own.
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM links").getInt(), 2);
    }
}

// Each case prepares a file that init must refuse. Damaged files must raise DamagedIndexError
// naming the path; the others raise DatabaseError. In every case the Index must stay closed and
// reject later calls with StateError.
TEST_F(IndexTest, OpeningFailuresLeaveTheIndexClosed)
{
    _index.close();
    struct Case
    {
        const char *name;
        std::function<QString(const QString &dir)> prepare;
        // Whether the failure names a damaged file, which a rebuild mends.
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const QString &dir) -> QString {
             const QString path = dir + QStringLiteral("/garbage.db");
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
             return path;
         },
         true},
        {"a database header over garbage",
         [](const QString &dir) -> QString {
             const QString path = dir + QStringLiteral("/torn.db");
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             // The 16 bytes are the standard SQLite header string with its terminating NUL.
             // Another 4080 bytes of filler follow, making 4096 bytes that look like a database to
             // a quick check but are not one.
             f.write(QByteArray("SQLite format 3", 16) + QByteArray(4080, '\x7f'));
             return path;
         },
         true},
        {"tables without a user version",
         [](const QString &dir) -> QString {
             // A real database with a table but no user version. It counts as a refusal, not as
             // damage, so it must not be treated as a file to rebuild.
             const QString path = dir + QStringLiteral("/old.db");
             SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             db.exec("CREATE TABLE records (_id TEXT PRIMARY KEY)");
             return path;
         },
         false},
        {"missing directory",
         [](const QString &dir) -> QString { return dir + QStringLiteral("/no/such/dir/x.db"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Index index;
        const QString path = c.prepare(_dir.path());
        try {
            index.init(path);
            ADD_FAILURE() << "opened";
        } catch (const DamagedIndexError &e) {
            EXPECT_TRUE(c.damaged) << e.what();
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        } catch (const DatabaseError &e) {
            EXPECT_FALSE(c.damaged) << e.what();
        }
        // The Index must be closed after a failed init, whichever exception was thrown. An
        // exception of any other type leaves this loop and fails the test.
        EXPECT_FALSE(index.isOpen());
        EXPECT_THROW(index.getRecord(QStringLiteral("x")), StateError);
    }
}

// An empty file is what SQLite makes of a new database: it gets the schema.
TEST_F(IndexTest, AnEmptyFileOpensAsANewIndex)
{
    // A zero-length file, not a missing one: init must give it the full schema and version 1, as
    // it would a new path.
    const QString path = _dir.filePath(QStringLiteral("empty.db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Index index;
    index.init(path);
    auto record = makeRecord(RecordType::Note, QStringLiteral("First"), QDate(2024, 5, 1), QTime(8, 0));
    index.insertRecord(*record);
    ASSERT_NE(index.getRecord(record->id()), nullptr);
    index.close();
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    // The user version is read through a separate connection after close, so it shows what the
    // index wrote to the file.
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 1);
}

std::vector<QString> titlesOf(const std::vector<SearchRecord> &rows)
{
    std::vector<QString> titles;
    for (const SearchRecord &row : rows)
        titles.push_back(row.title);
    return titles;
}

// Trace for the tagged uncompleted list: inProject is held by the active project, and inMeeting is
// held by the meeting with MeetingTask. ofOldProject is held only by an inactive project,
// merelyLinked only with the tag "Link", and hidden is inactive. That leaves merelyLinked at 7:00,
// Open at 9:00 and ofOldProject at 12:00, in that order.
TEST_F(IndexTest, CompletedFieldFollowsInsertsAndDeletesAndFiltersTheLists)
{
    const QDate day(2024, 3, 1);
    auto openTask = makeRecord(QStringLiteral("task"), QStringLiteral("Open"), day, QTime(9, 0));
    openTask->assignCompleted(false);
    auto doneTask = makeRecord(QStringLiteral("task"), QStringLiteral("Done"), day, QTime(8, 0));
    doneTask->assignCompleted(true);
    auto inProject = makeRecord(QStringLiteral("task"), QStringLiteral("In project"), day, QTime(10, 0));
    inProject->assignCompleted(false);
    auto inMeeting = makeRecord(QStringLiteral("task"), QStringLiteral("In meeting"), day, QTime(11, 0));
    inMeeting->assignCompleted(false);
    auto ofOldProject =
        makeRecord(QStringLiteral("task"), QStringLiteral("Of inactive project"), day, QTime(12, 0));
    ofOldProject->assignCompleted(false);
    auto merelyLinked = makeRecord(QStringLiteral("task"), QStringLiteral("Merely linked"), day, QTime(7, 0));
    merelyLinked->assignCompleted(false);
    auto hidden = makeRecord(QStringLiteral("task"), QStringLiteral("Inactive"), day, QTime(6, 0), false);
    hidden->assignCompleted(false);
    auto project = makeRecord(QStringLiteral("project"), QStringLiteral("Project"), day, QTime(9, 30));
    project->assignCompleted(false);
    addLink(*project, *inProject, {QStringLiteral("ProjectTask")});
    auto oldProject = makeRecord(QStringLiteral("project"), QStringLiteral("Old"), day, QTime(9, 45), false);
    oldProject->assignCompleted(true);
    addLink(*oldProject, *ofOldProject, {QStringLiteral("ProjectTask")});
    auto meeting = makeRecord(QStringLiteral("meeting"), QStringLiteral("Meeting"), day, QTime(9, 50));
    addLink(*meeting, *inMeeting, {QStringLiteral("Attendee"), QStringLiteral("MeetingTask")});
    auto note = makeRecord(QStringLiteral("note"), QStringLiteral("Note"), day, QTime(9, 55));
    addLink(*note, *merelyLinked, {QStringLiteral("Link")});
    for (const auto &r : {openTask, doneTask, inProject, inMeeting, ofOldProject, merelyLinked, hidden,
                          project, oldProject, meeting, note})
        _index.insertRecord(*r);

    // A task targeted by an active source through any one of these tags is left out of the tagged
    // listings.
    const QStringList tags = {QStringLiteral("ProjectTask"), QStringLiteral("MeetingTask")};
    // Oldest first; a link from an inactive record or with another tag
    // leaves the task in the list.
    EXPECT_EQ(titlesOf(_index.getRecordsByTypeAndCompleted(QStringLiteral("task"), false, tags)),
              (std::vector<QString>{QStringLiteral("Merely linked"), QStringLiteral("Open"),
                                    QStringLiteral("Of inactive project")}));
    // Without tags nothing is left out for being held, but the inactive task is still missing and
    // Done is in the other list. That gives the 7:00, 9:00, 10:00, 11:00 and 12:00 tasks.
    EXPECT_EQ(titlesOf(_index.getRecordsByTypeAndCompleted(QStringLiteral("task"), false)),
              (std::vector<QString>{QStringLiteral("Merely linked"), QStringLiteral("Open"),
                                    QStringLiteral("In project"), QStringLiteral("In meeting"),
                                    QStringLiteral("Of inactive project")}));
    EXPECT_EQ(titlesOf(_index.getRecordsByTypeAndCompleted(QStringLiteral("task"), true, tags)),
              (std::vector<QString>{QStringLiteral("Done")}));
    EXPECT_EQ(titlesOf(_index.getRecordsByTypeAndCompleted(QStringLiteral("project"), false)),
              (std::vector<QString>{QStringLiteral("Project")}));
    EXPECT_TRUE(_index.getRecordsByTypeAndCompleted(QStringLiteral("project"), true).empty());
    // Only tasks and projects carry the field.
    EXPECT_EQ(count("SELECT count(*) FROM record_fields"), 9);
    // The nine rows counted above are the seven tasks, the inactive one included, and the two
    // projects, the inactive one included. The meeting and the note get none.
    EXPECT_EQ(count("SELECT count(*) FROM record_fields WHERE _id = ?", note->id()), 0);
    // Every stored task has a field row here, so no task is listed as lacking fields.
    EXPECT_TRUE(_index.getRecordsWithoutFields(QStringLiteral("task")).empty());

    // A new state replaces the old one; a deleted record takes its row along.
    openTask->assignCompleted(true);
    // Storing the same record again with completed true moves Open from the uncompleted list to
    // the completed one. Done at 8:00 stays first because it is older than Open at 9:00.
    _index.insertRecord(*openTask);
    EXPECT_EQ(titlesOf(_index.getRecordsByTypeAndCompleted(QStringLiteral("task"), true, tags)),
              (std::vector<QString>{QStringLiteral("Done"), QStringLiteral("Open")}));
    // The delete also removes the record's row in record_fields, and the raw count confirms it.
    _index.deleteRecord(doneTask->id());
    EXPECT_EQ(count("SELECT count(*) FROM record_fields WHERE _id = ?", doneTask->id()), 0);
    // Unlinking the project's task brings it back.
    project->assignLinks({});
    // Storing the project with an empty link list removes its link to inProject, so that task
    // reappears at 10:00. Open is now completed and inMeeting is still held, which gives 7:00,
    // 10:00 and 12:00.
    _index.insertRecord(*project);
    EXPECT_EQ(titlesOf(_index.getRecordsByTypeAndCompleted(QStringLiteral("task"), false, tags)),
              (std::vector<QString>{QStringLiteral("Merely linked"), QStringLiteral("In project"),
                                    QStringLiteral("Of inactive project")}));
}

// Trace for 1 March, newest first: Note 13:00, Of inactive project 12:00, Held note 9:55, Meeting
// 9:50, Project 9:30, Free 9:00, Merely linked 7:00. In project and In meeting are held tasks.
// Inactive at 6:00 and Old at 9:45 are inactive records.
TEST_F(IndexTest, DayRowsLeaveOutOnlyTasksHeldByAnActiveProjectOrMeeting)
{
    const QDate day(2024, 3, 1);
    const auto task = [&](const char *title, QTime time, bool active = true) {
        return makeRecord(RecordType::Task, QString::fromUtf8(title), day, time, active);
    };
    auto free = task("Free", QTime(9, 0));
    auto inProject = task("In project", QTime(10, 0));
    auto inMeeting = task("In meeting", QTime(11, 0));
    auto ofOldProject = task("Of inactive project", QTime(12, 0));
    auto merelyLinked = task("Merely linked", QTime(7, 0));
    auto inactive = task("Inactive", QTime(6, 0), false);
    // A project holds a task of another day: that day's question, not this one's.
    auto otherDay = makeRecord(RecordType::Task, QStringLiteral("Other day"), day.addDays(1), QTime(8, 0));
    auto project = makeRecord(RecordType::Project, QStringLiteral("Project"), day, QTime(9, 30));
    addLink(*project, *inProject, {LinkTag::ProjectTask});
    addLink(*project, *otherDay, {LinkTag::ProjectTask});
    auto oldProject = makeRecord(RecordType::Project, QStringLiteral("Old"), day, QTime(9, 45), false);
    addLink(*oldProject, *ofOldProject, {LinkTag::ProjectTask});
    auto meeting = makeRecord(RecordType::Meeting, QStringLiteral("Meeting"), day, QTime(9, 50));
    addLink(*meeting, *inMeeting, {QStringLiteral("Attendee"), LinkTag::MeetingTask});
    // The rule is for tasks: a note a project holds with the same tag stays.
    auto heldNote = makeRecord(RecordType::Note, QStringLiteral("Held note"), day, QTime(9, 55));
    addLink(*project, *heldNote, {LinkTag::ProjectTask});
    auto note = makeRecord(RecordType::Note, QStringLiteral("Note"), day, QTime(13, 0));
    addLink(*note, *merelyLinked, {QStringLiteral("Link")});
    for (const auto &r : {free, inProject, inMeeting, ofOldProject, merelyLinked, inactive, otherDay, project,
                          oldProject, meeting, heldNote, note})
        _index.insertRecord(*r);

    const QStringList tags = {LinkTag::ProjectTask, LinkTag::MeetingTask};
    // The record type names which records the tag rule applies to, so the held note of type Note
    // stays in the list.
    const std::vector<SearchRecord> rows = _index.getDayRows(2024, 3, 1, RecordType::Task, tags);
    EXPECT_EQ(titlesOf(rows),
              (std::vector<QString>{QStringLiteral("Note"), QStringLiteral("Of inactive project"),
                                    QStringLiteral("Held note"), QStringLiteral("Meeting"),
                                    QStringLiteral("Project"), QStringLiteral("Free"),
                                    QStringLiteral("Merely linked")}));
    // The same answer as asking the links of every task of the day in turn.
    std::vector<SearchRecord> oneByOne;
    // Builds the same answer by hand: the day's records newest first, skipping a task when any
    // listed tag links it from a source. Agreement means that lookup also ignores the inactive old
    // project as a source.
    for (const auto &row : _index.getRecordsByDate(2024, 3, 1)) {
        if (row->type() == RecordType::Task && !_index.getLinksByTargetIdAndTags(row->id(), tags).empty())
            continue;
        oneByOne.push_back(SearchRecord{row->id(), row->title(), row->type()});
    }
    // SearchRecord is compared field by field, so order, ids, titles and types must all match.
    EXPECT_EQ(rows, oneByOne);
    // Without tags nothing is left out; a day without records has no rows.
    EXPECT_EQ(_index.getDayRows(2024, 3, 1, RecordType::Task, {}).size(),
              _index.getRecordsByDate(2024, 3, 1).size());
    // With empty tags the rule leaves nothing out, so both counts are the nine active records of 1
    // March. 3 March has no records at all.
    EXPECT_TRUE(_index.getDayRows(2024, 3, 3, RecordType::Task, tags).empty());

    // Unlinking the project's task brings it back.
    project->assignLinks({});
    // Storing the project again without links frees In project for the day's list. The meeting
    // still holds In meeting.
    _index.insertRecord(*project);
    const std::vector<QString> after = titlesOf(_index.getDayRows(2024, 3, 1, RecordType::Task, tags));
    EXPECT_NE(std::find(after.begin(), after.end(), QStringLiteral("In project")), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), QStringLiteral("In meeting")), after.end());
}

// Trace of the full list: T5 at 7:00 is held by the project, so the list is T1 at 8:00, then T0,
// T2 and T3 at 9:00 ordered by id, then T4 at 10:00. That is five rows.
TEST_F(IndexTest, CompletedListingsPagedByCursorGiveTheWholeListingOnce)
{
    // Three tasks share one creation time, so pages must break inside the tie
    // without losing or repeating a row.
    const QDate day(2024, 3, 1);
    std::vector<std::shared_ptr<IndexRecord>> tasks;
    // The times are indexed by the task number: T0 9:00, T1 8:00, T2 9:00, T3 9:00, T4 10:00, T5
    // 7:00.
    const QTime times[] = {QTime(9, 0), QTime(8, 0), QTime(9, 0), QTime(9, 0), QTime(10, 0), QTime(7, 0)};
    for (int i = 0; i < 6; ++i) {
        tasks.push_back(makeRecord(QStringLiteral("task"), QStringLiteral("T%1").arg(i), day, times[i]));
        tasks.back()->assignCompleted(false);
    }
    auto project = makeRecord(QStringLiteral("project"), QStringLiteral("P"), day, QTime(6, 0));
    project->assignCompleted(false);
    // T5, the oldest, belongs to the project: the first page starts after it.
    addLink(*project, *tasks[5], {QStringLiteral("ProjectTask")});
    for (const auto &r : tasks)
        _index.insertRecord(*r);
    _index.insertRecord(*project);

    const QStringList tags = {QStringLiteral("ProjectTask")};
    const std::vector<SearchRecord> whole =
        _index.getRecordsByTypeAndCompleted(QStringLiteral("task"), false, tags);
    // Five of the six tasks remain once T5 is left out.
    ASSERT_EQ(whole.size(), 5u);
    // Oldest first, and by id within the three of nine o'clock.
    EXPECT_EQ(whole.front().title, QStringLiteral("T1"));
    EXPECT_EQ(whole.back().title, QStringLiteral("T4"));
    // Positions 1 to 3 are the three nine o'clock tasks. Their order by id is what lets a cursor
    // break inside the tie.
    EXPECT_TRUE(std::is_sorted(whole.begin() + 1, whole.begin() + 4,
                               [](const SearchRecord &a, const SearchRecord &b) { return a.id < b.id; }));

    // With limit 2 the pages are [T1, first 9:00], [second 9:00, third 9:00] and [T4]. The first
    // cursor already falls inside the tie. Joining the pages must give exactly the whole list.
    for (int limit : {1, 2, 3, 5, 7}) {
        SCOPED_TRACE(limit);
        std::vector<SearchRecord> joined;
        std::optional<ListCursor> after;
        int pages = 0;
        do {
            ListPage page =
                _index.getRecordsByTypeAndCompletedPage(QStringLiteral("task"), false, tags, after, limit);
            ASSERT_LE(page.rows.size(), static_cast<size_t>(limit));
            joined.insert(joined.end(), page.rows.begin(), page.rows.end());
            after = page.next;
            // Guards against a cursor that never runs out; the largest case, limit 1, needs five
            // or six requests.
            ASSERT_LT(++pages, 10);
        } while (after);
        EXPECT_EQ(joined, whole);
    }
    // Without a limit: everything, and nothing after it.
    const ListPage all =
        _index.getRecordsByTypeAndCompletedPage(QStringLiteral("task"), false, tags, std::nullopt, 0);
    // A limit of zero returns the whole list in one page and leaves next empty.
    EXPECT_EQ(all.rows, whole);
    EXPECT_FALSE(all.next.has_value());
}

// The active titles are b, a, b, B, b, c and a at 9:00 to 9:06; "hidden" is inactive. Four rows
// share a title in one letter case or another, so each page's cursor carries both title and id to
// break ties.
TEST_F(IndexTest, EverythingByTitleComesInPagesThatBreakInsideEqualTitles)
{
    const QDate day(2024, 3, 1);
    const QStringList titles = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b"),
                                QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("c"),
                                QStringLiteral("a")};
    for (int i = 0; i < titles.size(); ++i)
        _index.insertRecord(*makeRecord(RecordType::Note, titles[i], day, QTime(9, i)));
    _index.insertRecord(*makeRecord(RecordType::Note, QStringLiteral("hidden"), day, QTime(10, 0), false));

    // Searching with an empty text lists every active record by title. It is the reference order
    // for the pages.
    const std::vector<SearchRecord> whole = _index.searchRecordsByTitle(1, QString());
    ASSERT_EQ(whole.size(), 7u);
    // Paging stops at the first short page. With limit 7 the first page is full, so a second
    // request must come back empty. With limit 20 one short page ends the loop.
    for (int limit : {1, 2, 3, 7, 20}) {
        SCOPED_TRACE(limit);
        std::vector<SearchRecord> joined;
        std::optional<Index::TitleCursor> after;
        for (int pages = 0; pages < 20; ++pages) {
            const std::vector<SearchRecord> page = _index.listByTitlePage(1, after, limit);
            joined.insert(joined.end(), page.begin(), page.end());
            // A page shorter than the limit is the last one.
            if (page.size() < static_cast<size_t>(limit))
                break;
            // The next page starts after the last row's title and id. Title alone would skip or
            // repeat rows among the equal "b" titles.
            after = Index::TitleCursor{page.back().title, page.back().id};
        }
        // The same rows as one search, in its title order, each once.
        ASSERT_EQ(joined.size(), whole.size());
        // Titles are compared position by position, and the id set below checks that no row
        // repeats. This holds even if rows with equal titles come in another id order.
        for (size_t i = 0; i < whole.size(); ++i)
            EXPECT_EQ(joined[i].title, whole[i].title);
        std::set<QString> ids;
        for (const SearchRecord &row : joined)
            ids.insert(row.id);
        EXPECT_EQ(ids.size(), whole.size());
    }
    // Inactive records alone when asked for.
    const std::vector<SearchRecord> inactive = _index.listByTitlePage(0, std::nullopt, 5);
    // Passing 0 instead of 1 lists only inactive records, and "hidden" is the only one.
    ASSERT_EQ(inactive.size(), 1u);
    EXPECT_EQ(inactive.front().title, QStringLiteral("hidden"));
}

// The fields table is told by its presence, not by the user version, which
// stays 1 whatever build wrote the index: an index without the table gets
// it, empty, and one numbered 2 by earlier builds is numbered 1 again.
TEST_F(IndexTest, TheFieldsTableIsMadeWhenMissingAndTheUserVersionStaysOne)
{
    // The cases run in turn on the one file. Each starts by storing the completed task again, so
    // the third case, which keeps the table, finds one field row after reopening.
    const QDate day(2024, 3, 1);
    auto task = makeRecord(QStringLiteral("task"), QStringLiteral("Old task"), day, QTime(9, 0));
    task->assignCompleted(true);
    struct Case
    {
        const char *name;
        int versionBefore;
        bool dropTable;
    };
    const std::vector<Case> cases = {
        {"version 1 without the table", 1, true},
        {"version 2 without the table", 2, true},
        {"version 2 with the table", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before closing, so the table that may be dropped next holds this task's field
        // row.
        _index.insertRecord(*task);
        _index.close();
        {
            // Tampers through a separate connection while the index is closed. It can drop the
            // fields table and set the version that earlier builds may have left.
            SQLite::Database db = raw(SQLite::OPEN_READWRITE);
            if (c.dropTable)
                db.exec("DROP TABLE record_fields");
            db.exec("PRAGMA user_version = " + std::to_string(c.versionBefore));
        }
        _index.init(_path);
        // Whatever version was written, reopening leaves user_version at 1.
        EXPECT_EQ(count("PRAGMA user_version"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'record_fields'"),
                  1);
        EXPECT_EQ(count("SELECT count(*) FROM record_fields"), c.dropTable ? 0 : 1);
        // A row written before the table has no fields until someone fills
        // them; the listing answers instead of failing on a missing table.
        EXPECT_EQ(_index.getRecordsWithoutFields(QStringLiteral("task")).size(), c.dropTable ? 1u : 0u);
        // When the table was dropped, the task has no field row, so the completed listing cannot
        // find it until the task is stored again.
        EXPECT_EQ(_index.getRecordsByTypeAndCompleted(QStringLiteral("task"), true).size(),
                  c.dropTable ? 0u : 1u);
        // Storing the task again fills its field row in the recreated table. After that it is no
        // longer listed as lacking fields and is listed as completed.
        _index.insertRecord(*task);
        EXPECT_TRUE(_index.getRecordsWithoutFields(QStringLiteral("task")).empty());
        EXPECT_EQ(titlesOf(_index.getRecordsByTypeAndCompleted(QStringLiteral("task"), true)),
                  (std::vector<QString>{QStringLiteral("Old task")}));
    }
}

// Opening a version-1 index that has every table writes nothing: not even
// the user version.
TEST_F(IndexTest, ACompleteIndexOfVersionOneOpensUnchanged)
{
    // Closed so the file can be switched out of the write-ahead log, with every write going to the
    // main file.
    _index.close();
    const auto fileBytes = [this] {
        QFile file(_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    {
        // Without the write-ahead log, every write lands in the file itself.
        SQLite::Database db = raw(SQLite::OPEN_READWRITE);
        // Leaving WAL mode changes the file header, which is why it is done before the snapshot of
        // the bytes.
        db.exec("PRAGMA journal_mode = DELETE");
    }
    const QByteArray before = fileBytes();
    IndexTuning tuning;
    tuning.writeAheadLog = false;
    // The index is opened without the write-ahead log. Enabling it, setting the user version or
    // creating any table would change the file's bytes.
    _index.init(_path, tuning);
    _index.close();
    // Byte equality is the check that opening a complete version-1 index wrote nothing at all.
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(IndexTest, CallsOnAClosedIndexThrowStateError)
{
    // Every call that needs the database must throw StateError once the index is closed.
    _index.close();
    auto record = makeRecord(RecordType::Note, QStringLiteral("n"), QDate(2024, 1, 1), QTime(1, 0));
    EXPECT_THROW(_index.insertRecord(*record), StateError);
    EXPECT_THROW(_index.deleteRecord(record->id()), StateError);
    EXPECT_THROW(_index.getRecordsByDate(2024, 1, 1), StateError);
    EXPECT_THROW(_index.searchRecordsByTitle(1, QString()), StateError);
    EXPECT_THROW(_index.beginBatch(), StateError);
    // Closing an index that is already closed is allowed and does not throw.
    EXPECT_NO_THROW(_index.close());
}

TEST_F(IndexTest, StoringTwiceKeepsOneLinkRowAndItsTagRows)
{
    auto meeting = makeRecord(RecordType::Meeting, QStringLiteral("Sync"), QDate(2024, 2, 1), QTime(9, 0));
    auto person = makeRecord(RecordType::Person, QStringLiteral("Ann"), QDate(2024, 2, 1), QTime(9, 0));
    addLink(*meeting, *person, {LinkTag::Attendee, LinkTag::Link});
    const QString linkId = meeting->links().front()->id();

    // The person is stored first, so the meeting's link targets a known record. The meeting is
    // then stored twice with the same link.
    _index.insertRecord(*person);
    _index.insertRecord(*meeting);
    // A second store of the same record must replace its link and tag rows, not add to them. The
    // checks expect two records, one link row and two tag rows.
    _index.insertRecord(*meeting);

    EXPECT_EQ(count("SELECT count(*) FROM records"), 2);
    EXPECT_EQ(linkRows(meeting->id()), 1);
    EXPECT_EQ(count("SELECT count(*) FROM link_tags WHERE _linkId = ?", linkId), 2);
    SQLite::Database db = raw();
    SQLite::Statement q(db, "SELECT _id, _sourceId, _targetId, _targetType, _createDate FROM links");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getString(), linkId.toStdString());
    EXPECT_EQ(q.getColumn(1).getString(), meeting->id().toStdString());
    EXPECT_EQ(q.getColumn(2).getString(), person->id().toStdString());
    // The target type column holds the target record's type as stored text.
    EXPECT_EQ(q.getColumn(3).getString(), "person");
    EXPECT_EQ(q.getColumn(4).getInt64(), meeting->links().front()->createDate());
}

TEST_F(IndexTest, LinksToUnknownRecordsAreStoredAndDeletesDoNotCascade)
{
    // The task links to ghost before ghost is stored, and the project links to the task. Storing
    // the task must not fail for want of the target.
    auto task = makeRecord(RecordType::Task, QStringLiteral("T"), QDate(2024, 2, 1), QTime(9, 0));
    auto ghost = makeRecord(RecordType::Person, QStringLiteral("Ghost"), QDate(2024, 2, 1), QTime(9, 0));
    auto project = makeRecord(RecordType::Project, QStringLiteral("P"), QDate(2024, 2, 1), QTime(9, 0));
    addLink(*task, *ghost, {LinkTag::Owner});
    addLink(*project, *task, {LinkTag::ProjectTask});

    ASSERT_NO_THROW(_index.insertRecord(*task));
    _index.insertRecord(*project);
    EXPECT_EQ(linkRows(task->id()), 1);

    // The target arrives later: the link that was stored first now resolves.
    _index.insertRecord(*ghost);
    ASSERT_EQ(_index.getLinksBySourceAndTargetId(task->id(), LinkTag::Owner).size(), 1u);

    // Deleting the task removes its row and its own links only.
    _index.deleteRecord(task->id());
    // The delete removes the task's own row and its outgoing link. The project's link that points
    // at the task remains, as the next checks expect.
    EXPECT_EQ(_index.getRecord(task->id()), nullptr);
    EXPECT_EQ(linkRows(task->id()), 0);
    EXPECT_EQ(linkRows(project->id()), 1);
    // Two tag rows remain: the project's ProjectTask and the deleted task's Owner. This matches
    // RemovedLinksAreNoLongerReturned, where tag rows also outlive their link.
    EXPECT_EQ(count("SELECT count(*) FROM link_tags"), 2);
    EXPECT_TRUE(_index.getLinksBySourceAndTargetId(ghost->id()).empty());
}

TEST_F(IndexTest, EmptyTitleIsStoredAsUntitled)
{
    // The title is empty. After the record passes through IndexRecord::fromRecord and
    // insertRecord, both the raw row and getRecord give "Untitled".
    auto record = makeRecord(RecordType::Note, QString(), QDate(2024, 2, 1), QTime(9, 0));
    _index.insertRecord(*IndexRecord::fromRecord(*record));
    EXPECT_EQ(count("SELECT count(*) FROM records WHERE _title = 'Untitled'"), 1);
    EXPECT_EQ(_index.getRecord(record->id())->title(), QStringLiteral("Untitled"));
}

TEST_F(IndexTest, GetRecordReturnsEveryStoredField)
{
    // The last second of the year, with a title of non-ASCII letters and quotes. This checks the
    // day columns and the text round trip at the edge of a year.
    auto record = makeRecord(RecordType::Task, QStringLiteral("Ünïcode \"quoted\" title"),
                             QDate(2023, 12, 31), QTime(23, 59, 59), false);
    // A link from the record to itself. getRecord returns no links at all, as the check on links()
    // shows.
    addLink(*record, *record, {LinkTag::Link});
    _index.insertRecord(*record);

    const auto stored = _index.getRecord(record->id());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->id(), record->id());
    EXPECT_EQ(stored->title(), record->title());
    EXPECT_EQ(stored->type(), record->type());
    EXPECT_EQ(stored->path(), record->path());
    EXPECT_EQ(stored->createDate(), record->createDate());
    EXPECT_EQ(stored->lastUpdateDate(), record->lastUpdateDate());
    EXPECT_EQ(stored->createYear(), 2023);
    EXPECT_EQ(stored->createMonth(), 12);
    EXPECT_EQ(stored->createDay(), 31);
    EXPECT_FALSE(stored->active());
    // _active is stored as the integer 0 for an inactive record.
    EXPECT_TRUE(stored->links().empty());
    EXPECT_EQ(count("SELECT _active FROM records"), 0);
}

TEST_F(IndexTest, RowsThatAreNotTextFailTheConversion)
{
    auto record = makeRecord(RecordType::Task, QStringLiteral("fine"), QDate(2024, 2, 1), QTime(9, 0));
    _index.insertRecord(*record);
    {
        SQLite::Database db = raw(SQLite::OPEN_READWRITE);
        // Replaces the title with a blob that is not valid text, through a separate connection.
        SQLite::Statement q(db, "UPDATE records SET _title = x'00ff' WHERE _id = ?");
        q.bind(1, record->id().toStdString());
        q.exec();
    }
    EXPECT_THROW(_index.getRecord(record->id()), TypeError);
    // Both a single-record read and a list read must refuse the row with TypeError.
    EXPECT_THROW(_index.getRecordsByType(RecordType::Task), TypeError);
    // The failed reads leave the connection usable.
    EXPECT_TRUE(_index.getRecordsByType(RecordType::Note).empty());
}

TEST_F(IndexTest, RemovedLinksAreNoLongerReturnedThoughTheirTagRowsRemain)
{
    auto a = makeRecord(RecordType::Person, QStringLiteral("A"), QDate(2024, 2, 1), QTime(9, 0));
    auto b = makeRecord(RecordType::Person, QStringLiteral("B"), QDate(2024, 2, 1), QTime(9, 0));
    addLink(*a, *b, {LinkTag::Manager});
    _index.insertRecord(*a);
    _index.insertRecord(*b);
    ASSERT_EQ(_index.getLinksBySourceAndTargetId(a->id()).size(), 1u);

    a->setSuppressUpdates(true);
    a->removeLink(b->id());
    // Storing the record after removing its only link deletes the link row. The Manager tag row
    // stays behind, as the count below shows.
    _index.insertRecord(*a);

    EXPECT_TRUE(_index.getLinksBySourceAndTargetId(a->id()).empty());
    EXPECT_TRUE(_index.getLinksBySourceAndTargetId(a->id(), LinkTag::Manager).empty());
    EXPECT_TRUE(_index.getLinksByTargetId(b->id()).empty());
    EXPECT_EQ(linkRows(a->id()), 0);
    // One tag row remains from the removed link, and no query returns that link any more.
    EXPECT_EQ(count("SELECT count(*) FROM link_tags"), 1);
}

TEST_F(IndexTest, SecondLinkToTheSameTargetReplacesTheFirst)
{
    auto meeting = makeRecord(RecordType::Meeting, QStringLiteral("M"), QDate(2024, 2, 1), QTime(9, 0));
    auto person = makeRecord(RecordType::Person, QStringLiteral("P"), QDate(2024, 2, 1), QTime(9, 0));
    addLink(*meeting, *person, {LinkTag::Attendee});
    // Two links from the meeting to the same person. The unique source-and-target index keeps only
    // the later one, tagged Link.
    addLink(*meeting, *person, {LinkTag::Link});
    _index.insertRecord(*meeting);
    _index.insertRecord(*person);

    EXPECT_EQ(linkRows(meeting->id()), 1);
    // The surviving row has the id of the last link in the list.
    EXPECT_EQ(count("SELECT count(*) FROM links WHERE _id = ?", meeting->links().back()->id()), 1);
    EXPECT_EQ(_index.getLinksBySourceAndTargetId(meeting->id(), LinkTag::Link).size(), 1u);
    EXPECT_TRUE(_index.getLinksBySourceAndTargetId(meeting->id(), LinkTag::Attendee).empty());
}

TEST_F(IndexTest, HostileTextIsStoredAndFoundVerbatim)
{
    // Titles with quotes, semicolons and SQLite's parameter forms (?1, :name, @x, $y). Text
    // spliced into SQL would break the statement or bind these as parameters.
    const QStringList titles = {
        QStringLiteral("Robert'); DROP TABLE records;--"),
        QStringLiteral("say \"hi\" ' OR '1'='1"),
        QStringLiteral("semi; colon; ?1 :name @x $y"),
    };
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        // The type and the tag are hostile as well, so every text column of the record and link is
        // covered.
        auto record = makeRecord(QStringLiteral("note'--"), title, QDate(2024, 2, 1), QTime(9, 0));
        addLink(*record, *record, {QStringLiteral("tag') OR 1=1 --")});
        _index.insertRecord(*record);
        const auto found = _index.searchRecordsByTitle(1, title);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].title, title);
        EXPECT_EQ(found[0].type, QStringLiteral("note'--"));
        EXPECT_EQ(_index.getRecordsByTypeAndTitle(title, QStringLiteral("note'--")).size(), 1u);
        EXPECT_EQ(_index.getLinksBySourceAndTargetId(record->id(), QStringLiteral("tag') OR 1=1 --")).size(),
                  1u);
        EXPECT_EQ(_index.getRecord(record->id())->title(), title);
    }
    // One record per title: all three stored, and no statement dropped or altered the table.
    EXPECT_EQ(count("SELECT count(*) FROM records"), titles.size());
}

// A trigger makes SQLite itself refuse one tag row, after the old links have
// been deleted and the record row and a new link row written.
void refuseTag(const QString &path, const char *tag)
{
    // Test helper: the trigger aborts any insert into link_tags whose tag equals the given text.
    // The tag is spliced into the SQL here, so it must not contain a quote.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(std::string("CREATE TRIGGER refuse_tag BEFORE INSERT ON link_tags WHEN NEW._tag = '") + tag +
            "' BEGIN SELECT RAISE(ABORT, 'tag refused'); END");
}

TEST_F(IndexTest, FailedInsertLeavesThePreviousRowAndLinks)
{
    auto meeting = makeRecord(RecordType::Meeting, QStringLiteral("Before"), QDate(2024, 2, 1), QTime(9, 0));
    auto ann = makeRecord(RecordType::Person, QStringLiteral("Ann"), QDate(2024, 2, 1), QTime(9, 0));
    auto bob = makeRecord(RecordType::Person, QStringLiteral("Bob"), QDate(2024, 2, 1), QTime(9, 0));
    addLink(*meeting, *ann, {LinkTag::Attendee});
    _index.insertRecord(*ann);
    _index.insertRecord(*bob);
    _index.insertRecord(*meeting);
    // The trigger is added through a separate connection after the meeting was stored with its
    // link to Ann.
    refuseTag(_path, "Refused");

    meeting->assignTitle(QStringLiteral("After"));
    // The new link has Attendee before Refused. An Attendee tag row may be written before the
    // refusal, and it must be undone together with the new title and link.
    meeting->assignLinks({makeLink(*bob, {LinkTag::Attendee, QStringLiteral("Refused")})});
    try {
        // The insert must fail with a DatabaseError that carries SQLite's RAISE message.
        _index.insertRecord(*meeting);
        FAIL() << "the insert should have failed";
    } catch (const DatabaseError &e) {
        EXPECT_NE(std::string(e.what()).find("tag refused"), std::string::npos) << e.what();
    }

    EXPECT_EQ(_index.getRecord(meeting->id())->title(), QStringLiteral("Before"));
    const auto linked = _index.getLinksBySourceAndTargetId(meeting->id(), LinkTag::Attendee);
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0]->id(), ann->id());
    EXPECT_EQ(linkRows(meeting->id()), 1);
    // A single insert outside a batch must not leave a batch open after failing.
    EXPECT_FALSE(_index.inBatch());

    // No transaction was left behind: another connection can write at once.
    SQLite::Database other = raw(SQLite::OPEN_READWRITE);
    // DROP TRIGGER needs a write lock. It would fail as busy if the failed insert had left a write
    // transaction open on the index's connection.
    EXPECT_NO_THROW(other.exec("DROP TRIGGER refuse_tag"));
    // With the trigger gone, the same change is stored and the new title becomes visible.
    _index.insertRecord(*meeting);
    EXPECT_EQ(_index.getRecord(meeting->id())->title(), QStringLiteral("After"));
}

TEST_F(IndexTest, FailedInsertInsideABatchUndoesOnlyItself)
{
    refuseTag(_path, "Refused");
    auto first = makeRecord(RecordType::Note, QStringLiteral("first"), QDate(2024, 2, 1), QTime(9, 0));
    auto bad = makeRecord(RecordType::Note, QStringLiteral("bad"), QDate(2024, 2, 1), QTime(9, 0));
    auto last = makeRecord(RecordType::Note, QStringLiteral("last"), QDate(2024, 2, 1), QTime(9, 0));
    // Only bad carries the refused tag, so only its insert fails.
    addLink(*bad, *first, {QStringLiteral("Refused")});
    {
        Index::Batch batch(_index);
        EXPECT_TRUE(_index.inBatch());
        _index.insertRecord(*first);
        // The failed insert must undo only its own writes, and the batch must stay open for the
        // next insert.
        EXPECT_THROW(_index.insertRecord(*bad), DatabaseError);
        EXPECT_TRUE(_index.inBatch());
        _index.insertRecord(*last);
        batch.commit();
    }
    EXPECT_FALSE(_index.inBatch());
    // first and last are committed, and bad has neither a record row nor link rows.
    EXPECT_EQ(count("SELECT count(*) FROM records"), 2);
    EXPECT_EQ(_index.getRecord(bad->id()), nullptr);
    EXPECT_EQ(linkRows(bad->id()), 0);
}

TEST_F(IndexTest, BatchesCommitRollBackAndDoNotNest)
{
    auto kept = makeRecord(RecordType::Note, QStringLiteral("kept"), QDate(2024, 2, 1), QTime(9, 0));
    auto dropped = makeRecord(RecordType::Note, QStringLiteral("dropped"), QDate(2024, 2, 1), QTime(9, 0));
    {
        // Index::Batch begins a batch on construction; commit makes it permanent.
        Index::Batch batch(_index);
        _index.insertRecord(*kept);
        // Batches do not nest: a second beginBatch inside one throws StateError.
        EXPECT_THROW(_index.beginBatch(), StateError);
        // Nothing is visible to other connections before the commit.
        EXPECT_EQ(count("SELECT count(*) FROM records"), 0);
        batch.commit();
    }
    // The single commit made the insert visible to the separate connection that count opens.
    EXPECT_EQ(count("SELECT count(*) FROM records"), 1);
    {
        // This batch is destroyed without commit, so both the insert of dropped and the delete of
        // kept must be rolled back.
        Index::Batch batch(_index);
        _index.insertRecord(*dropped);
        _index.deleteRecord(kept->id());
    }
    EXPECT_NE(_index.getRecord(kept->id()), nullptr);
    EXPECT_EQ(_index.getRecord(dropped->id()), nullptr);

    // A batch begun by hand and left open at close is not committed; after reopening, dropped is
    // absent.
    _index.beginBatch();
    _index.insertRecord(*dropped);
    _index.close();
    _index.init(_path);
    EXPECT_EQ(_index.getRecord(dropped->id()), nullptr);

    // With no batch open, both commit and rollback throw StateError.
    EXPECT_THROW(_index.commitBatch(), StateError);
    EXPECT_THROW(_index.rollbackBatch(), StateError);
}

TEST_F(IndexTest, WorksFromAWorkerThread)
{
    // The fixture's index is closed so that the worker opens the file through a connection of its
    // own. It is reopened only after join.
    _index.close();
    std::vector<QString> ids;
    std::exception_ptr failure;
    // The Index is made, used in a batch and destroyed entirely inside the worker. Any exception
    // is kept in failure, because an exception leaving a std::thread function calls
    // std::terminate.
    std::thread worker([&] {
        try {
            Index index;
            index.init(_path);
            Index::Batch batch(index);
            for (int i = 0; i < 50; ++i) {
                auto r = makeRecord(RecordType::Task, QStringLiteral("t%1").arg(i), QDate(2024, 3, 1),
                                    QTime(9, i));
                index.insertRecord(*r);
                ids.push_back(r->id());
            }
            batch.commit();
            EXPECT_EQ(index.getRecordsByDate(2024, 3, 1).size(), 50u);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    ASSERT_FALSE(failure);
    // After join, the main thread reopens the file and must see all fifty tasks that the worker
    // committed.
    _index.init(_path);
    EXPECT_EQ(_index.getRecordsByType(RecordType::Task).size(), 50u);
}

TEST_F(IndexTest, RemovingDatabaseFilesTakesTheJournalsAlong)
{
    auto record = makeRecord(RecordType::Note, QStringLiteral("n"), QDate(2024, 2, 1), QTime(9, 0));
    _index.insertRecord(*record);
    // While open, the write-ahead log holds the insert.
    EXPECT_TRUE(QFile::exists(_path + QStringLiteral("-wal")));
    // Closing comes first; the -wal, -shm and -journal files written next stand in for what a
    // crash would leave.
    _index.close();
    // What a crash leaves behind.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        testsupport::writeAll(_path + QLatin1String(suffix), QByteArray(64, 'x'));

    // Every file, the main one and its three companions, must be gone, and the call reports true.
    EXPECT_TRUE(Index::removeDatabaseFiles(_path));
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(_path + QLatin1String(suffix))) << suffix;
    _index.init(_path);
    EXPECT_EQ(_index.getRecord(record->id()), nullptr);
    // A path that never existed also gives true.
    EXPECT_TRUE(Index::removeDatabaseFiles(_dir.filePath(QStringLiteral("never-created.db"))));
}

// The new contents arrive whole, whichever way they are copied: page by page,
// or row by row when the other database has another page size. A database
// with other tables is refused and the old contents stay.
TEST_F(IndexTest, ReplacingTheContentsTakesEveryRowOfTheOtherIndex)
{
    // reader is a second Index on the same file. It must see each replacement without being
    // reopened.
    auto old = makeRecord(RecordType::Note, QStringLiteral("old"), QDate(2024, 2, 1), QTime(9, 0));
    _index.insertRecord(*old);
    Index reader;
    reader.init(_path);
    ASSERT_TRUE(reader.getRecord(old->id()));

    // The page size is set before VACUUM writes the file, so the Index opened next works with that
    // size. The 8192 case is the one whose page size differs from the target's.
    const auto makeOther = [&](const QString &name, int pageSize, const std::function<void(Index &)> &fill) {
        const QString path = _dir.filePath(name);
        {
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("PRAGMA page_size = " + std::to_string(pageSize));
            db.exec("VACUUM");
        }
        Index other;
        // The other file is opened with bulk tuning and closed without finishBulkLoad, so it may
        // lack some of the full schema's indexes.
        other.init(path, IndexTuning::forBulkLoad());
        fill(other);
        other.close();
        return path;
    };
    for (int pageSize : {4096, 8192}) {
        SCOPED_TRACE(pageSize);
        auto task = makeRecord(RecordType::Task, QStringLiteral("new %1").arg(pageSize), QDate(2024, 3, 1),
                               QTime(10, 0));
        auto note = makeRecord(RecordType::Note, QStringLiteral("linked"), QDate(2024, 3, 2), QTime(11, 0));
        addLink(*task, *note, {LinkTag::Owner});
        const QString path =
            makeOther(QStringLiteral("other-%1.db").arg(pageSize), pageSize, [&](Index &other) {
                other.insertRecord(*task);
                other.insertRecord(*note);
            });
        // Replaces the index's rows with those of the other file; the checks below show that the
        // old note is gone from both connections.
        _index.replaceContentsWith(path);

        EXPECT_FALSE(_index.getRecord(old->id()));
        EXPECT_FALSE(reader.getRecord(old->id())) << "another connection sees the old index";
        EXPECT_TRUE(reader.getRecord(task->id()));
        EXPECT_EQ(reader.getLinksByTargetIdAndTags(note->id(), {LinkTag::Owner}).size(), 1u);
        // The target keeps its own page size of 4096 and its WAL journal mode even after taking
        // the 8192-byte file's rows.
        EXPECT_EQ(count("PRAGMA page_size"), 4096);
        EXPECT_EQ(raw().execAndGet("PRAGMA journal_mode").getString(), "wal");
        // Both connections go on writing and reading the one database.
        _index.insertRecord(*old);
        // A write through _index is visible to reader, so both still share the one database after
        // the replacement.
        EXPECT_TRUE(reader.getRecord(old->id()));
        _index.deleteRecord(old->id());
    }

    // A file with only a records table is not a complete index and must be refused.
    const QString foreign = _dir.filePath(QStringLiteral("foreign.db"));
    {
        SQLite::Database db(foreign.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE records (_id TEXT PRIMARY KEY)");
    }
    const auto kept = _index.getRecordsByType(RecordType::Task);
    ASSERT_EQ(kept.size(), 1u);
    // The refusal must leave the current contents, the one task from the 8192 file, in place for
    // the other connection too.
    EXPECT_THROW(_index.replaceContentsWith(foreign), DatabaseError);
    EXPECT_EQ(reader.getRecordsByType(RecordType::Task).size(), 1u);
    reader.close();
}

// The query table runs over one fixture database: records of every type, on
// and around 29 February 2024, active and inactive, linked in both directions.
class IndexQueryTest : public IndexTest
{
protected:
    // Sixteen records around the leap day: 2024-02-29 and its neighbours 28 February at 23:59:59
    // and 1 March at 00:00. Three records are inactive (carol, task4) or link to them, and some
    // links point both ways between the same two people.
    void SetUp() override
    {
        IndexTest::SetUp();
        const QDate leap(2024, 2, 29);
        add("alice", RecordType::Person, QStringLiteral("Alice Smith"), leap, QTime(10, 0));
        add("bob", RecordType::Person, QStringLiteral("bob jones"), leap, QTime(11, 0));
        add("carol", RecordType::Person, QStringLiteral("Carol Inactive"), leap, QTime(12, 0), false);
        add("acme", RecordType::Org, QStringLiteral("Acme"), QDate(2024, 2, 28), QTime(23, 59, 59));
        add("labs", RecordType::Org, QStringLiteral("Acme Labs"), QDate(2024, 3, 1), QTime(0, 0));
        add("meeting", RecordType::Meeting, QStringLiteral("Weekly sync"), leap, QTime(9, 0));
        add("project", RecordType::Project, QStringLiteral("Apollo"), QDate(2023, 12, 31), QTime(12, 0));
        add("task1", RecordType::Task, QStringLiteral("Fix login"), QDate(2024, 1, 5), QTime(12, 0));
        add("task2", RecordType::Task, QStringLiteral("Write report"), leap, QTime(8, 0));
        add("task3", RecordType::Task, QStringLiteral("Fix build"), QDate(2024, 1, 2), QTime(12, 0));
        add("task4", RecordType::Task, QStringLiteral("Fix old"), QDate(2024, 1, 1), QTime(12, 0), false);
        add("note1", RecordType::Note, QStringLiteral("Robert'); DROP TABLE records;--"), leap, QTime(13, 0));
        add("note2", RecordType::Note, QStringLiteral("50% done"), QDate(2024, 2, 10), QTime(12, 0));
        add("note3", RecordType::Note, QStringLiteral("Ärger"), QDate(2024, 2, 11), QTime(12, 0));
        add("note4", RecordType::Note, QStringLiteral("abc"), QDate(2024, 2, 12), QTime(12, 0));
        add("note5", RecordType::Note, QStringLiteral("a_c marks"), QDate(2024, 2, 13), QTime(12, 0));

        link("meeting", "alice", {LinkTag::Attendee});
        link("meeting", "bob", {LinkTag::Attendee});
        link("meeting", "carol", {LinkTag::Attendee});
        link("meeting", "project", {LinkTag::Project});
        link("meeting", "task2", {LinkTag::MeetingTask});
        link("project", "task1", {LinkTag::ProjectTask});
        link("project", "alice", {LinkTag::Member});
        link("task1", "alice", {LinkTag::Owner});
        link("task3", "bob", {LinkTag::Owner});
        link("task4", "alice", {LinkTag::Owner});
        link("labs", "acme", {LinkTag::ParentOrg});
        link("alice", "bob", {LinkTag::Manager});
        link("bob", "alice", {LinkTag::Link});
        link("note1", "meeting", {LinkTag::Link});

        // _records is a std::map, so records are stored in name order inside one batch. Some links
        // are therefore stored before their targets, which the index accepts.
        Index::Batch batch(_index);
        for (const auto &[name, record] : _records)
            _index.insertRecord(*record);
        batch.commit();
    }

    // Keeps both directions: name to record, and generated id to name, so result rows can be
    // translated back to names.
    void add(const char *name, const QString &type, const QString &title, QDate day, QTime time,
             bool active = true)
    {
        auto record = makeRecord(type, title, day, time, active);
        // The id exists only after makeRecord, so the reverse map is filled here.
        _names[record->id()] = name;
        _records[name] = record;
    }

    void link(const char *source, const char *target, const QStringList &tags)
    {
        addLink(*_records.at(source), *_records.at(target), tags);
    }

    QString id(const char *name) const { return _records.at(name)->id(); }

    // Result rows by fixture name; also checks that each row's title and type
    // are the fixture record's.
    template <typename Row> std::vector<std::string> names(const std::vector<Row> &rows) const
    {
        std::vector<std::string> result;
        for (const Row &row : rows) {
            QString rowId, title, type;
            if constexpr (std::is_same_v<Row, SearchRecord>) {
                rowId = row.id;
                title = row.title;
                type = row.type;
            } else {
                rowId = row->id();
                title = row->title();
                type = row->type();
            }
            // An id with no fixture name is reported as "?" followed by the id, so a stray row
            // shows in the failure instead of being dropped.
            const auto it = _names.find(rowId);
            if (it == _names.end()) {
                result.push_back("?" + rowId.toStdString());
                continue;
            }
            EXPECT_EQ(title, _records.at(it->second)->title());
            EXPECT_EQ(type, _records.at(it->second)->type());
            result.push_back(it->second);
        }
        return result;
    }

    std::map<std::string, std::shared_ptr<IndexRecord>> _records;
    std::map<QString, std::string> _names;
};

// Each case runs one query and lists the result as fixture names. Ordered cases compare the exact
// order; the others are sorted first.
TEST_F(IndexQueryTest, Queries)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        const char *name;
        std::function<Names()> run;
        // Trace for the byte-ordered title list: "50% done" sorts before the capitals, "a_c marks"
        // before "abc" because '_' is below 'b', and "Ärger" last because its first byte is above
        // ASCII.
        Names expected;
        // False for the link queries, whose order the tests do not fix.
        bool ordered;
    };
    // The same two tags that mark a task as held by a project or a meeting in the listing tests.
    const QStringList taskTags = {LinkTag::ProjectTask, LinkTag::MeetingTask};
    // Date trace: on 29 February, newest first, come note1 13:00, bob 11:00, alice 10:00, meeting
    // 9:00 and task2 8:00, with carol at 12:00 left out as inactive. The active tasks, oldest
    // first, are task3 on 2 January, task1 on 5 January and task2. The 30 February case asks for a
    // date that does not exist and must return nothing.
    const std::vector<Case> cases = {
        {"day 29 Feb newest first, active only",
         [&] { return names(_index.getRecordsByDate(2024, 2, 29)); },
         {"note1", "bob", "alice", "meeting", "task2"},
         true},
        {"day before midnight", [&] { return names(_index.getRecordsByDate(2024, 2, 28)); }, {"acme"}, true},
        {"day after midnight", [&] { return names(_index.getRecordsByDate(2024, 3, 1)); }, {"labs"}, true},
        {"day without records", [&] { return names(_index.getRecordsByDate(2024, 2, 30)); }, {}, true},
        {"type task oldest first, active only",
         [&] { return names(_index.getRecordsByType(RecordType::Task)); },
         {"task3", "task1", "task2"},
         true},
        {"unknown type", [&] { return names(_index.getRecordsByType(QStringLiteral("Task"))); }, {}, true},
        {"type and title, ASCII case-insensitive",
         [&] { return names(_index.getRecordsByTypeAndTitle(QStringLiteral("fix%"), RecordType::Task)); },
         {"task3", "task1"},
         true},
        {"type and title, no wildcards added",
         [&] { return names(_index.getRecordsByTypeAndTitle(QStringLiteral("Fix"), RecordType::Task)); },
         {},
         true},
        {"type and title, other type",
         [&] { return names(_index.getRecordsByTypeAndTitle(QStringLiteral("%"), RecordType::Org)); },
         {"acme", "labs"},
         true},
        {"all active by title in byte order",
         [&] { return names(_index.searchRecordsByTitle(1, QString())); },
         {"note2", "acme", "labs", "alice", "project", "task3", "task1", "note1", "meeting", "task2", "note5",
          "note4", "bob", "note3"},
         true},
        {"inactive only",
         [&] { return names(_index.searchRecordsByTitle(0, QString())); },
         {"carol", "task4"},
         true},
        {"contains, ASCII case-insensitive",
         [&] { return names(_index.searchRecordsByTitle(1, QStringLiteral("FIX"))); },
         {"task3", "task1"},
         true},
        {"underscore in the text matches only itself",
         [&] { return names(_index.searchRecordsByTitle(1, QStringLiteral("a_c"))); },
         {"note5"},
         true},
        {"percent in the text matches only itself",
         [&] { return names(_index.searchRecordsByTitle(1, QStringLiteral("A%s"))); },
         {},
         true},
        {"non-ASCII letters are case-sensitive",
         [&] { return names(_index.searchRecordsByTitle(1, QStringLiteral("ä"))); },
         {},
         true},
        {"non-ASCII letters match themselves",
         [&] { return names(_index.searchRecordsByTitle(1, QStringLiteral("Är"))); },
         {"note3"},
         true},
        {"SQL-looking title",
         [&] { return names(_index.searchRecordsByTitle(1, QStringLiteral("'); DROP"))); },
         {"note1"},
         true},
        {"linked both ways",
         [&] { return names(_index.getLinksBySourceAndTargetId(id("meeting"))); },
         {"alice", "bob", "note1", "project", "task2"},
         false},
        {"linked with tag",
         [&] { return names(_index.getLinksBySourceAndTargetId(id("meeting"), LinkTag::Attendee)); },
         {"alice", "bob"},
         false},
        {"A and B linking each other give B once",
         [&] { return names(_index.getLinksBySourceAndTargetId(id("alice"))); },
         {"bob", "meeting", "project", "task1"},
         false},
        {"tag on incoming links",
         [&] { return names(_index.getLinksBySourceAndTargetId(id("alice"), LinkTag::Attendee)); },
         {"meeting"},
         false},
        {"tag nobody uses",
         [&] { return names(_index.getLinksBySourceAndTargetId(id("alice"), QStringLiteral("Nope"))); },
         {},
         false},
        {"inactive record's links",
         [&] { return names(_index.getLinksBySourceAndTargetId(id("carol"))); },
         {"meeting"},
         false},
        {"project task",
         [&] { return names(_index.getLinksByTargetIdAndTags(id("task1"), taskTags)); },
         {"project"},
         false},
        {"meeting task",
         [&] { return names(_index.getLinksByTargetIdAndTags(id("task2"), taskTags)); },
         {"meeting"},
         false},
        {"task nobody links to with those tags",
         [&] { return names(_index.getLinksByTargetIdAndTags(id("task3"), taskTags)); },
         {},
         false},
        {"no tags", [&] { return names(_index.getLinksByTargetIdAndTags(id("task1"), {})); }, {}, false},
        {"sources of a target, any tag",
         [&] { return names(_index.getLinksByTargetId(id("alice"))); },
         {"bob", "meeting", "project", "task1"},
         false},
        {"child organisations",
         [&] { return names(_index.getLinksByTargetId(id("acme"))); },
         {"labs"},
         false},
        {"by ids: once each, active only",
         [&] {
             // Duplicates, an inactive id and an unknown id are all accepted. The answer holds
             // each active known record once, here acme and alice.
             return names(_index.getRecordsByIds(
                 {id("alice"), id("carol"), id("alice"), QStringLiteral("missing"), id("acme")}));
         },
         {"acme", "alice"},
         false},
        {"by ids: none", [&] { return names(_index.getRecordsByIds({})); }, {}, false},
        {"one record, inactive too",
         [&] {
             // getRecord returns inactive records as well, so carol is found while the list
             // queries leave her out.
             Names result;
             for (const char *name : {"carol", "task2"})
                 result.push_back(names(std::vector{_index.getRecord(id(name))}).front());
             return result;
         },
         {"carol", "task2"},
         true},
        {"unknown id",
         [&] { return _index.getRecord(QStringLiteral("missing")) ? Names{"found"} : Names{}; },
         {},
         true},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Names actual = c.run();
        Names expected = c.expected;
        // Unordered cases sort both lists, so only membership and count are compared.
        if (!c.ordered) {
            std::sort(actual.begin(), actual.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(actual, expected);
    }
}

// Lists longer than SQLite's limit on bound parameters must still be answered, both for ids and
// for tags.
TEST_F(IndexQueryTest, ListsLongerThanTheParameterLimit)
{
    SQLite::Database probe = raw();
    // Passing -1 to sqlite3_limit reads the current limit without changing it.
    const int limit = sqlite3_limit(probe.getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    ASSERT_GT(limit, 0);

    QStringList ids;
    ids.reserve(limit + 1);
    ids.append(id("alice"));
    while (ids.size() < limit)
        ids.append(QStringLiteral("missing-%1").arg(ids.size()));
    // carol goes into the middle and alice a second time just after it. The known ids are spread
    // over the list, so a query that split the list into parts would still have to find them all.
    ids.insert(ids.size() / 2, id("carol"));
    ids.insert(ids.size() / 2 + 1, id("alice"));
    ids.append(id("acme"));
    // The list now holds limit + 3 ids: alice twice, carol, acme, and missing ids for the rest.
    // The answer must be acme and alice once each.
    ASSERT_GT(ids.size(), limit);
    auto byIds = names(_index.getRecordsByIds(ids));
    std::sort(byIds.begin(), byIds.end());
    EXPECT_EQ(byIds, (std::vector<std::string>{"acme", "alice"}));

    QStringList tags;
    for (int i = 0; i < 1000; ++i)
        tags.append(QStringLiteral("unused-%1").arg(i));
    // Over a thousand unused tags plus ProjectTask twice. The project's link to task1 must come
    // back once.
    tags.append(LinkTag::ProjectTask);
    tags.append(LinkTag::ProjectTask);
    EXPECT_EQ(names(_index.getLinksByTargetIdAndTags(id("task1"), tags)),
              (std::vector<std::string>{"project"}));
}

} // namespace
