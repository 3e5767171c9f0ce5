/*
 * Tests AppConfig, which loads a profile's config.json from under LOCALAPPDATA and keeps it in
 * static state. It creates defaults on first run and keeps unknown members and key order when it
 * writes. It refuses unusable files with ConfigError without rewriting them. The tests also cover
 * key-path get and set and record set edits. SetUp points LOCALAPPDATA at a temporary folder and
 * resets AppConfig; TearDown resets it again and restores the variable, so no test sees another's
 * state. Tests that load more than once call reset between loads.
 */
#include "app/app_config.h"
#include "app/app_logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

class AppConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_tmp.isValid());
        // The previous value is kept so that TearDown can put it back for later tests.
        _previous = qgetenv("LOCALAPPDATA");
        qputenv("LOCALAPPDATA", _tmp.path().toUtf8());
        AppConfig::reset();
    }

    void TearDown() override
    {
        AppConfig::reset();
        qputenv("LOCALAPPDATA", _previous);
    }

    QString dataDir() const { return _tmp.path() + QStringLiteral("\\Tessary"); }
    QString profileDir(const QString &profile) const { return dataDir() + QLatin1Char('/') + profile; }

    Json readConfig() const
    {
        // Parses the file on disk, so the checks cover what AppConfig saved, not just its state in
        // memory.
        const QByteArray bytes = readAll(AppConfig::configFilePath());
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    }

    // Writes a config.json for the profile before load() runs.
    void writeConfig(const QString &profile, const QByteArray &text)
    {
        QDir().mkpath(profileDir(profile));
        writeAll(profileDir(profile) + QStringLiteral("/config.json"), text);
    }

    QTemporaryDir _tmp;
    QByteArray _previous;
};

// Unknown members (theme, custom, zeta) stand around the known ones, and the current set is the
// second, "b".
const QByteArray twoSets = R"({
  "theme": "green",
  "custom": {"keep": [1, 2]},
  "recordSets": [
    {"id": "a", "name": "First", "path": "/tmp/first"},
    {"id": "b", "name": "Second", "path": "/tmp/second"}
  ],
  "currentRecordSet": "b",
  "zeta": true
})";

TEST_F(AppConfigTest, FirstRunCreatesProfileWithDefaultRecordSet)
{
    AppConfig::load(QStringLiteral("t1"));

    const QString profile = profileDir(QStringLiteral("t1"));
    EXPECT_EQ(AppConfig::configPath(), profile);
    EXPECT_TRUE(QFileInfo(profile + QStringLiteral("/indexes")).isDir());
    EXPECT_TRUE(QFileInfo(profile + QStringLiteral("/records/default")).isDir());

    const Json config = readConfig();
    ASSERT_TRUE(config.is_object());
    // Members of the default configuration come first, then the ones added.
    std::vector<std::string> keys;
    for (auto it = config.begin(); it != config.end(); ++it)
        keys.push_back(it.key());
    // A first run writes the default members in this order.
    EXPECT_EQ(keys, (std::vector<std::string>{"window", "indexDBPath", "recordSets", "currentRecordSet"}));
    EXPECT_EQ(config["indexDBPath"], toStd(profile));
    ASSERT_EQ(config["recordSets"].size(), 1u);
    EXPECT_EQ(config["recordSets"][0]["name"], "Default");
    EXPECT_EQ(config["recordSets"][0]["path"], toStd(profile + QStringLiteral("/records/default")));
    EXPECT_EQ(config["currentRecordSet"], config["recordSets"][0]["id"]);
    EXPECT_EQ(AppConfig::currentRecordSet().name, QStringLiteral("Default"));
    // A new set id has 36 characters, the length of a UUID written with hyphens.
    EXPECT_EQ(AppConfig::currentRecordSetId().size(), 36);

    // Two-space indentation, as the file is meant to be read by people too.
    const QByteArray text = readAll(AppConfig::configFilePath());
    EXPECT_TRUE(text.startsWith("{\n  \"window\": {\n    \"width\": "));

    // The first line the run appended to the log file names the file.
    const QByteArray logText = readAll(profile + QStringLiteral("/tessary.log"));
    // The log file's first line, cut at the first newline.
    const QByteArray firstLine = logText.left(logText.indexOf('\n'));
    EXPECT_TRUE(firstLine.contains("] [debug] [Store] Log file path: ")) << firstLine.constData();
    EXPECT_TRUE(firstLine.endsWith("/tessary.log"));
}

TEST_F(AppConfigTest, ProfileNames)
{
    struct Case
    {
        std::optional<QString> argument;
        QString expectedPath;
    };
    // No argument gives the profile "prod", and blanks around a name are trimmed, so "  work \t"
    // becomes "work".
    const std::vector<Case> cases = {
        {std::nullopt, profileDir(QStringLiteral("prod"))},
        {QStringLiteral("  work \t"), profileDir(QStringLiteral("work"))},
        // Blanks only give an empty profile: the files lie in the data folder.
        {QStringLiteral("   "), dataDir() + QLatin1Char('/')},
    };
    for (const Case &c : cases) {
        AppConfig::reset();
        AppConfig::load(c.argument);
        EXPECT_EQ(AppConfig::configPath(), c.expectedPath);
        EXPECT_TRUE(QFileInfo::exists(c.expectedPath + QStringLiteral("/config.json")));
        EXPECT_TRUE(QFileInfo(c.expectedPath + QStringLiteral("/indexes")).isDir());
    }
}

TEST_F(AppConfigTest, ExistingConfigKeepsUnknownMembersAndOrder)
{
    writeConfig(QStringLiteral("p"), twoSets);
    AppConfig::load(QStringLiteral("p"));
    EXPECT_EQ(AppConfig::currentRecordSet().name, QStringLiteral("Second"));
    ASSERT_EQ(AppConfig::recordSets().size(), 2u);

    // Setting a member that the file lacks adds it after the existing ones, so the original key
    // order is kept.
    AppConfig::setValue({QStringLiteral("window"), QStringLiteral("width")}, QStringLiteral("800.0"));
    const Json config = readConfig();
    std::vector<std::string> keys;
    for (auto it = config.begin(); it != config.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"theme", "custom", "recordSets", "currentRecordSet", "zeta",
                                              "window"}));
    EXPECT_EQ(config["custom"], Json::parse(R"({"keep": [1, 2]})"));
    EXPECT_EQ(config["zeta"], true);
    EXPECT_EQ(config["window"]["width"], "800.0");
}

TEST_F(AppConfigTest, MissingCurrentRecordSetIsRepaired)
{
    // The current id is changed to one that no set has.
    QByteArray text = twoSets;
    text.replace("\"currentRecordSet\": \"b\"", "\"currentRecordSet\": \"gone\"");
    writeConfig(QStringLiteral("p"), text);
    AppConfig::load(QStringLiteral("p"));

    // Load falls back to the first set, writes that choice back to the file and logs an error.
    EXPECT_EQ(AppConfig::currentRecordSetId(), QStringLiteral("a"));
    EXPECT_EQ(AppConfig::currentRecordSet().name, QStringLiteral("First"));
    EXPECT_EQ(readConfig()["currentRecordSet"], "a");
    const QByteArray logText = readAll(profileDir(QStringLiteral("p")) + QStringLiteral("/tessary.log"));
    EXPECT_TRUE(logText.contains("] [error] [Store] Error loading current record set: "));
}

TEST_F(AppConfigTest, UnusableConfigStopsAndLeavesFileUntouched)
{
    // Each pair is a file's text and a phrase the error message must contain; the message also has
    // to name the file.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"{not json", QStringLiteral("not valid JSON")},
        {"[1, 2]", QStringLiteral("not a JSON object")},
        {R"({"currentRecordSet": "a"})", QStringLiteral("no \"recordSets\"")},
        {R"({"recordSets": {}, "currentRecordSet": "a"})", QStringLiteral("no \"recordSets\"")},
        {R"({"recordSets": [], "currentRecordSet": "a"})", QStringLiteral("empty")},
        {R"({"recordSets": [{"id": "a", "name": "A", "path": "/x"}]})", QStringLiteral("currentRecordSet")},
        {R"({"recordSets": [{"id": "a", "name": "A", "path": "/x"}], "currentRecordSet": 3})",
         QStringLiteral("currentRecordSet")},
        {R"({"recordSets": [{"id": "a", "path": "/x"}], "currentRecordSet": "a"})", QStringLiteral("name")},
        {"\xff\xfe", QStringLiteral("not valid JSON")},
    };
    for (const auto &[text, fault] : cases) {
        AppConfig::reset();
        writeConfig(QStringLiteral("bad"), text);
        const QString file = profileDir(QStringLiteral("bad")) + QStringLiteral("/config.json");
        try {
            AppConfig::load(QStringLiteral("bad"));
            // Reaching this line means load accepted a file it should have refused.
            ADD_FAILURE() << "loaded " << text.constData();
        } catch (const ConfigError &e) {
            EXPECT_TRUE(e.message().contains(file)) << e.what();
            EXPECT_TRUE(e.message().contains(fault)) << e.what();
        }
        // Whatever the fault, the file keeps the bytes it was written with.
        EXPECT_EQ(readAll(file), text);
    }
}

TEST_F(AppConfigTest, GetAndSetValueFollowTheKeyPath)
{
    AppConfig::load(QStringLiteral("v"));
    const QStringList path = {QStringLiteral("pane"), QStringLiteral("width")};
    // The profile has no "pane" member yet, so there is no value.
    EXPECT_FALSE(AppConfig::getValue(path).has_value());

    AppConfig::setValue({QStringLiteral("pane")}, QStringLiteral("flat"));
    // Running into a non-object before the end gives that value itself.
    EXPECT_EQ(AppConfig::getValue(path), Json("flat"));

    // Setting through a non-object member replaces it with an object.
    AppConfig::setValue(path, QStringLiteral("800.0"));
    EXPECT_EQ(readConfig()["pane"], Json::parse(R"({"width": "800.0"})"));
    EXPECT_EQ(AppConfig::getValue(path), Json("800.0"));
    EXPECT_EQ(AppConfig::getValue({QStringLiteral("pane")}), Json::parse(R"({"width": "800.0"})"));

    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type and fit one initializer list.
    for (auto call :
         {+[] { AppConfig::getValue({}); }, +[] { AppConfig::setValue({}, QStringLiteral("x")); }}) {
        try {
            call();
            ADD_FAILURE() << "empty keys accepted";
        } catch (const ArgumentError &e) {
            EXPECT_STREQ(e.what(), "Keys list cannot be empty");
        }
    }
}

TEST_F(AppConfigTest, RecordSetEditsMoveToTheEnd)
{
    writeConfig(QStringLiteral("p"), twoSets);
    AppConfig::load(QStringLiteral("p"));

    // Adding the new set "c" puts it last, and editing "a" moves it from first to last with its
    // members in id, name, path order.
    AppConfig::setRecordSet({QStringLiteral("c"), QStringLiteral("Third"), QStringLiteral("/tmp/third")});
    AppConfig::setRecordSet({QStringLiteral("a"), QStringLiteral("Renamed"), QStringLiteral("/tmp/first")});

    const Json sets = readConfig()["recordSets"];
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0]["id"], "b");
    EXPECT_EQ(sets[1]["id"], "c");
    EXPECT_EQ(sets[2]["id"], "a");
    EXPECT_EQ(sets[2]["name"], "Renamed");
    std::vector<std::string> keys;
    for (auto it = sets[2].begin(); it != sets[2].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "path"}));
}

TEST_F(AppConfigTest, DeletingRecordSets)
{
    writeConfig(QStringLiteral("p"), twoSets);
    AppConfig::load(QStringLiteral("p"));

    // Deleting a set that is not current leaves the current one.
    AppConfig::setRecordSet({QStringLiteral("c"), QStringLiteral("Third"), QStringLiteral("/tmp/third")});
    // "a" is not the current set, so "b" stays current.
    AppConfig::deleteRecordSet(QStringLiteral("a"));
    EXPECT_EQ(AppConfig::currentRecordSetId(), QStringLiteral("b"));
    EXPECT_EQ(readConfig()["recordSets"].size(), 2u);

    // Deleting the current one, first in the list, makes the next one current.
    AppConfig::deleteRecordSet(QStringLiteral("b"));
    EXPECT_EQ(AppConfig::currentRecordSetId(), QStringLiteral("c"));
    EXPECT_EQ(readConfig()["currentRecordSet"], "c");

    // The last one stays.
    const QByteArray before = readAll(AppConfig::configFilePath());
    // Deleting the only remaining set is refused: the file is not rewritten and a warning is
    // logged.
    AppConfig::deleteRecordSet(QStringLiteral("c"));
    EXPECT_EQ(AppConfig::recordSets().size(), 1u);
    EXPECT_EQ(readAll(AppConfig::configFilePath()), before);
    const QByteArray logText = readAll(profileDir(QStringLiteral("p")) + QStringLiteral("/tessary.log"));
    EXPECT_TRUE(logText.contains("] [warning] [Store] Cannot delete the last record set"));
}

TEST_F(AppConfigTest, SetCurrentRecordSet)
{
    writeConfig(QStringLiteral("p"), twoSets);
    AppConfig::load(QStringLiteral("p"));
    AppConfig::setCurrentRecordSet(QStringLiteral("a"));
    EXPECT_EQ(AppConfig::currentRecordSet().path, QStringLiteral("/tmp/first"));
    EXPECT_EQ(readConfig()["currentRecordSet"], "a");
    // An unknown id throws ArgumentError and leaves the saved current set as it was.
    EXPECT_THROW(AppConfig::setCurrentRecordSet(QStringLiteral("zz")), ArgumentError);
    EXPECT_EQ(readConfig()["currentRecordSet"], "a");
}

} // namespace
