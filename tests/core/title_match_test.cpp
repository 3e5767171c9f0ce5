/*
 * Tests fuzzy title matching: a typed text matches when its letters appear in the title in order,
 * with case ignored, and tighter matches and recent edits score higher. matchScore and
 * recencyBonus are checked alone. TitleList is checked by typing a sequence of texts into one list
 * and comparing each answer with a freshly filled list. The Index tests insert IndexRecord rows
 * and read them back through quickFind, including rows written by a second connection to the same
 * database file. All times are milliseconds, counted back from the fixed now.
 */
#include "records/index_record.h"
#include "store/index.h"
#include "store/title_match.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// One day in milliseconds, the unit of the times passed to the scoring functions.
constexpr qint64 day = 86400000;
constexpr qint64 now = 1'700'000'000'000;

// Wraps matchScore for C string literals; nullopt means no match.
std::optional<double> score(const char *title, const char *typed)
{
    return titlematch::matchScore(title, typed);
}

} // namespace

TEST(TitleMatch, LettersMustAppearInOrder)
{
    // "meetings" fails because it needs an s after the final g. The empty text matches any title,
    // yet nothing non-empty matches an empty title. The byte 0xff between a and b does not stop
    // "ab" from matching.
    const struct
    {
        const char *title;
        const char *typed;
        bool matches;
    } cases[] = {
        {"Meeting", "mtg", true},
        {"Meeting", "MTG", true},
        {"Meeting", "gtm", false},
        {"Meeting", "meetings", false},
        {"Café Zürich", "cz", true},
        {"Café Zürich", "ÉZÜ", true},
        {"Call with Ana", "call ana", true},
        {"Call with Ana", "", true},
        {"", "a", false},
        {"Budget", "budget", true},
        {"a\xff"
         "b",
         "ab", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(score(c.title, c.typed).has_value(), c.matches) << c.title << " / " << c.typed;
}

TEST(TitleMatch, TighterMatchesScoreHigher)
{
    // Each pair: the first title matches the typed text more tightly.
    const struct
    {
        const char *tighter;
        const char *looser;
        const char *typed;
    } cases[] = {
        {"Budget review", "Big used garden table", "bud"}, // together rather than spread out
        {"Project plan", "Paper trip and plan", "pp"},     // at word starts
        {"Plan", "The weekly plan", "plan"},               // earlier, and more of the title
        {"Plant", "Plaint", "plnt"},                       // fewer letters between
    };
    // Both titles must match, since each score is dereferenced.
    for (const auto &c : cases)
        EXPECT_GT(*score(c.tighter, c.typed), *score(c.looser, c.typed)) << c.tighter << " / " << c.looser;
}

TEST(TitleMatch, RecentEditsRankHigherAmongEqualMatches)
{
    // The bonus is 40 for an edit at now and 20 for one three days old, and it falls as the age
    // grows.
    EXPECT_DOUBLE_EQ(titlematch::recencyBonus(now, now), 40.0);
    EXPECT_DOUBLE_EQ(titlematch::recencyBonus(now - 3 * day, now), 20.0);
    EXPECT_GT(titlematch::recencyBonus(now - day, now), titlematch::recencyBonus(now - 30 * day, now));
    // A time after now counts as now.
    EXPECT_DOUBLE_EQ(titlematch::recencyBonus(now + day, now), 40.0);
}

TEST(TitleMatch, TheIndexRanksASmallTableOfTitles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Index index;
    index.init(dir.filePath(QStringLiteral("index.db")));
    // Ages are either 400 days or zero, so recency clearly separates the old titles from the
    // recent ones.
    const struct
    {
        const char *title;
        qint64 age;
        bool active;
    } rows[] = {
        {"Budget meeting", 400 * day, true},
        {"Budget", 400 * day, true},
        {"Big update of the garden", 0, true},
        {"Budget notes", 0, true},
        {"Budget old", 0, false},
        {"Call with Ana", 0, true},
    };
    for (const auto &row : rows) {
        IndexRecord record;
        record.assignType(QStringLiteral("note"));
        record.assignTitle(QString::fromUtf8(row.title));
        // Both dates get the same age, so the test does not depend on which one the ranking reads.
        record.assignCreateDate(now - row.age);
        record.assignLastUpdateDate(now - row.age);
        record.assignCreateDay(2023, 11, 14);
        record.assignActive(row.active);
        index.insertRecord(record);
    }
    // Collects titles in the order quickFind returns them, up to limit rows.
    const auto titles = [&](const char *typed, int limit = 10) {
        std::vector<QString> result;
        for (const SearchRecord &row : index.quickFind(QString::fromUtf8(typed), limit, now))
            result.push_back(row.title);
        return result;
    };
    // The recent "Budget notes" beats the old exact title; the loose match
    // in a recent title comes last; the inactive record never.
    EXPECT_EQ(titles("budg"), (std::vector<QString>{QStringLiteral("Budget notes"), QStringLiteral("Budget"),
                                                    QStringLiteral("Budget meeting"),
                                                    QStringLiteral("Big update of the garden")}));
    // Only "Budget meeting" has b, m and t in that order; "Big update of the garden" has no m.
    EXPECT_EQ(titles("bmt"), (std::vector<QString>{QStringLiteral("Budget meeting")}));
    // The limit must keep the first two rows of the same ranking, not two others.
    EXPECT_EQ(titles("budg", 2),
              (std::vector<QString>{QStringLiteral("Budget notes"), QStringLiteral("Budget")}));
    EXPECT_TRUE(titles("xyz").empty());
    // Nothing typed: the most recently edited first.
    const std::vector<QString> recent = titles("", 3);
    ASSERT_EQ(recent.size(), 3u);
    for (const QString &title : recent)
        EXPECT_TRUE(title == QStringLiteral("Big update of the garden") ||
                    title == QStringLiteral("Budget notes") || title == QStringLiteral("Call with Ana"))
            << title.toStdString();
}

// Typing on narrows the last matches instead of scoring every title again;
// whatever was typed before, the answer must be the one a fresh list gives.
TEST(TitleMatch, TypingOnGivesWhatAFreshListGives)
{
    const char *const titles[] = {
        "Budget meeting", "Budget",           "Big update",    "Café Zürich", "bud",
        "Board",          "Quarterly review", "Call with Ana", "Büdget",      "b u d"};
    // Row n gets title n and an edit time n days old, so row 1 is the most recent.
    const auto fill = [&](titlematch::TitleList &list) {
        int64_t row = 1;
        for (const char *title : titles) {
            list.add(row, title, now - row * day);
            ++row;
        }
    };
    const auto rows = [](titlematch::TitleList &list, const char *typed) {
        std::vector<int64_t> result;
        for (const auto &found : list.best(typed, 20, now))
            result.push_back(found.row);
        return result;
    };
    titlematch::TitleList typing;
    fill(typing);
    const char *const sequence[] = {"b", "bu",  "bud",  "budg", "bu", "bud m", "budm", "budmx",
                                    "c", "caf", "café", "",     "z",  "zü",    "BU",   "bUd"};
    // The same list is used across the whole sequence, so each step may start from the previous
    // answer. Shortened texts ("bu" after "budg"), new starts ("c", "z"), the empty text and case
    // changes must all give what a new list gives.
    for (const char *typed : sequence) {
        titlematch::TitleList fresh;
        fill(fresh);
        EXPECT_EQ(rows(typing, typed), rows(fresh, typed)) << typed;
    }
    // Titles replaced many times over (the text they leave behind is
    // compacted on the way) and removed.
    for (int i = 0; i < 2000; ++i) {
        typing.remove(2);
        typing.add(2, i % 2 ? "Budget draft" : "Budget", now - 2 * day);
    }
    typing.remove(5);
    // Row 99 was never added; removing it must change nothing.
    typing.remove(99);
    titlematch::TitleList fresh;
    int64_t row = 1;
    // The fresh list is the expected state: row 2 renamed, row 5 gone, and the rest as first
    // filled.
    for (const char *title : titles) {
        if (row == 2)
            fresh.add(row, "Budget draft", now - 2 * day);
        else if (row != 5)
            fresh.add(row, title, now - row * day);
        ++row;
    }
    for (const char *typed : {"bud", "budget d", "", "caf"}) {
        const std::vector<int64_t> expected = rows(fresh, typed);
        EXPECT_EQ(rows(typing, typed), expected) << typed;
        // Row 5, the removed "bud", must not come back in any answer.
        EXPECT_EQ(std::count(expected.begin(), expected.end(), 5), 0);
    }
    // Only "Budget draft" has a d after "budget ".
    EXPECT_EQ(rows(typing, "budget d"), std::vector<int64_t>{2});
}

// The titles kept in memory follow writes made through the index and by
// another connection to the same database.
TEST(TitleMatch, TheIndexFollowsWritesToItsTitles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("index.db"));
    Index index;
    index.init(path);
    // Inserting with an id already in the index replaces that row, which the rename below relies
    // on.
    const auto insert = [](Index &into, const char *id, const char *title, bool active = true) {
        IndexRecord record;
        record.assignId(QString::fromUtf8(id));
        record.assignType(QStringLiteral("note"));
        record.assignTitle(QString::fromUtf8(title));
        record.assignCreateDate(now);
        record.assignLastUpdateDate(now);
        record.assignCreateDay(2023, 11, 14);
        record.assignActive(active);
        into.insertRecord(record);
    };
    const auto titles = [&](const char *typed) {
        std::vector<QString> result;
        for (const SearchRecord &row : index.quickFind(QString::fromUtf8(typed), 10, now))
            result.push_back(row.title);
        return result;
    };
    insert(index, "a0000000-0000-4000-8000-000000000001", "Budget");
    EXPECT_EQ(titles("bud"), std::vector<QString>{QStringLiteral("Budget")});
    // Renamed here.
    insert(index, "a0000000-0000-4000-8000-000000000001", "Garden");
    EXPECT_TRUE(titles("bud").empty());
    EXPECT_EQ(titles("gar"), std::vector<QString>{QStringLiteral("Garden")});
    // Written by another connection.
    {
        // The second Index opens the same file and is destroyed at the closing brace, before the
        // next search.
        Index other;
        other.init(path);
        insert(other, "a0000000-0000-4000-8000-000000000002", "Garage door");
    }
    EXPECT_EQ(titles("gar"), (std::vector<QString>{QStringLiteral("Garden"), QStringLiteral("Garage door")}));
    // Made inactive, then deleted.
    insert(index, "a0000000-0000-4000-8000-000000000001", "Garden", false);
    EXPECT_EQ(titles("gar"), std::vector<QString>{QStringLiteral("Garage door")});
    index.deleteRecord(QStringLiteral("a0000000-0000-4000-8000-000000000002"));
    EXPECT_TRUE(titles("gar").empty());
}
