/*
 * Tests the tool's command line and how it picks a record set. Usage errors exit 2 before the data
 * folder exists, and failures while running exit 1. An unusable config.json fails and stays as it
 * was. The data folder falls back to the platform's per-user location when LOCALAPPDATA is unset.
 * The sets command lists the sets, and --set picks one by id or name. A set whose folder went
 * missing fails, while a set whose folder was never made is created on first use.
 */
#include "cli_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace clitest;

namespace {

class CliUsageTest : public CliFixture
{
};

TEST_F(CliUsageTest, HelpListsEveryCommandAndExitsZero)
{
    // Both spellings of help are tried after the day command, so help must win over a valid
    // command.
    for (const QString &flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        // Help wins over whatever else stands on the line.
        const CliResult result = run({QStringLiteral("day"), flag});
        ASSERT_EQ(result.exitCode, 0) << result;
        const QString text = QString::fromUtf8(result.out);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: tessary-cli"))) << result;
        for (const char *word :
             {"--profile", "--set", "--json", "--inactive", "sets", "day", "type", "search", "show", "links",
              "add", "title", "deactivate", "rebuild-index", "check"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << word;
        EXPECT_TRUE(result.err.isEmpty()) << result;
    }
    // No data folder may exist after help, which shows that help returns before any profile is set
    // up.
    EXPECT_FALSE(QFileInfo::exists(dataDir())) << "help must not touch the data folder";
}

struct UsageCase
{
    const char *name;
    QStringList args;
    const char *message; // part of the error line
};

class CliUsageErrorTest : public CliFixture, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P(CliUsageErrorTest, ExitsTwoWithoutTouchingTheDataFolder)
{
    // Exit code 2 marks a command line that was refused, as opposed to 1 for a failure while
    // running.
    const CliResult result = run(GetParam().args);
    EXPECT_EQ(result.exitCode, 2) << result;
    EXPECT_TRUE(result.out.isEmpty()) << result;
    const QString err = QString::fromUtf8(result.err);
    EXPECT_TRUE(err.startsWith(QStringLiteral("tessary-cli: "))) << result;
    EXPECT_TRUE(err.contains(QString::fromUtf8(GetParam().message))) << result;
    // A mistyped command line is refused before the profile is set up.
    EXPECT_FALSE(QFileInfo::exists(dataDir())) << result;
}

// Builds a QStringList from UTF-8 C strings so that each row of the case table stays on one line.
QStringList words(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Dates must be real calendar days in full yyyy-MM-dd form. --inactive is only accepted for
// search. A title with several words must be quoted. A person needs two non-empty names.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageErrorTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "No command"},
        UsageCase{"UnknownCommand", words({"frobnicate"}), "Unknown command \"frobnicate\""},
        UsageCase{"UnknownOption", words({"--verbose", "sets"}), "Unknown option \"--verbose\""},
        UsageCase{"OptionWithoutValue", words({"sets", "--set"}), "--set needs a value"},
        UsageCase{"SetsWithArgument", words({"sets", "x"}), "Too many arguments for sets"},
        UsageCase{"DayOutOfCalendar", words({"day", "2024-02-30"}), "not a date"},
        UsageCase{"DayShortForm", words({"day", "2024-2-5"}), "not a date"},
        UsageCase{"DayWithTime", words({"day", "2024-02-05T10:00"}), "not a date"},
        UsageCase{"DayTwice", words({"day", "2024-02-05", "2024-02-06"}), "Too many arguments"},
        UsageCase{"TypeMissing", words({"type"}), "Missing arguments for type"},
        UsageCase{"TypeUnknown", words({"type", "widget"}), "Unknown record type \"widget\""},
        UsageCase{"SearchMissing", words({"search"}), "Missing arguments for search"},
        UsageCase{"SearchTwoTexts", words({"search", "a", "b"}), "Too many arguments"},
        UsageCase{"InactiveOutsideSearch", words({"day", "--inactive"}), "--inactive"},
        UsageCase{"ShowMissing", words({"show"}), "Missing arguments for show"},
        UsageCase{"LinksTwoIds", words({"links", "a", "b"}), "Too many arguments"},
        UsageCase{"AddWithoutTitle", words({"add", "note"}), "Missing arguments for add"},
        UsageCase{"AddUnknownType", words({"add", "widget", "x"}), "Unknown record type"},
        UsageCase{"AddUnquotedTitle", words({"add", "note", "two", "words"}), "quote a title"},
        UsageCase{"AddPersonOneName", words({"add", "person", "Anna"}), "first and a last name"},
        UsageCase{"AddPersonEmptyName", words({"add", "person", "", "Smith"}), "non-empty"},
        UsageCase{"TitleWithoutText", words({"title", "id"}), "Missing arguments for title"},
        UsageCase{"TitleUnquoted", words({"title", "id", "two", "words"}), "Too many arguments for title"},
        UsageCase{"DeactivateWithoutId", words({"deactivate"}), "Missing arguments for deactivate"},
        UsageCase{"DeactivateTwoIds", words({"deactivate", "a", "b"}), "Too many arguments"},
        UsageCase{"InactiveOutsideSearchForTitle", words({"title", "a", "b", "--inactive"}), "--inactive"},
        UsageCase{"RebuildWithArgument", words({"rebuild-index", "now"}), "Too many arguments"},
        UsageCase{"CheckWithArgument", words({"check", "all"}), "Too many arguments"}),
    [](const ::testing::TestParamInfo<UsageCase> &info) { return std::string(info.param.name); });

TEST_F(CliUsageTest, UnusableConfigIsAFailureAndStaysUntouched)
{
    createProfile();
    const QString path = profileDir() + QStringLiteral("/config.json");
    // A truncated JSON document, which load refuses.
    const QByteArray broken = "{\"recordSets\": [";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
    }
    const CliResult result = run({QStringLiteral("sets")});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_TRUE(result.out.isEmpty()) << result;
    EXPECT_TRUE(result.err.startsWith("tessary-cli: ")) << result;
    EXPECT_TRUE(result.err.contains("config.json")) << result;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The refused file must still hold exactly the broken bytes, so nothing tried to repair it.
    EXPECT_EQ(file.readAll(), broken);
}

// Without LOCALAPPDATA the data folder is the platform's per-user folder of
// the application "Tessary", the same one the application itself uses.
TEST_F(CliUsageTest, WithoutLocalAppDataUsesTheApplicationsDataFolder)
{
    // Starts from the real environment, drops LOCALAPPDATA and points XDG_DATA_HOME into the
    // temporary folder, so the profile "p" should land at xdg/Tessary/p.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LOCALAPPDATA"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), _tmp.path() + QStringLiteral("/xdg"));
    const CliResult result =
        runRaw({QStringLiteral("--profile"), QStringLiteral("p"), QStringLiteral("sets")}, env);
    ASSERT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(QFileInfo::exists(_tmp.path() + QStringLiteral("/xdg/Tessary/p/config.json"))) << result;
}

class CliSetsTest : public CliFixture
{
};

TEST_F(CliSetsTest, ListsSetsWithTheCurrentOneMarked)
{
    createProfile();
    const QString defaultId = currentSetId();
    const QString defaultPath = setPath(defaultId);
    // The name holds a tab, to check how each output form handles it.
    const QString workPath = addRecordSet(QStringLiteral("work-id"), QStringLiteral("Work\tstuff"));

    const CliResult text = run({QStringLiteral("sets")});
    ASSERT_EQ(text.exitCode, 0) << text;
    // Text form: the current set is marked "* " and the others get two spaces. Then come id, name
    // and path separated by tabs, with the tab in the name turned into a space.
    EXPECT_EQ(text.outLines(),
              QStringList({QStringLiteral("* ") + defaultId + QStringLiteral("\tDefault\t") + defaultPath,
                           // A tab inside a name would break the columns.
                           QStringLiteral("  work-id\tWork stuff\t") + workPath}))
        << text;
    // The default set's folder is records/default inside the profile.
    EXPECT_EQ(defaultPath, profileDir() + QStringLiteral("/records/default"));

    const CliResult json = run({QStringLiteral("--json"), QStringLiteral("sets")});
    ASSERT_EQ(json.exitCode, 0) << json;
    // JSON keeps the name's tab and marks the current set with a boolean.
    const Json expected = Json::array(
        {Json{{"id", toStd(defaultId)}, {"name", "Default"}, {"path", toStd(defaultPath)}, {"current", true}},
         Json{{"id", "work-id"}, {"name", "Work\tstuff"}, {"path", toStd(workPath)}, {"current", false}}});
    EXPECT_EQ(json.out, QByteArray::fromStdString(expected.dump(2)) + '\n');
}

TEST_F(CliSetsTest, SetIsChosenByIdOrByName)
{
    createProfile();
    addRecordSet(QStringLiteral("work-id"), QStringLiteral("Work"));
    addRecordSet(QStringLiteral("home-a"), QStringLiteral("Home"));
    // Two sets share the name "Home", for the ambiguity check at the end.
    addRecordSet(QStringLiteral("home-b"), QStringLiteral("Home"));

    // The extra arguments go to the add run, so the record is stored in the Work set and not the
    // current one.
    const QString id = addRecord({QStringLiteral("note"), QStringLiteral("Quarterly plan")},
                                 {QStringLiteral("--set"), QStringLiteral("Work")});
    // The record went to the chosen set's folder and index, not the current one's.
    EXPECT_TRUE(QFileInfo::exists(setPath(QStringLiteral("work-id")) + QStringLiteral("/records/note/") + id +
                                  QStringLiteral(".dat")));
    EXPECT_TRUE(QFileInfo::exists(indexDir() + QStringLiteral("/work-id.db")));

    const Row row{id, QStringLiteral("note"), QStringLiteral("Quarterly plan")};
    // The set can be picked by name, by id, or with the joined --set=value form.
    for (const QString &choice :
         {QStringLiteral("Work"), QStringLiteral("work-id"), QStringLiteral("--set=Work")}) {
        const QStringList args = choice.startsWith(QLatin1Char('-'))
                                     ? QStringList{choice, QStringLiteral("day")}
                                     : QStringList{QStringLiteral("--set"), choice, QStringLiteral("day")};
        const CliResult result = run(args);
        ASSERT_EQ(result.exitCode, 0) << result;
        EXPECT_EQ(rowsOf(result), std::vector<Row>{row}) << choice.toStdString();
    }
    // The default set is still current and has no records, so today's listing is empty.
    const CliResult current = run({QStringLiteral("day")});
    ASSERT_EQ(current.exitCode, 0) << current;
    EXPECT_TRUE(current.out.isEmpty()) << current;

    const CliResult unknown = run({QStringLiteral("--set"), QStringLiteral("Play"), QStringLiteral("day")});
    EXPECT_EQ(unknown.exitCode, 1) << unknown;
    EXPECT_TRUE(unknown.err.contains("No record set named or with id \"Play\"")) << unknown;

    // Two sets share the name: neither may be picked silently.
    const CliResult ambiguous = run({QStringLiteral("--set"), QStringLiteral("Home"), QStringLiteral("day")});
    EXPECT_EQ(ambiguous.exitCode, 1) << ambiguous;
    EXPECT_TRUE(ambiguous.err.contains("Several record sets are named \"Home\"")) << ambiguous;
}

// Opening a Store creates a missing folder; for a set on a drive that is not
// mounted that would quietly start an empty set (and a rebuild would empty
// its index).
TEST_F(CliSetsTest, SetWhoseFolderIsMissingIsAFailure)
{
    createProfile();
    const QString path = addRecordSet(QStringLiteral("gone-id"), QStringLiteral("Gone"));
    const QString dbPath = indexDir() + QStringLiteral("/gone-id.db");
    QFile db(dbPath);
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write("an index that must survive");
    db.close();
    // Only the set's folder is removed; its config entry and index file stay.
    ASSERT_TRUE(QDir(path).removeRecursively());

    // Read, write, rebuild and check commands must all refuse the set, and none may make its
    // folder again.
    const QList<QStringList> commands = {{QStringLiteral("day")},
                                         {QStringLiteral("add"), QStringLiteral("note"), QStringLiteral("x")},
                                         {QStringLiteral("rebuild-index")},
                                         {QStringLiteral("check")}};
    for (const QStringList &command : commands) {
        const CliResult result = run(QStringList{QStringLiteral("--set"), QStringLiteral("Gone")} + command);
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.err.contains("does not exist")) << result;
        EXPECT_FALSE(QFileInfo::exists(path)) << command.join(QLatin1Char(' ')).toStdString();
    }
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), QByteArray("an index that must survive"));
}

// A set saved before saving made its folder: the folder the program proposed
// was never made, and neither was its index. Nothing is there to lose, so
// the set opens and its folder is made, as the window does.
TEST_F(CliSetsTest, SetWhoseProposedFolderWasNeverMadeOpens)
{
    createProfile();
    // A fixed id, with the folder path built under the profile's records folder but never created.
    const QString id = QStringLiteral("5b1d7c2e-8f4a-4c6b-9d3e-2a1f0e9b8c7d");
    const QString path = profileDir() + QStringLiteral("/records/") + id;
    Json config = readConfig();
    // The set is added straight to config.json, with no folder and no index file.
    config["recordSets"].push_back({{"id", toStd(id)}, {"name", "New"}, {"path", toStd(path)}});
    writeConfig(config);

    const CliResult added = run({QStringLiteral("--set"), QStringLiteral("New"), QStringLiteral("add"),
                                 QStringLiteral("note"), QStringLiteral("First")});
    EXPECT_EQ(added.exitCode, 0) << added;
    // Opening the set for the first time created its folder along with store.json.
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/store.json")));
    const CliResult found = run(
        {QStringLiteral("--set"), QStringLiteral("New"), QStringLiteral("search"), QStringLiteral("First")});
    // The record added to the new set is found there by search.
    EXPECT_EQ(found.outLines().size(), 1) << found;

    // Once opened, a folder that goes is a folder that went.
    ASSERT_TRUE(QDir(path).removeRecursively());
    const CliResult gone = run({QStringLiteral("--set"), QStringLiteral("New"), QStringLiteral("day")});
    EXPECT_EQ(gone.exitCode, 1) << gone;
    EXPECT_TRUE(gone.err.contains("does not exist")) << gone;
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
