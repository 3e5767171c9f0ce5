/*
 * Checks that each paged listing of the index returns, page by page, exactly the rows of the
 * matching unpaged listing and in the same order. A fixture fills a fresh temporary index with
 * rows that tie on title and on creation time, and includes some inactive rows. Each case asks for
 * pages of 1, 2, 3 and 50 rows. It feeds each page's cursor into the next request until no cursor
 * comes back, then compares the joined ids with the whole listing.
 */
#include "records/index_record.h"
#include "store/index.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace {

// Reduces rows to their ids, so two listings are compared by which rows they hold and in what
// order, not by other fields.
std::vector<QString> ids(const std::vector<SearchRecord> &rows)
{
    std::vector<QString> result;
    for (const SearchRecord &row : rows)
        result.push_back(row.id);
    return result;
}

// Titles that share their text and their creation time, LIKE's wildcards and
// escape character, case and accents, inactive rows and two types, written
// in an order unlike both orders the listings use.
class IndexPagingTest : public ::testing::Test
{
protected:
    // Runs before every test, so each test starts from its own empty index.
    void SetUp() override
    {
        _index.init(_dir.filePath(QStringLiteral("index.db")));
        // The three equal "Abbott, Ina" titles and the empty title make ties on title. For those
        // rows, only the cursor's other keys can keep pages from skipping or repeating rows.
        const char *titles[] = {"Abbott, Ina",
                                "abacus",
                                "Zebra ab",
                                "Budget 100%",
                                "Budget 100_",
                                "back\\slash",
                                "Cabin",
                                "Abbott, Ina",
                                "ABBA",
                                "Café ab",
                                "Caf\u00e9",
                                "Alpha",
                                "Bravo",
                                "Cab",
                                "Abbott, Ina",
                                "crab",
                                "Ab",
                                "b",
                                "",
                                "Abbey"};
        const qint64 start = QDateTime(QDate(2025, 3, 1), QTime(9, 0)).toMSecsSinceEpoch();
        int i = 0;
        for (const char *title : titles) {
            // Each title is written twice, as a person and as a note, so 20 titles give 40 rows.
            // Type filters see 20 rows each.
            for (const QString &type : {QStringLiteral("person"), QStringLiteral("note")}) {
                auto row = std::make_shared<IndexRecord>();
                row->assignType(type);
                row->assignTitle(QString::fromUtf8(title));
                // The path is built from the id the new row already carries.
                row->assignPath(type + QLatin1Char('/') + row->id() + QStringLiteral(".dat"));
                // Every third record shares its time with the one before.
                const qint64 created = start - (i - i % 3) * 60000;
                // Worked numbers: i = 0, 1, 2 give an offset of 0. i = 3, 4, 5 give 3 minutes
                // earlier, and so on. Times tie in runs of three, later rows are older, and a run
                // can span a person and a note of different titles.
                row->assignCreateDate(created);
                // The day fields come from the same instant in local time, so they match the
                // stored millisecond time.
                const QDate day = QDateTime::fromMSecsSinceEpoch(created).date();
                row->assignCreateDay(day.year(), day.month(), day.day());
                row->assignLastUpdateDate(created);
                // Rows i = 3, 10, 17, 24, 31 and 38 are inactive, six of the forty.
                row->assignActive(i % 7 != 3);
                _index.insertRecord(*row);
                ++i;
            }
        }
    }

    // Declared before _index, so the folder is created first and removed only after the index is
    // destroyed.
    QTemporaryDir _dir;
    Index _index;
};

TEST_F(IndexPagingTest, TitleSearchPagesGiveTheWholeSearchInItsOrder)
{
    // The texts cover case, LIKE's wildcards and escape, an accent, an empty text and one that
    // matches nothing. Each is searched for both values of active.
    for (const char *text : {"ab", "AB", "", "%", "_", "\\", "100%", "é", "b", "Abbott, Ina", "nothing"}) {
        for (int active : {1, 0}) {
            const std::vector<SearchRecord> whole =
                _index.searchRecordsByTitle(active, QString::fromUtf8(text));
            // A limit of 50 is larger than the 40 rows, so the whole search must fit in one page
            // with no cursor.
            for (int limit : {1, 2, 3, 50}) {
                SCOPED_TRACE(::testing::Message()
                             << "text " << text << ", active " << active << ", limit " << limit);
                std::vector<SearchRecord> paged;
                std::optional<Index::TitleRowCursor> after;
                do {
                    Index::Page<Index::TitleRowCursor> page =
                        _index.searchRecordsByTitlePage(active, QString::fromUtf8(text), after, limit);
                    ASSERT_LE(page.rows.size(), static_cast<size_t>(limit));
                    paged.insert(paged.end(), page.rows.begin(), page.rows.end());
                    // The loop ends when a page returns no next cursor.
                    after = page.next;
                } while (after);
                EXPECT_EQ(ids(paged), ids(whole));
            }
        }
    }
}

TEST_F(IndexPagingTest, LetterPagesGiveTheWholeLetterListingInItsOrder)
{
    // The patterns cover each case of a first letter, one that begins with a backslash, and a bare
    // wildcard. The type "task" has no rows, so its listing and its paging must both come back
    // empty.
    for (const char *pattern : {"A%", "a%", "B%", "C%", "Z%", "\\%%", "%"}) {
        for (const char *type : {"person", "note", "task"}) {
            const std::vector<SearchRecord> whole =
                _index.getRecordsByTypeAndTitle(QString::fromUtf8(pattern), QString::fromUtf8(type));
            for (int limit : {1, 2, 3, 50}) {
                SCOPED_TRACE(::testing::Message()
                             << "pattern " << pattern << ", type " << type << ", limit " << limit);
                std::vector<SearchRecord> paged;
                std::optional<Index::DateRowCursor> after;
                do {
                    Index::Page<Index::DateRowCursor> page = _index.getRecordsByTypeAndTitlePage(
                        QString::fromUtf8(pattern), QString::fromUtf8(type), after, limit);
                    ASSERT_LE(page.rows.size(), static_cast<size_t>(limit));
                    paged.insert(paged.end(), page.rows.begin(), page.rows.end());
                    after = page.next;
                } while (after);
                EXPECT_EQ(ids(paged), ids(whole));
            }
        }
    }
}

} // namespace
