/*
 * Tests the CLI's import command against vCard and iCalendar files, checking the summary line on
 * stdout, the exit code, stderr, and the records the CLI lists afterwards. Each test first creates
 * the profile. Input files are written into the fixture's temporary directory with writeFile.
 * Results are read back through the `type` and `links` commands, parsed into rows.
 */
#include "cli_fixture.h"

#include <QFile>

using namespace clitest;

namespace {

class CliImportTest : public CliFixture
{
protected:
    // Import needs the profile and its "Default" record set to exist before the first run.
    void SetUp() override { createProfile(); }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = _tmp.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Rows of every record of one type, as `tessary-cli --profile test type TYPE` prints them.
    std::vector<Row> listType(const QString &type) { return rowsOf(run({QStringLiteral("type"), type})); }
};

// Two cards in different vCard versions, each with a UID: Anna has a structured N (family;given)
// and Bob only an FN, yet both end up titled "Family, Given".
const QByteArray twoCards = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cli-anna\r\nN:Smith;Anna\r\n"
                            "EMAIL:anna@example.com\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:cli-bob\r\nFN:Bob Jones\r\nEND:VCARD\r\n";

TEST_F(CliImportTest, ImportsPeopleAndASecondRunUpdatesThem)
{
    const QString path = writeFile(QStringLiteral("people.vcf"), twoCards);
    const CliResult first = run({QStringLiteral("import"), path});
    ASSERT_EQ(first.exitCode, 0) << first;
    EXPECT_EQ(first.outLines(), QStringList{QStringLiteral("Created 2 records, updated 0; 0 items failed")})
        << first;

    // The same file again: both items come back as updates, so the counts move from created to
    // updated and no duplicates appear.
    const CliResult second = run({QStringLiteral("import"), path});
    ASSERT_EQ(second.exitCode, 0) << second;
    EXPECT_EQ(second.outLines(), QStringList{QStringLiteral("Created 0 records, updated 2; 0 items failed")})
        << second;
    const std::vector<Row> people = listType(QStringLiteral("person"));
    ASSERT_EQ(people.size(), 2u);
    // The title order is sorted here, so the test does not depend on the order of the type
    // listing.
    QStringList titles{people[0].title, people[1].title};
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Jones, Bob"), QStringLiteral("Smith, Anna")}));
}

TEST_F(CliImportTest, ABadItemFailsWithItsLineWhileTheOthersAreImported)
{
    const QString path =
        writeFile(QStringLiteral("work.ics"),
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                  "BEGIN:VTODO\r\nUID:a\r\nSUMMARY:Good one\r\nEND:VTODO\r\n"
                  "BEGIN:VTODO\r\nUID:b\r\nSUMMARY:Bad one\r\nPRIORITY:urgent\r\nEND:VTODO\r\n"
                  "BEGIN:VEVENT\r\nUID:c\r\nSUMMARY:Meeting with Anna\r\n"
                  "ATTENDEE;CN=Anna Smith:mailto:anna@example.com\r\nEND:VEVENT\r\n"
                  "END:VCALENDAR\r\n");
    const CliResult result = run({QStringLiteral("import"), path});
    EXPECT_EQ(result.exitCode, 1) << result;
    // Three records are created (task a, meeting c and the attendee as a person), yet one failed
    // item still makes the exit code 1.
    EXPECT_EQ(result.outLines(), QStringList{QStringLiteral("Created 3 records, updated 0; 1 items failed")})
        << result;
    // The error names the input by its file name, followed by the line and the offending value.
    EXPECT_TRUE(result.err.contains("tessary-cli: work.ics: Line 10: PRIORITY \"urgent\"")) << result;

    const std::vector<Row> tasks = listType(QStringLiteral("task"));
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks.front().title, QStringLiteral("Good one"));
    const std::vector<Row> meetings = listType(QStringLiteral("meeting"));
    ASSERT_EQ(meetings.size(), 1u);
    // The attendee became a person, linked to the meeting.
    const std::vector<Row> linked = rowsOf(run({QStringLiteral("links"), meetings.front().id}));
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked.front().type, QStringLiteral("person"));
    EXPECT_EQ(linked.front().title, QStringLiteral("Smith, Anna"));
}

TEST_F(CliImportTest, AFileThatCannotBeImportedChangesNothing)
{
    // A lone byte that is not valid UTF-8 makes the whole card unreadable.
    const QString notUtf8 = writeFile(QStringLiteral("latin1.vcf"), "BEGIN:VCARD\r\nFN:J\xF6rg\r\n");
    const QString unknown = writeFile(QStringLiteral("notes.txt"), "just some text\n");
    // Undecodable, unrecognised and nonexistent inputs must each fail as a whole: exit 1, a
    // prefixed message, and no summary on stdout.
    for (const QString &path : {notUtf8, unknown, _tmp.filePath(QStringLiteral("missing.vcf"))}) {
        const CliResult result = run({QStringLiteral("import"), path});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.err.startsWith("tessary-cli: ")) << result;
        EXPECT_TRUE(result.out.isEmpty()) << result;
    }
    // None of the three runs may leave a partial record behind.
    EXPECT_TRUE(listType(QStringLiteral("person")).empty());
    // Import without a path is a usage error, which has its own exit code, 2.
    EXPECT_EQ(run({QStringLiteral("import")}).exitCode, 2);
}

} // namespace
