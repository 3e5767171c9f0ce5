#include "cli_fixture.h"

#include "records/note.h"
#include "store/store.h"
#include "test_support.h"

#include <memory>

using namespace clitest;

namespace {

// What --json prints for rows: the whole array dumped with an indent of 2.
QByteArray jsonListing(const std::vector<Row> &rows)
{
    Json list = Json::array();
    for (const Row &row : rows)
        list.push_back(Json{{"id", toStd(row.id)}, {"type", toStd(row.type)}, {"title", toStd(row.title)}});
    return QByteArray::fromStdString(list.dump(2)) + '\n';
}

// Notes whose titles sort differently by UTF-8 bytes and by UTF-16 code
// units, carry characters a line or a JSON text must escape, or are equal,
// all linked from one hub note; stored in this process on the CLI's set.
class CliListingOutputTest : public CliFixture
{
protected:
    void SetUp() override
    {
        createProfile();
        const QString id = currentSetId();
        Store store(setPath(id), indexDir() + QLatin1Char('/') + id + QStringLiteral(".db"));
        store.init();
        testsupport::ScopedRecordingSink sink;
        const auto add = [&](const QString &title) {
            auto note = std::make_shared<Note>();
            note->assignTitle(title);
            store.storeRecord(*note);
            return note;
        };
        _wide = add(QStringLiteral("Re \uFF21 wide"))->id();
        _emoji = add(QString::fromUtf8("Re \xF0\x9F\x98\x80 smile"))->id();
        _quoted = add(QStringLiteral("Re \"quoted\"\ttab \\ slash"))->id();
        _twinStoredFirst = add(QStringLiteral("Re twin"))->id();
        _twinStoredSecond = add(QStringLiteral("Re twin"))->id();
        _alone = add(QStringLiteral("Alone"))->id();
        std::shared_ptr<Note> hub = add(QStringLiteral("Hub"));
        for (const QString &target : {_wide, _emoji, _quoted, _twinStoredFirst, _twinStoredSecond}) {
            auto link = std::make_shared<KSRecordLink>();
            link->setRecordId(target);
            link->setRecordType(QStringLiteral("note"));
            hub->setSuppressUpdates(true);
            hub->addLink(link);
        }
        store.storeRecord(*hub);
        _hub = hub->id();
    }

    Row note(const QString &id, const QString &title) const { return {id, QStringLiteral("note"), title}; }
    Row wide() const { return note(_wide, QStringLiteral("Re \uFF21 wide")); }
    Row emoji() const { return note(_emoji, QString::fromUtf8("Re \xF0\x9F\x98\x80 smile")); }
    Row quoted() const { return note(_quoted, QStringLiteral("Re \"quoted\"\ttab \\ slash")); }
    Row firstTwin() const { return note(_twinStoredFirst, QStringLiteral("Re twin")); }
    Row secondTwin() const { return note(_twinStoredSecond, QStringLiteral("Re twin")); }
    // The twins by id.
    std::vector<Row> twinsById() const
    {
        return _twinStoredFirst < _twinStoredSecond ? std::vector<Row>{firstTwin(), secondTwin()}
                                                    : std::vector<Row>{secondTwin(), firstTwin()};
    }

    QString _wide;
    QString _emoji;
    QString _quoted;
    QString _twinStoredFirst;
    QString _twinStoredSecond;
    QString _hub;
    QString _alone;
};

// A plain line shows the tab inside a title as a blank.
Row asLine(Row row)
{
    row.title.replace(u'\t', u' ');
    return row;
}

TEST_F(CliListingOutputTest, ListingsPrintTheirRowsInOrderAsPlainLinesAndAsOneJsonArray)
{
    struct Case
    {
        const char *name;
        QStringList args;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        // Links by title as QString orders it (the surrogates of the emoji
        // before U+FF21, unlike UTF-8), then by id among equal titles.
        {"links",
         {QStringLiteral("links"), _hub},
         {quoted(), twinsById()[0], twinsById()[1], emoji(), wide()}},
        // A search by title in byte order; equal titles in the order stored.
        {"search",
         {QStringLiteral("search"), QStringLiteral("Re ")},
         {quoted(), firstTwin(), secondTwin(), wide(), emoji()}},
        {"search without a match", {QStringLiteral("search"), QStringLiteral("nothing like it")}, {}},
        {"links of a record without links", {QStringLiteral("links"), _alone}, {}},
    };
    for (const Case &c : cases) {
        const CliResult plain = run(c.args);
        ASSERT_EQ(plain.exitCode, 0) << c.name << plain;
        std::vector<Row> lines;
        for (const Row &row : c.rows)
            lines.push_back(asLine(row));
        EXPECT_EQ(rowsOf(plain), lines) << c.name;

        const CliResult json = run(QStringList{QStringLiteral("--json")} + c.args);
        ASSERT_EQ(json.exitCode, 0) << c.name << json;
        EXPECT_EQ(json.out, jsonListing(c.rows)) << c.name;
    }
}

} // namespace
