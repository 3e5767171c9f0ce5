/*
 * Tests tessary-cli's export command on a profile holding a person, two notes and a task, where
 * one note is made inactive in SetUp. Markdown export writes one file per record into a folder per
 * type. vCard and iCalendar export write a single file. Options choose the records, and wrong
 * command lines exit with 2 and write nothing. Each result is judged by the files found below the
 * output path.
 */
#include "cli_fixture.h"
#include "test_support.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace clitest;

namespace {

class CliExportTest : public CliFixture
{
protected:
    void SetUp() override
    {
        createProfile();
        _person = addRecord({QStringLiteral("person"), QStringLiteral("Anna"), QStringLiteral("Smith")});
        _note = addRecord({QStringLiteral("note"), QStringLiteral("CON")});
        _task = addRecord({QStringLiteral("task"), QStringLiteral("Pay; file")});
        _old = addRecord({QStringLiteral("note"), QStringLiteral("Old")});
        // With this note inactive, a plain export covers three of the four records.
        ASSERT_EQ(run({QStringLiteral("deactivate"), _old}).exitCode, 0);
    }

    QStringList filesBelow(const QString &dir) const
    {
        QStringList files;
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        // Paths are relative to dir and sorted, so the comparisons do not depend on directory
        // iteration order.
        while (it.hasNext())
            files.append(QDir(dir).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    QString out() const { return _tmp.path() + QStringLiteral("/out"); }

    QString _person;
    QString _note;
    QString _task;
    QString _old;
};

TEST_F(CliExportTest, MarkdownWritesTheActiveRecordsUnderSafeNames)
{
    const CliResult result =
        run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("md"), out()});
    ASSERT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.outLines(), QStringList{QStringLiteral("Exported 3 records to ") + out()});
    // A file is named from the title (for a person "last, first"), a space, the first 8 characters
    // of the id, and ".md". "CON", a reserved device name on Windows, is expected with a leading
    // underscore. The semicolon in "Pay; file" is kept.
    EXPECT_EQ(filesBelow(out()),
              (QStringList{QStringLiteral("note/_CON ") + _note.left(8) + QStringLiteral(".md"),
                           QStringLiteral("person/Smith, Anna ") + _person.left(8) + QStringLiteral(".md"),
                           QStringLiteral("task/Pay; file ") + _task.left(8) + QStringLiteral(".md")}));
}

TEST_F(CliExportTest, InactiveTypeAndDaysChooseTheRecords)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    // Expected counts: --type note gives only the active note (1); adding --inactive brings in the
    // old one (2); today's range gives all three active records; from tomorrow gives none, since
    // every record was made today.
    const struct
    {
        QStringList options;
        int files;
    } cases[] = {
        {{QStringLiteral("--type"), QStringLiteral("note")}, 1},
        {{QStringLiteral("--type=note"), QStringLiteral("--inactive")}, 2},
        {{QStringLiteral("--from"), today, QStringLiteral("--to"), today}, 3},
        {{QStringLiteral("--from"), tomorrow}, 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case writes to its own folder (out0, out1, ...), so counts do not add up across
        // cases.
        const QString dir = out() + QString::number(n++);
        const CliResult result =
            run(QStringList{QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("md")} +
                c.options + QStringList{dir});
        ASSERT_EQ(result.exitCode, 0) << result;
        EXPECT_EQ(filesBelow(dir).size(), c.files) << c.options.join(u' ').toStdString();
    }
}

TEST_F(CliExportTest, VCardAndICalendarGoToOneFile)
{
    CliResult result =
        run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("vcf"), out()});
    ASSERT_EQ(result.exitCode, 0) << result;
    // With a folder given, the vCard export goes to people.vcf inside it, with one card for the
    // one person. Lines end in CRLF.
    const QByteArray cards = testsupport::readAll(out() + QStringLiteral("/people.vcf"));
    EXPECT_EQ(cards.count("BEGIN:VCARD\r\n"), 1);
    EXPECT_TRUE(cards.contains(QByteArray("UID:urn:uuid:" + _person.toUtf8() + "\r\n")));

    const QString file = _tmp.path() + QStringLiteral("/mine.ics");
    result = run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("ics"), file});
    ASSERT_EQ(result.exitCode, 0) << result;
    const QByteArray calendar = testsupport::readAll(file);
    EXPECT_TRUE(calendar.startsWith("BEGIN:VCALENDAR\r\n"));
    // The semicolon in the task title is expected escaped as "\;" in the SUMMARY line.
    EXPECT_TRUE(calendar.contains("SUMMARY:Pay\\; file\r\n"));
    EXPECT_TRUE(calendar.endsWith("END:VCALENDAR\r\n"));
}

TEST_F(CliExportTest, WrongCommandLinesAreUsageErrors)
{
    // The cases are: no --format; an unknown format; vcf with a note type; ics with an
    // organisation type; a date not in YYYY-MM-DD form; --from after --to; no output path; and
    // --format given to day.
    const QStringList cases[] = {
        {QStringLiteral("export"), out()},
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("pdf"), out()},
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("vcf"),
         QStringLiteral("--type"), QStringLiteral("note"), out()},
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("ics"),
         QStringLiteral("--type"), QStringLiteral("organisation"), out()},
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("md"), QStringLiteral("--from"),
         QStringLiteral("2024-5-1"), out()},
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("md"), QStringLiteral("--from"),
         QStringLiteral("2024-05-02"), QStringLiteral("--to"), QStringLiteral("2024-05-01"), out()},
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("md")},
        {QStringLiteral("day"), QStringLiteral("--format"), QStringLiteral("md")},
    };
    for (const QStringList &args : cases) {
        const CliResult result = run(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(u' ').toStdString() << "\n" << result;
        // A usage error must not create the output folder.
        EXPECT_FALSE(QFileInfo::exists(out())) << args.join(u' ').toStdString();
    }
}

} // namespace
