/*
 * Tests the CLI's find command against three notes stored directly through a Store in this
 * process: two active and one inactive, each with body text in a one-insert document. Plain output
 * is one "id TAB type TAB title TAB snippet" line per hit, best first; --json gives objects with a
 * rank. The checks cover prefix matching, --limit, --inactive, a tab inside the text, and an
 * accent-free query that matches "Café". Query text made of search syntax must still exit 0. Usage
 * errors exit with 2.
 */
#include "cli_fixture.h"

#include "records/note.h"
#include "store/store.h"
#include "test_support.h"

#include <memory>

using namespace clitest;

namespace {

QString document(const QString &text)
{
    // Builds a one-element array with the text and a closing newline; "Hi" becomes
    // [{"insert":"Hi\n"}].
    Json ops = Json::array();
    ops.push_back(Json{{"insert", toStd(text) + "\n"}});
    return toQString(ops.dump());
}

// The id, type and title of each "id TAB type TAB title TAB snippet" line.
std::vector<Row> foundRows(const CliResult &result)
{
    std::vector<Row> rows;
    for (const QString &line : result.outLines()) {
        const QStringList fields = line.split(u'\t');
        // Each line must have four fields. The first three are kept whenever there are at least
        // three, so one bad line still lets the row comparison report its rows.
        EXPECT_EQ(fields.size(), 4) << line.toStdString();
        if (fields.size() >= 3)
            rows.push_back({fields[0], fields[1], fields[2]});
    }
    return rows;
}

// Notes with text, stored in this process on the CLI's record set.
class CliFindTest : public CliFixture
{
protected:
    void SetUp() override
    {
        createProfile();
        const QString id = currentSetId();
        Store store(setPath(id), indexDir() + QLatin1Char('/') + id + QStringLiteral(".db"));
        store.init();
        testsupport::ScopedRecordingSink sink;
        const auto add = [&](const QString &title, const QString &text, bool active) {
            auto note = std::make_shared<Note>();
            note->assignTitle(title);
            note->setNotes(document(text));
            note->assignActive(active);
            store.storeRecord(*note);
            // Returns the note's id once it is stored, for use in the expected rows.
            return note->id();
        };
        _call = add(QStringLiteral("Call with Ana"),
                    QStringLiteral("We spoke about the budget\tand the Café"), true);
        _budget = add(QStringLiteral("Budget"), QStringLiteral("Numbers for next year"), true);
        _old = add(QStringLiteral("Old plan"), QStringLiteral("An old budget"), false);
    }

    QString _call;
    QString _budget;
    QString _old;
};

TEST_F(CliFindTest, ListsMatchesBestFirstWithAOneLineSnippet)
{
    // "budg" matches "Budget" and "budget" as a prefix. The inactive note is left out, so there
    // are two hits.
    const CliResult result = run({QStringLiteral("find"), QStringLiteral("budg")});
    ASSERT_EQ(result.exitCode, 0) << result;
    const QStringList lines = result.outLines();
    ASSERT_EQ(lines.size(), 2) << result;
    // The title hit first; the tab inside the note does not split its line.
    EXPECT_EQ(lines[0].split(u'\t'), (QStringList{_budget, QStringLiteral("note"), QStringLiteral("Budget"),
                                                  QStringLiteral("Numbers for next year")}));
    // The note's tab is expected as a space in the snippet, so the line still splits into exactly
    // four fields.
    EXPECT_EQ(lines[1].split(u'\t'),
              (QStringList{_call, QStringLiteral("note"), QStringLiteral("Call with Ana"),
                           QStringLiteral("We spoke about the budget and the Café")}));

    const CliResult limited = run(
        {QStringLiteral("find"), QStringLiteral("budget"), QStringLiteral("--limit"), QStringLiteral("1")});
    ASSERT_EQ(limited.exitCode, 0) << limited;
    EXPECT_EQ(foundRows(limited),
              (std::vector<Row>{{_budget, QStringLiteral("note"), QStringLiteral("Budget")}}));

    const CliResult inactive =
        run({QStringLiteral("find"), QStringLiteral("--inactive"), QStringLiteral("budget")});
    ASSERT_EQ(inactive.exitCode, 0) << inactive;
    EXPECT_EQ(foundRows(inactive),
              (std::vector<Row>{{_old, QStringLiteral("note"), QStringLiteral("Old plan")}}));
}

TEST_F(CliFindTest, JsonGivesObjectsWithSnippetAndRank)
{
    const CliResult result =
        run({QStringLiteral("--json"), QStringLiteral("find"), QStringLiteral("cafe budget")});
    ASSERT_EQ(result.exitCode, 0) << result;
    const Json list = Json::parse(result.out.toStdString());
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 1u);
    const Json &hit = list[0];
    std::vector<std::string> keys;
    for (auto it = hit.begin(); it != hit.end(); ++it)
        keys.push_back(it.key());
    // Key order is part of the expected output, not just the set of keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "title", "snippet", "rank"}));
    EXPECT_EQ(hit["id"], toStd(_call));
    EXPECT_EQ(hit["type"], "note");
    EXPECT_EQ(hit["title"], "Call with Ana");
    EXPECT_EQ(hit["snippet"], "We spoke about the budget and the Café");
    EXPECT_EQ(hit["rank"], 1);
}

TEST_F(CliFindTest, NoMatchAndHostileTextExitZero)
{
    for (const char *typed : {"nothing-like-it", "\"", "*", "NEAR(", "AND", "-", "\"budget"}) {
        const CliResult result =
            run({QStringLiteral("find"), QStringLiteral("--"), QString::fromUtf8(typed)});
        EXPECT_EQ(result.exitCode, 0) << typed << result;
        EXPECT_TRUE(result.err.isEmpty()) << typed << result;
    }
    const CliResult json = run({QStringLiteral("--json"), QStringLiteral("find"), QStringLiteral("zzz")});
    ASSERT_EQ(json.exitCode, 0) << json;
    // No hit gives an empty JSON array, not empty output.
    EXPECT_EQ(Json::parse(json.out.toStdString()), Json::array());
}

TEST_F(CliFindTest, WrongCommandLinesExitTwo)
{
    // The cases are: no query; two queries; --limit with no value, a negative value or a
    // non-number; and --limit given to search.
    for (const QStringList &args :
         {QStringList{QStringLiteral("find")},
          QStringList{QStringLiteral("find"), QStringLiteral("a"), QStringLiteral("b")},
          QStringList{QStringLiteral("find"), QStringLiteral("a"), QStringLiteral("--limit")},
          QStringList{QStringLiteral("find"), QStringLiteral("a"), QStringLiteral("--limit=-1")},
          QStringList{QStringLiteral("find"), QStringLiteral("a"), QStringLiteral("--limit=ten")},
          QStringList{QStringLiteral("search"), QStringLiteral("a"), QStringLiteral("--limit=3")}}) {
        const CliResult result = run(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(u' ').toStdString() << result;
    }
}

} // namespace
