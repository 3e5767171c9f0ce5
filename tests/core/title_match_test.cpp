#include "records/index_record.h"
#include "store/index.h"
#include "store/title_match.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr qint64 day = 86400000;
constexpr qint64 now = 1'700'000'000'000;

std::optional<double> score(const char *title, const char *typed)
{
    return titlematch::matchScore(title, typed);
}

} // namespace

TEST(TitleMatch, LettersMustAppearInOrder)
{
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
    for (const auto &c : cases)
        EXPECT_GT(*score(c.tighter, c.typed), *score(c.looser, c.typed)) << c.tighter << " / " << c.looser;
}

TEST(TitleMatch, RecentEditsRankHigherAmongEqualMatches)
{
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
        record.assignCreateDate(now - row.age);
        record.assignLastUpdateDate(now - row.age);
        record.assignCreateDay(2023, 11, 14);
        record.assignActive(row.active);
        index.insertRecord(record);
    }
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
    EXPECT_EQ(titles("bmt"), (std::vector<QString>{QStringLiteral("Budget meeting")}));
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
