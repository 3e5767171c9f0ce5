/*
 * Tests full-text search over the store's index: how typed text becomes a match expression, which
 * words of a record are indexed, and how Index::searchFullText ranks, pages, filters by activity
 * and builds highlighted snippets. FullTextTest stores notes through a TempStore and searches
 * through its index, keeping every stored record in _held so later steps can read ids. Later tests
 * follow the index through edits, deletes, writes of a second Store on the same database,
 * attachment names, and rebuilds by IndexBuilder. Indexes made without the full-text tables or
 * with an earlier layout get new empty tables marked pending until a rebuild. Some tests open the
 * SQLite file directly to inspect record_text and record_text_fts.
 */
#include "records/meeting.h"
#include "records/note.h"
#include "records/person.h"
#include "records/task.h"
#include "store/full_text.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "test_support.h"
#include "util/file_copy_queue.h"
#include "util/iso_time.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <set>

using testsupport::TempStore;

namespace {

// A rich-text document with one line of plain text.
QString document(const QString &text)
{
    // One insert op whose text ends in a newline, the document form plainTextOfDocument reads.
    Json ops = Json::array();
    ops.push_back(Json{{"insert", toStd(text) + "\n"}});
    return toQString(ops.dump());
}

std::vector<QString> titlesOf(const std::vector<FullTextHit> &hits)
{
    // Keeps the hits' rank order, which the ranking and paging tests rely on.
    std::vector<QString> titles;
    for (const FullTextHit &hit : hits)
        titles.push_back(hit.record.title);
    return titles;
}

class FullTextTest : public ::testing::Test
{
protected:
    std::shared_ptr<Note> storeNote(const QString &title, const QString &text, bool active = true)
    {
        // Each note is stored at once and kept in _held, so its id can be looked up later.
        auto note = std::make_shared<Note>();
        note->assignTitle(title);
        note->setNotes(document(text));
        note->assignActive(active);
        _temp.store().storeRecord(*note);
        _held.push_back(note);
        return note;
    }

    // active 1 asks for active records and 0 for inactive ones, as the later tests show.
    std::vector<QString> find(const QString &text, int active = 1, int offset = 0, int limit = 100)
    {
        return titlesOf(_temp.store().index().searchFullText(text, active, offset, limit));
    }

    testsupport::ScopedRecordingSink _sink;
    TempStore _temp;
    std::vector<std::shared_ptr<KSRecord>> _held;
};

} // namespace

// Every word is quoted so operators and punctuation stay plain text, and only the last unquoted
// word gets the trailing * for prefix matching. A closing quoted phrase gets none and its inner
// spaces collapse to one; a lone quote is dropped or splits a word. Words with no letters or
// digits vanish, so input made only of these gives an empty expression.
TEST(FullTextQuery, UserTextBecomesQuotedTerms)
{
    const struct
    {
        const char *typed;
        const char *expression;
    } cases[] = {
        {"budget", R"("budget"*)"},
        {"  call   with ana ", R"("call" "with" "ana"*)"},
        {R"("weekly plan" budg)", R"("weekly plan" "budg"*)"},
        {R"(budg "weekly   plan")", R"("budg" "weekly plan")"},
        {"AND OR NOT", R"("AND" "OR" "NOT"*)"},
        {"NEAR(a b)", R"x("NEAR(a" "b)"*)x"},
        {"-budget", R"("-budget"*)"},
        {"bud*get", R"("bud*get"*)"},
        {R"(lone " quote)", R"("lone" "quote"*)"},
        {R"(a"b)", R"("a" "b"*)"},
        {"{_title}: x", R"("{_title}:" "x"*)"},
        {"Zürich café", R"("Zürich" "café"*)"},
        // Nothing to search for.
        {"", ""},
        {R"(")", ""},
        {R"("")", ""},
        {"* - ( ) : ^", ""},
        {R"(" * ")", ""},
    };
    // The typed text is printed with any failure to show which case broke.
    for (const auto &c : cases) {
        EXPECT_EQ(fulltext::matchExpression(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expression))
            << c.typed;
    }
}

TEST(FullTextBody, HoldsWhatAUserTypedAndNoMachineValues)
{
    auto person = std::make_shared<Person>();
    testsupport::ScopedRecordingSink sink;
    person->setFirstName(QStringLiteral("Ana"));
    person->setLastName(QStringLiteral("Silva"));
    person->setEmail(QStringLiteral("ana@example.org"));
    person->setWorkPhone(QStringLiteral("+351 21 000"));
    person->setCompany(QStringLiteral("Acme"));
    person->setNotes(document(QStringLiteral("Knows the budget")));
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(QStringLiteral("0b7c6f8e-1111-4222-8333-944445555666"));
    link->setRecordType(RecordType::Org);
    link->addTag(LinkTag::Member);
    person->assignLinks({link});

    // The body holds names, contact details, company, the notes' plain text and the link's tag
    // name, but not ids, the type name or dates.
    const QString body = fulltext::bodyOfRecordJson(person->toJson());
    for (const char *expected :
         {"Ana", "Silva", "ana@example.org", "+351 21 000", "Acme", "Knows the budget", "Member"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(expected))) << expected;
    // The title is indexed on its own; ids, type and dates are no words.
    EXPECT_FALSE(body.contains(person->id()));
    // The start of the linked record's id must not be in the body either.
    EXPECT_FALSE(body.contains(QStringLiteral("0b7c6f8e")));
    EXPECT_FALSE(body.contains(QStringLiteral("person")));

    auto meeting = std::make_shared<Meeting>();
    meeting->setDescription(QStringLiteral("Quarterly review"));
    ActionItem item;
    item.actionName = QStringLiteral("Send minutes");
    meeting->setActionItems({item});
    const QString meetingBody = fulltext::bodyOfRecordJson(meeting->toJson());
    EXPECT_TRUE(meetingBody.contains(QStringLiteral("Quarterly review")));
    EXPECT_TRUE(meetingBody.contains(QStringLiteral("Send minutes")));
    // An action item's name is indexed but its id is not.
    EXPECT_FALSE(meetingBody.contains(item.id));

    auto task = std::make_shared<Task>();
    task->setDueDate(IsoDateTime::local(QDate(2024, 5, 17)));
    // A due date adds no year to the words.
    EXPECT_FALSE(fulltext::bodyOfRecordJson(task->toJson()).contains(QStringLiteral("2024")));
}

TEST(FullTextBody, PlainTextOfADocument)
{
    // Inserts that are not text, such as the image, are skipped, and attributes are ignored. The
    // final newline is dropped, giving "Call Ana\nabout money".
    EXPECT_EQ(fulltext::plainTextOfDocument(
                  QStringLiteral(R"([{"insert":"Call "},{"insert":"Ana","attributes":{"bold":true}},)"
                                 R"({"insert":{"image":"x.png"}},{"insert":"\nabout money\n"}])")),
              QStringLiteral("Call Ana\nabout money"));
    // An empty text gives an empty body.
    EXPECT_EQ(fulltext::plainTextOfDocument(QString()), QString());
    // A text that is not a document is indexed as it stands.
    EXPECT_EQ(fulltext::plainTextOfDocument(QStringLiteral("plain words")), QStringLiteral("plain words"));
}

TEST_F(FullTextTest, CaseAccentsPrefixAndPhrases)
{
    // The two notes differ only in case and accents, so case- and accent-folding tokens let both
    // match every spelling below.
    storeNote(QStringLiteral("Call with Ana"), QStringLiteral("The budget for the Café in Zürich is tight"));
    storeNote(QStringLiteral("Travel"),
              QStringLiteral("Zurich trip, cafe visits, tight plan for the budget"));
    storeNote(QStringLiteral("Other"), QStringLiteral("Nothing of the kind"));

    const struct
    {
        const char *typed;
        std::vector<QString> found;
    } cases[] = {
        {"budget", {QStringLiteral("Call with Ana"), QStringLiteral("Travel")}},
        {"cafe", {QStringLiteral("Call with Ana"), QStringLiteral("Travel")}},
        {"CAFÉ", {QStringLiteral("Call with Ana"), QStringLiteral("Travel")}},
        {"ZURICH", {QStringLiteral("Call with Ana"), QStringLiteral("Travel")}},
        {"budg", {QStringLiteral("Call with Ana"), QStringLiteral("Travel")}},
        // Only the last word is a prefix.
        {"budg tight", {}},
        {"zurich tig", {QStringLiteral("Call with Ana"), QStringLiteral("Travel")}},
        {R"("budget for")", {QStringLiteral("Call with Ana")}},
        {R"("tight plan")", {QStringLiteral("Travel")}},
        {R"("plan tight")", {}},
        {"ana", {QStringLiteral("Call with Ana")}},
        {"nothing", {QStringLiteral("Other")}},
    };
    for (const auto &c : cases) {
        // Sorted because only which notes are found matters here, not their rank.
        std::vector<QString> found = find(QString::fromUtf8(c.typed));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.typed;
    }
}

TEST_F(FullTextTest, HostileTextNeverFailsTheQuery)
{
    // The note's own text contains operator-like words, quotes and a star, so the checks below can
    // show they match as plain words.
    storeNote(QStringLiteral("AND NEAR"), QStringLiteral("the budget AND the plan - NEAR( us \"quoted\" *"));
    for (const char *typed : {"\"",
                              "\"\"",
                              "\"\"\"",
                              "*",
                              "**",
                              "-",
                              "- budget",
                              "AND",
                              "OR",
                              "NOT",
                              "budget AND",
                              "NEAR(",
                              "NEAR(a b",
                              "NEAR(\"a\" \"b\", 2)",
                              "(",
                              ")",
                              "((budget",
                              "budget)",
                              "{",
                              "{_body}",
                              "_title:budget",
                              "^budget",
                              "budget:",
                              ":",
                              "'",
                              "' OR 1=1 --",
                              "\\",
                              "\"budget",
                              "budget\"",
                              "\"quoted\"*",
                              "+",
                              "%_%",
                              "\x01\x02",
                              "\xE2\x80\x8B",
                              "\xEE\x80\x80"}) {
        // Covers lone quotes, stars, operators, column filters, SQL-looking text, control
        // characters, a zero-width space and a private-use character; none may throw.
        EXPECT_NO_THROW(find(QString::fromUtf8(typed))) << typed;
    }
    // Words that look like operators are plain words.
    EXPECT_EQ(find(QStringLiteral("AND")), (std::vector<QString>{QStringLiteral("AND NEAR")}));
    // "NEAR(" is quoted and prefix-matched, so it finds the note whose title and body contain
    // NEAR.
    EXPECT_EQ(find(QStringLiteral("NEAR(")), (std::vector<QString>{QStringLiteral("AND NEAR")}));
    EXPECT_EQ(find(QStringLiteral("\"quoted")), (std::vector<QString>{QStringLiteral("AND NEAR")}));
    // A lone quote or a lone star gives an empty expression and no hits.
    EXPECT_TRUE(find(QStringLiteral("\"")).empty());
    EXPECT_TRUE(find(QStringLiteral("*")).empty());
}

TEST_F(FullTextTest, TheIndexFollowsEditsActivityAndDeletes)
{
    auto note = storeNote(QStringLiteral("Call with Ana"), QStringLiteral("about the budget"));
    EXPECT_EQ(find(QStringLiteral("budget")), (std::vector<QString>{QStringLiteral("Call with Ana")}));

    note->setNotes(document(QStringLiteral("about the invoice")));
    // Storing the edited note replaces its indexed words: the old word no longer matches.
    _temp.store().storeRecord(*note);
    EXPECT_TRUE(find(QStringLiteral("budget")).empty());
    EXPECT_EQ(find(QStringLiteral("invoice")), (std::vector<QString>{QStringLiteral("Call with Ana")}));

    // A new title is found, the old one no longer.
    note->setTitle(QStringLiteral("Meeting with Bo"));
    _temp.store().storeRecord(*note);
    EXPECT_TRUE(find(QStringLiteral("ana")).empty());
    EXPECT_EQ(find(QStringLiteral("bo")), (std::vector<QString>{QStringLiteral("Meeting with Bo")}));

    // Inactive records are left out unless asked for.
    note->setActive(false);
    _temp.store().storeRecord(*note);
    EXPECT_TRUE(find(QStringLiteral("invoice")).empty());
    // The inactive note is found only with active 0.
    EXPECT_EQ(find(QStringLiteral("invoice"), 0), (std::vector<QString>{QStringLiteral("Meeting with Bo")}));

    // A row written without its text (a row read back from the index) keeps
    // the words the index had.
    std::shared_ptr<IndexRecord> row = _temp.store().getIndexRecord(note->id());
    ASSERT_NE(row, nullptr);
    // A row read back from the index carries no full text.
    ASSERT_FALSE(row->fullText());
    row->assignActive(true);
    // Inserting that row changes its activity but keeps the indexed words, so the note is found
    // again with the default filter.
    _temp.store().index().insertRecord(*row);
    EXPECT_EQ(find(QStringLiteral("invoice")), (std::vector<QString>{QStringLiteral("Meeting with Bo")}));

    _temp.store().index().deleteRecord(note->id());
    EXPECT_TRUE(find(QStringLiteral("invoice")).empty());
    EXPECT_TRUE(find(QStringLiteral("invoice"), 0).empty());
    // A separate read-only connection checks that deleteRecord left no text row and no match in
    // the full-text table.
    SQLite::Database db(_temp.dbPath().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM record_text").getInt(), 0);
    EXPECT_EQ(
        db.execAndGet("SELECT count(*) FROM record_text_fts WHERE record_text_fts MATCH 'invoice'").getInt(),
        0);
}

TEST_F(FullTextTest, TitleHitsComeFirstAndPagesGiveEveryHitOnce)
{
    // The body hits repeat the word, so BM25 alone would rank them higher.
    for (int i = 0; i < 5; ++i)
        storeNote(QStringLiteral("Body %1").arg(i), QStringLiteral("budget budget budget budget"));
    // One long title mentions the word once; "Budget" below is a one-word title with no body.
    storeNote(QStringLiteral("A long title that mentions the budget once among many other words"),
              QStringLiteral("unrelated"));
    storeNote(QStringLiteral("Budget"), QString());

    const std::vector<QString> all = find(QStringLiteral("budget"));
    ASSERT_EQ(all.size(), 7u);
    // Both title hits come before all five body hits.
    EXPECT_EQ(std::set<QString>(all.begin(), all.begin() + 2),
              (std::set<QString>{
                  QStringLiteral("Budget"),
                  QStringLiteral("A long title that mentions the budget once among many other words")}));
    // The shortest title ranks first among title hits.
    EXPECT_EQ(all.front(), QStringLiteral("Budget"));

    // Pages of every size, starting in either part, add up to the same list.
    for (int limit : {1, 2, 3, 5}) {
        std::vector<QString> paged;
        // Seven hits with offsets up to 9: with limit 3, offsets 0, 3 and 6 give 3, 3 and 1, and 9
        // gives none; the concatenation must equal the unpaged list, with no duplicate or gap
        // where title hits end.
        for (int offset = 0; offset < 10; offset += limit) {
            const std::vector<QString> page = find(QStringLiteral("budget"), 1, offset, limit);
            EXPECT_LE(page.size(), static_cast<size_t>(limit));
            paged.insert(paged.end(), page.begin(), page.end());
        }
        EXPECT_EQ(paged, all) << limit;
    }
}

TEST_F(FullTextTest, SnippetsHighlightTheMatchedWords)
{
    storeNote(QStringLiteral("Call"), QStringLiteral("We spoke about the budget of the Café"));
    // "budg" prefix-matches "budget" and "cafe" matches "Café" through accent folding; the snippet
    // marks the words as stored.
    const std::vector<FullTextHit> hits =
        _temp.store().index().searchFullText(QStringLiteral("cafe budg"), 1, 0, 10);
    ASSERT_EQ(hits.size(), 1u);
    const QString start{QChar(fulltext::highlightStart)};
    const QString end{QChar(fulltext::highlightEnd)};
    EXPECT_TRUE(hits[0].snippet.contains(start + QStringLiteral("budget") + end))
        << hits[0].snippet.toStdString();
    EXPECT_TRUE(hits[0].snippet.contains(start + QStringLiteral("Café") + end));
    // plainSnippet removes the marks and gives back the original text.
    EXPECT_EQ(fulltext::plainSnippet(hits[0].snippet),
              QStringLiteral("We spoke about the budget of the Café"));

    // The marks never come from a record's own text.
    storeNote(QStringLiteral("Marks"), start + QStringLiteral("odd") + end);
    const std::vector<FullTextHit> odd =
        _temp.store().index().searchFullText(QStringLiteral("marks"), 1, 0, 10);
    ASSERT_EQ(odd.size(), 1u);
    // It is found through its title, and the snippet keeps "odd" without the marks, so marks come
    // only from the search.
    EXPECT_EQ(odd[0].snippet, QStringLiteral("odd"));
}

TEST_F(FullTextTest, StoredTextsOfEverySizeComeBackWhole)
{
    // The texts are kept compressed, one stream after the other through
    // the same compressor; each must come back as it went in.
    QString big;
    QString lastLine;
    for (int i = 0; big.size() < 300000; ++i) {
        // Varied numbers keep lines distinct: i=1 gives 1*7919 % 100003 + 200000 = 207919. Only
        // lastLine is searched for later.
        lastLine = QStringLiteral("line %1").arg(i * 7919 % 100003 + 200000);
        big += lastLine + QStringLiteral(" of a long note with ünïcode, ");
    }
    // One character, a short text, one of more than 300000 characters, and a short one after it,
    // stored in that order.
    const QString texts[] = {QStringLiteral("x"), QStringLiteral("A short note"), big,
                             QStringLiteral("After the long one")};
    for (int i = 0; i < 4; ++i)
        storeNote(QStringLiteral("Size %1").arg(i), texts[i]);
    for (int i = 0; i < 4; ++i) {
        const QString id = _held[static_cast<size_t>(i)]->id();
        const std::vector<FullTextHit> hits =
            _temp.store().index().searchFullText(QStringLiteral("\"Size %1\"").arg(i), 1, 0, 10);
        ASSERT_EQ(hits.size(), 1u) << i;
        EXPECT_EQ(hits[0].record.id, id);
    }
    // Snippets come from the stored text: a word near the end of the long
    // note is found and shown.
    const std::vector<FullTextHit> deep =
        _temp.store().index().searchFullText(QLatin1Char('"') + lastLine + QLatin1Char('"'), 1, 0, 10);
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_TRUE(fulltext::plainSnippet(deep[0].snippet).contains(lastLine)) << deep[0].snippet.toStdString();
    const std::vector<FullTextHit> after =
        _temp.store().index().searchFullText(QStringLiteral("after"), 1, 0, 10);
    ASSERT_EQ(after.size(), 1u);
    // The note stored after the long one comes back unchanged.
    EXPECT_EQ(fulltext::plainSnippet(after[0].snippet), QStringLiteral("After the long one"));
}

TEST_F(FullTextTest, ARebuildFindsWhatIncrementalStoresFound)
{
    storeNote(QStringLiteral("Call with Ana"), QStringLiteral("The budget for the Café"));
    storeNote(QStringLiteral("Budget review"), QStringLiteral("numbers"));
    storeNote(QStringLiteral("Old"), QStringLiteral("budget from last year"), false);
    auto person = std::make_shared<Person>();
    person->setFirstName(QStringLiteral("Bea"));
    person->setLastName(QStringLiteral("Budget"));
    person->setEmail(QStringLiteral("bea@example.org"));
    _temp.store().storeRecord(*person);
    _held.push_back(person);

    // Six words, each searched among active and then inactive records, give twelve result lists.
    const auto everything = [this] {
        std::vector<std::vector<QString>> results;
        for (const char *typed : {"budget", "cafe", "bea", "example", "numbers", "year"}) {
            results.push_back(find(QString::fromUtf8(typed), 1));
            results.push_back(find(QString::fromUtf8(typed), 0));
        }
        return results;
    };
    const auto incremental = everything();
    // "budget" among active records: the Café note, the "Budget review" title and the person with
    // that last name; "Old" is inactive.
    EXPECT_EQ(incremental[0].size(), 3u);

    // The rebuild reads the record files into a new database; reopening makes the store use it.
    const IndexBuildReport report = IndexBuilder::rebuild(_temp.store().recordDir(), _temp.dbPath());
    ASSERT_TRUE(report.replaced) << report.failure.toStdString();
    _temp.reopen();
    EXPECT_EQ(everything(), incremental);
    // A rebuild leaves nothing pending.
    EXPECT_FALSE(_temp.store().index().fullTextPending());
}

// The names of attached files are words of their record, in the index
// that stores make and in the one a rebuild makes.
TEST_F(FullTextTest, AttachedFileNamesAreFound)
{
    auto note = storeNote(QStringLiteral("Call"), QStringLiteral("nothing much"));
    Store &store = _temp.store();
    const QString folder = store.attachmentsFolder(note->type(), note->id());
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto attach = [&](const QString &name) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    attach(QStringLiteral("Quarterly-Report.pdf"));
    // A copy still under way is not an attachment yet.
    attach(FileCopy::partialPrefix + QStringLiteral("0a1b2c3d-0000-4000-8000-000000000001") +
           FileCopy::partialSuffix);
    // Names are indexed only when indexAttachmentNames runs, so nothing matches yet.
    EXPECT_TRUE(find(QStringLiteral("quarterly")).empty());
    store.indexAttachmentNames(note->type(), note->id());
    // Both words come from the hyphenated file name.
    EXPECT_EQ(find(QStringLiteral("quarterly report")), std::vector<QString>{QStringLiteral("Call")});
    // The temporary file's name added nothing.
    EXPECT_TRUE(find(QStringLiteral("copy")).empty());

    // A save of the record keeps them, and a rebuild finds them too.
    note->setNotes(document(QStringLiteral("something else")));
    // Storing the record's new text keeps its attachment names in the index.
    store.storeRecord(*note);
    EXPECT_EQ(find(QStringLiteral("quarterly")), std::vector<QString>{QStringLiteral("Call")});
    ASSERT_TRUE(IndexBuilder::rebuild(store.recordDir(), _temp.dbPath()).replaced);
    _temp.reopen();
    EXPECT_EQ(find(QStringLiteral("quarterly")), std::vector<QString>{QStringLiteral("Call")});
    EXPECT_EQ(find(QStringLiteral("something")), std::vector<QString>{QStringLiteral("Call")});

    // Removed again.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Quarterly-Report.pdf")));
    // Indexing again after the file is gone drops its name but keeps the record's text.
    _temp.store().indexAttachmentNames(note->type(), note->id());
    EXPECT_TRUE(find(QStringLiteral("quarterly")).empty());
    EXPECT_EQ(find(QStringLiteral("something")), std::vector<QString>{QStringLiteral("Call")});
    // A record the index does not hold is left out of it.
    _temp.store().indexAttachmentNames(note->type(), QStringLiteral("b0000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(_temp.store().getIndexRecord(QStringLiteral("b0000000-0000-4000-8000-000000000001")), nullptr);
}

// An index made before the words were indexed, or with the words in an
// earlier layout: the tables are made anew, empty, until the next rebuild.
class OlderFullTextTest : public FullTextTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(OlderFullTextTest, GetsAnEmptyTableUntilTheNextRebuild)
{
    storeNote(QStringLiteral("Call with Ana"), QStringLiteral("about the budget"));
    EXPECT_FALSE(_temp.store().index().fullTextPending());
    // The store's own index connection is closed before a second connection changes the schema.
    _temp.store().index().close();
    {
        SQLite::Database db(_temp.dbPath().toStdString(), SQLite::OPEN_READWRITE);
        // Drops all four full-text objects, then runs the parameter to set up one of the older
        // states.
        db.exec("DROP TABLE record_text_fts");
        db.exec("DROP VIEW record_text_plain");
        db.exec("DROP TABLE record_text_body");
        db.exec("DROP TABLE record_text");
        db.exec(GetParam());
    }
    // The schema version is read before reopening, to show that recreating the tables does not
    // change it.
    const int versionBefore = [&] {
        SQLite::Database db(_temp.dbPath().toStdString(), SQLite::OPEN_READONLY);
        return db.execAndGet("PRAGMA user_version").getInt();
    }();
    _temp.reopen();
    {
        SQLite::Database db(_temp.dbPath().toStdString(), SQLite::OPEN_READONLY);
        // Reopening made the three full-text objects anew.
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM sqlite_master WHERE name IN ('record_text_fts', "
                                "'record_text_plain', 'record_text_body')")
                      .getInt(),
                  3);
        EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), versionBefore);
    }
    EXPECT_TRUE(_temp.store().index().fullTextPending());
    // The new tables start empty, so the note stored earlier is not found.
    EXPECT_TRUE(find(QStringLiteral("budget")).empty());
    // Records stored from now on are found at once.
    storeNote(QStringLiteral("New"), QStringLiteral("budget again"));
    // A store writes into the new tables straight away.
    EXPECT_EQ(find(QStringLiteral("budget")), (std::vector<QString>{QStringLiteral("New")}));

    // Opening again keeps the mark; a rebuild fills the table and drops it.
    _temp.reopen();
    // The pending mark persists in the database, so reopening does not clear it.
    EXPECT_TRUE(_temp.store().index().fullTextPending());
    ASSERT_TRUE(IndexBuilder::rebuild(_temp.store().recordDir(), _temp.dbPath()).replaced);
    _temp.reopen();
    EXPECT_FALSE(_temp.store().index().fullTextPending());
    std::vector<QString> found = find(QStringLiteral("budget"));
    std::sort(found.begin(), found.end());
    // After the rebuild both notes are found, so the earlier one was indexed again.
    EXPECT_EQ(found, (std::vector<QString>{QStringLiteral("Call with Ana"), QStringLiteral("New")}));
}

// "SELECT 1" does nothing and stands for an index with no full-text tables. The second value makes
// the earlier layout, with uncompressed text beside the title and two- and three-letter prefixes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OlderFullTextTest,
    ::testing::Values(
        // No full-text tables at all.
        "SELECT 1",
        // The text uncompressed beside its title, and prefixes of two and
        // three letters indexed.
        "CREATE TABLE record_text (_docId INTEGER PRIMARY KEY, _id TEXT NOT NULL UNIQUE, _title TEXT NOT "
        "NULL, "
        "_body TEXT NOT NULL); "
        "CREATE VIRTUAL TABLE record_text_fts USING fts5 (_title, _body, content = 'record_text', "
        "content_rowid = '_docId', tokenize = 'unicode61 remove_diacritics 2', prefix = '2 3');"));

// Another program (the command-line tool) writing to the same index: the
// ranking's lengths and activities held in memory are read again.
TEST_F(FullTextTest, HitsFollowWritesOfAnotherConnection)
{
    auto first = storeNote(QStringLiteral("First"), QStringLiteral("budget"));
    EXPECT_EQ(find(QStringLiteral("budget")), std::vector<QString>{QStringLiteral("First")});
    // A second Store on the same folder and database, as another program would open it.
    Store other(_temp.dir(), _temp.dbPath());
    other.init();
    std::shared_ptr<IndexRecord> row = other.getIndexRecord(first->id());
    ASSERT_NE(row, nullptr);
    row->assignActive(false);
    // The other connection marks the row inactive; this store's search must see that at once.
    other.index().insertRecord(*row);
    EXPECT_TRUE(find(QStringLiteral("budget")).empty());

    Note second;
    second.assignTitle(QStringLiteral("Second"));
    second.setSuppressUpdates(true);
    second.setNotes(document(QStringLiteral("the budget, the budget and the budget")));
    // Stored through the other connection; the search here finds it among active records and the
    // inactive first note only with 0.
    other.storeRecord(second);
    EXPECT_EQ(find(QStringLiteral("budget")), std::vector<QString>{QStringLiteral("Second")});
    EXPECT_EQ(find(QStringLiteral("budget"), 0), std::vector<QString>{QStringLiteral("First")});
}

TEST_F(FullTextTest, ANewEmptyIndexIsNotPending)
{
    // A fresh index has its full-text tables from the start and so is not pending.
    EXPECT_FALSE(_temp.store().index().fullTextPending());
    EXPECT_TRUE(find(QStringLiteral("anything")).empty());
}
