/*
 * Tests that tessary-cli copes with damaged or hostile data in a profile: a record file with a
 * value of the wrong type, index rows whose id leads out of the records folder, and control
 * characters in titles. It also covers record set ids and record folders that leave their folders,
 * and symbolic links that dangle or loop. Each test starts from a fresh profile with three records
 * added through the CLI. It then damages files directly, or through a Store opened in this process
 * on the same set folder and index file. Damage is expected to give exit code 1, keep the good
 * records listed and name the bad record or file.
 */
#include "cli_fixture.h"

#include "records/index_record.h"
#include "records/note.h"
#include "store/index.h"
#include "store/store.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

using namespace clitest;

namespace {

class CliDamagedFilesTest : public CliFixture
{
protected:
    void SetUp() override
    {
        createProfile();
        _setId = currentSetId();
        // Record files live at <set>/records/<type>/<id>.dat; see file() below.
        _records = setPath(_setId) + QStringLiteral("/records");
        _good = addRecord({QStringLiteral("note"), QStringLiteral("Good notes")});
        _bad = addRecord({QStringLiteral("task"), QStringLiteral("Bad task")});
        _other = addRecord({QStringLiteral("task"), QStringLiteral("Other task")});
    }

    std::unique_ptr<Store> openStore()
    {
        // Opens the same index file the CLI uses: <indexDir>/<setId>.db. Callers keep the store
        // inside a block so that it is destroyed before the CLI runs.
        auto store = std::make_unique<Store>(setPath(_setId),
                                             indexDir() + QLatin1Char('/') + _setId + QStringLiteral(".db"));
        store->init();
        return store;
    }

    QString file(const QString &type, const QString &id) const
    {
        return _records + QLatin1Char('/') + type + QLatin1Char('/') + id + QStringLiteral(".dat");
    }

    QString _setId;
    QString _records;
    QString _good;
    QString _bad;
    QString _other;
};

// One damaged record costs only its own line; the error names it and its file.
TEST_F(CliDamagedFilesTest, ListingsShowTheGoodRecordsAndNameEachBadOne)
{
    // Takes the bad task's JSON out of its framed file, sets priority to text, and writes it back
    // in the same framing. Only the JSON value is damaged.
    Json json = Json::parse(recordEntryBytes(file(QStringLiteral("task"), _bad)).toStdString());
    json["priority"] = "urgent";
    writeRecordFile(file(QStringLiteral("task"), _bad), QByteArray::fromStdString(json.dump()));

    const CliResult day = run({QStringLiteral("day")});
    // Exit code 1 signals the damaged record, yet both good records are still listed. The error
    // gives the type, the id and the file relative to the set folder.
    EXPECT_EQ(day.exitCode, 1) << day;
    EXPECT_EQ(rowsOf(day), (std::vector<Row>{{_other, QStringLiteral("task"), QStringLiteral("Other task")},
                                             {_good, QStringLiteral("note"), QStringLiteral("Good notes")}}))
        << day;
    EXPECT_EQ(day.err, QStringLiteral("tessary-cli: Cannot read task %1 (records/task/%1.dat): the value of "
                                      "\"priority\" must be an integer, not text\n")
                           .arg(_bad)
                           .toUtf8())
        << day;

    const CliResult json2 = run({QStringLiteral("--json"), QStringLiteral("day")});
    EXPECT_EQ(json2.exitCode, 1) << json2;
    // The --json listing also keeps exactly the two readable records.
    EXPECT_EQ(Json::parse(json2.out.toStdString()).size(), 2u) << json2;

    // Rows in the index that cannot name a record file are bad records too.
    {
        auto store = openStore();
        IndexRecord row;
        // An id with "../" segments could never come from the CLI's own add, so the row is written
        // straight into the index.
        row.assignId(QStringLiteral("../../outside"));
        row.assignType(QStringLiteral("task"));
        row.assignTitle(QStringLiteral("Crafted task"));
        row.assignCreated(QDateTime::currentMSecsSinceEpoch());
        store->index().insertRecord(row);
        // Closes the index before the CLI processes open the same file.
        store->index().close();
    }
    struct Case
    {
        QStringList args;
        std::vector<Row> rows;
    };
    // type and search are expected to keep the damaged task in their rows. Only the crafted row is
    // reported, and its error gives the id with no file path.
    const std::vector<Case> cases = {
        {{QStringLiteral("type"), QStringLiteral("task")},
         {{_bad, QStringLiteral("task"), QStringLiteral("Bad task")},
          {_other, QStringLiteral("task"), QStringLiteral("Other task")}}},
        {{QStringLiteral("search"), QStringLiteral("task")},
         {{_bad, QStringLiteral("task"), QStringLiteral("Bad task")},
          {_other, QStringLiteral("task"), QStringLiteral("Other task")}}},
    };
    for (const Case &c : cases) {
        const CliResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(rowsOf(result), c.rows) << result;
        EXPECT_TRUE(result.err.startsWith("tessary-cli: Cannot read task ../../outside: ")) << result;
    }
}

// Titles are text from files: control characters must not reach a terminal
// in listings, while --json keeps them as JSON escapes.
TEST_F(CliDamagedFilesTest, ControlCharactersInTitlesAreShownEscaped)
{
    // The title holds ESC, BEL, NUL and the single-character C1 CSI (0x9b), each followed by
    // ordinary text.
    const QString title = QStringLiteral("Red") + QChar(0x1b) + QStringLiteral("[31m bell") + QChar(7) +
                          QStringLiteral(" nul") + QChar(0) + QStringLiteral(" csi") + QChar(0x9b) +
                          QStringLiteral("end");
    QString id;
    {
        auto store = openStore();
        Note note;
        note.assignTitle(title);
        store->storeRecord(note);
        id = note.id();
    }
    // Each control character is expected as a backslash-x escape with two upper-case hex digits,
    // for example ESC becomes \x1B.
    const QString shown = QStringLiteral("Red\\x1B[31m bell\\x07 nul\\x00 csi\\x9Bend");
    for (const QStringList &args :
         {QStringList{QStringLiteral("day")}, QStringList{QStringLiteral("type"), QStringLiteral("note")},
          QStringList{QStringLiteral("search"), QStringLiteral("bell")}}) {
        const CliResult result = run(args);
        EXPECT_EQ(result.exitCode, 0) << result;
        // 0x9b is checked as its UTF-8 bytes C2 9B, since the output is UTF-8.
        EXPECT_FALSE(result.out.contains('\x1b') || result.out.contains('\x07') ||
                     result.out.contains('\0') || result.out.contains("\xc2\x9b"))
            << result;
        bool found = false;
        for (const Row &row : rowsOf(result))
            found = found || (row.id == id && row.title == shown);
        EXPECT_TRUE(found) << result;
    }
    const CliResult shownJson = run({QStringLiteral("show"), id});
    EXPECT_FALSE(shownJson.out.contains('\x1b')) << shownJson;
    EXPECT_TRUE(shownJson.out.contains("\\u001b")) << shownJson;

    const CliResult json = run({QStringLiteral("--json"), QStringLiteral("search"), QStringLiteral("bell")});
    ASSERT_EQ(json.exitCode, 0) << json;
    // In --json output the title must survive unchanged, with every control character intact.
    EXPECT_EQ(Json::parse(json.out.toStdString())[0]["title"], toStd(title));
}

// A record set id from config.json names the index file; one that leads out
// of the indexes folder is refused before anything is opened or deleted.
TEST_F(CliDamagedFilesTest, RecordSetIdThatLeavesTheIndexFolderIsRefused)
{
    // Two levels up from the indexes folder: the data folder, outside the profile.
    const QString id = QStringLiteral("../../victim");
    // cleanPath resolves the "../" segments, so the assertion below proves the test really points
    // outside the profile.
    const QString victim = QDir::cleanPath(indexDir() + QLatin1Char('/') + id + QStringLiteral(".db"));
    ASSERT_FALSE(victim.startsWith(profileDir()));
    QFile db(victim);
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write("not an index of ours");
    db.close();
    Json config = readConfig();
    // The new set's path is the real set folder, so only its id is bad.
    config["recordSets"].push_back({{"id", toStd(id)}, {"name", "Victim"}, {"path", toStd(setPath(_setId))}});
    writeConfig(config);

    for (const QStringList &command :
         {QStringList{QStringLiteral("rebuild-index")}, QStringList{QStringLiteral("day")},
          QStringList{QStringLiteral("add"), QStringLiteral("note"), QStringLiteral("x")}}) {
        // Each command is run against the bad set through --set.
        const CliResult result =
            run(QStringList{QStringLiteral("--set"), QStringLiteral("Victim")} + command);
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.err.contains("cannot name an index file")) << result;
    }
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // The bytes must be untouched: the file was neither opened as an index nor deleted.
    EXPECT_EQ(db.readAll(), QByteArray("not an index of ours"));
    db.close();
    QFile::remove(victim);
}

TEST_F(CliDamagedFilesTest, RecordFolderOutsideTheSetIsRefused)
{
    const QString storeJson = setPath(_setId) + QStringLiteral("/store.json");
    QFile config(storeJson);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the set's store.json so that record_dir climbs one level above the set folder.
    config.write(R"({"id":"s","record_dir":"../escaped","theme":"blue"})");
    config.close();
    // This is where records would land if "../escaped" were followed: the set folder's parent plus
    // "escaped".
    const QString escaped = QFileInfo(setPath(_setId)).path() + QStringLiteral("/escaped");

    for (const QStringList &command :
         {QStringList{QStringLiteral("add"), QStringLiteral("note"), QStringLiteral("x")},
          QStringList{QStringLiteral("check")}, QStringList{QStringLiteral("rebuild-index")}}) {
        const CliResult result = run(command);
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.err.contains("lies outside the record set's folder")) << result;
    }
    // None of the three commands may create the escaped folder.
    EXPECT_FALSE(QFileInfo::exists(escaped));
}

// A link that leads nowhere is named as such, not as a file that vanished.
TEST_F(CliDamagedFilesTest, CheckNamesDanglingLinksAndLoops)
{
    const QString dir = _records + QStringLiteral("/note/");
    // QFile::link takes the target first and the link name second. This link points at a file in
    // the temporary folder that never exists.
    ASSERT_TRUE(
        QFile::link(_tmp.path() + QStringLiteral("/nowhere.dat"), dir + QStringLiteral("dangling.dat")));
    // loop-a points to loop-b and loop-b back to loop-a, so neither resolves.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("loop-b.dat"), dir + QStringLiteral("loop-a.dat")));
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("loop-a.dat"), dir + QStringLiteral("loop-b.dat")));

    const CliResult checked = run({QStringLiteral("check")});
    EXPECT_EQ(checked.exitCode, 1) << checked;
    QMap<QString, QString> problems;
    // check prints one line per problem: the path relative to the records folder, a tab, then the
    // description.
    for (const QString &line : checked.outLines())
        problems.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    EXPECT_EQ(problems.value(QStringLiteral("note/dangling.dat")),
              QStringLiteral("the file is a symbolic link to %1, which does not exist")
                  .arg(_tmp.path() + QStringLiteral("/nowhere.dat")))
        << checked;
    for (const QString &loop : {QStringLiteral("note/loop-a.dat"), QStringLiteral("note/loop-b.dat")})
        EXPECT_EQ(problems.value(loop), QStringLiteral("the file is a symbolic link in a loop of links"))
            << checked;
    // check must report the dangling link without creating its target.
    EXPECT_FALSE(QFileInfo::exists(_tmp.path() + QStringLiteral("/nowhere.dat")));
}

} // namespace
