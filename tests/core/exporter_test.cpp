/*
 * Tests an exporter that writes stored records to Markdown folders, one iCalendar file or one
 * vCard file, and reports how many records it selected, exported and skipped. Before each test,
 * SetUp stores a person, an organisation with her as member, a meeting she attends, a task, a
 * richly formatted note with an attachment and an inactive note, each on a fixed creation day.
 * Each test calls exportTo, or builds an Exporter itself, then checks the ExportReport and the
 * files written. Several tests hand the output to Python readers through runPython, so an
 * independent parser must accept what was written.
 */
#include "exchange/exporter.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/task.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

namespace {

// Holds how a Python check ended and what it printed; explain turns it into an assertion message.
struct PythonResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a check in the system's Python with the independent readers that
// scripts/deps.sh installs. A missing module fails the test with Python's
// own message: the readers are part of the build's dependencies.
PythonResult runPython(const QString &code, const QStringList &args)
{
    QProcess process;
    // The script goes after -c and the extra arguments follow it, so each script finds its input
    // file in sys.argv[1].
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
    // Waits at most one minute for Python before the exit code and output are read.
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Joins the exit code, stdout and stderr, so a failed read-back shows Python's traceback next to
// the assertion.
std::string explain(const PythonResult &result)
{
    return "python exit " + std::to_string(result.exitCode) + "\nstdout:\n" + result.out.toStdString() +
           "\nstderr:\n" + result.err.toStdString();
}

// Builds a delta of insert ops with one of each formatting attribute the Markdown test checks.
// Block attributes such as header, list, indent and blockquote ride on the "\n" insert that ends
// their line. The link has a space in its URL, and the plain text has *, <, & and brackets, which
// the output must escape.
QString everyFormatNote()
{
    Json ops = Json::parse(R"json([
      {"insert":"Title"},{"insert":"\n","attributes":{"header":1}},
      {"insert":"Plain, "},{"insert":"bold","attributes":{"bold":true}},{"insert":", "},
      {"insert":"italic","attributes":{"italic":true}},{"insert":", "},
      {"insert":"under","attributes":{"underline":true}},{"insert":", "},
      {"insert":"red","attributes":{"color":"#FFFF0000"}},{"insert":", "},
      {"insert":"code","attributes":{"code":true}},{"insert":", "},
      {"insert":"a link","attributes":{"link":"https://example.org/x y"}},
      {"insert":" and 2 * 3 < 7 & [x]\n"},
      {"insert":"Sub"},{"insert":"\n","attributes":{"header":2}},
      {"insert":"first"},{"insert":"\n","attributes":{"list":"bullet"}},
      {"insert":"inner"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},
      {"insert":"second"},{"insert":"\n","attributes":{"list":"bullet"}},
      {"insert":"after\n"},
      {"insert":"quoted"},{"insert":"\n","attributes":{"blockquote":true}}
    ])json");
    // Serialized back to compact JSON because setNotes takes the delta as a string.
    return QString::fromStdString(ops.dump());
}

class ExporterTest : public ::testing::Test
{
protected:
    // Store order sets the _held indices: 0 person, 1 organisation, 2 meeting, 3 task, 4 note, 5
    // inactive note. The days are 2024-05-02 for the first two, 05-03 for the next two and 05-04
    // for both notes. The five active records are what a default export selects.
    void SetUp() override
    {
        _person = std::make_shared<Person>();
        _person->setFirstName(QStringLiteral("Anna"));
        _person->setLastName(QStringLiteral("Smith"));
        _person->setEmail(QStringLiteral("anna@example.org"));
        _person->setMobilePhone(QStringLiteral("+1 555 0100"));
        // The comma and semicolon in the note text must survive vCard escaping;
        // VCardReadsBackWithVobject expects them unchanged.
        _person->setNotes(QStringLiteral("[{\"insert\":\"Met at, the fair; twice\\n\"}]"));
        store(_person, 2024, 5, 2);

        auto org = std::make_shared<Organization>();
        // The semicolon must come out as "Acme\; Ltd" in the vCard ORG line.
        org->setTitle(QStringLiteral("Acme; Ltd"));
        org->addLink(link(_person->id(), RecordType::Person, LinkTag::Member));
        store(org, 2024, 5, 2);

        _meeting = std::make_shared<Meeting>();
        // Long enough that iCalendar and vCard fold it over several lines; readers must unfold it
        // to the full title.
        _meeting->setTitle(
            QStringLiteral("Planning, with a title long enough to be folded over more than one line"));
        _meeting->addLink(link(_person->id(), RecordType::Person, LinkTag::Attendee));
        store(_meeting, 2024, 5, 3);

        auto task = std::make_shared<Task>();
        task->setTitle(QStringLiteral("Send the minutes"));
        task->setDueDate(IsoDateTime::local(QDate(2024, 5, 10)));
        task->setPriority(1);
        store(task, 2024, 5, 3);

        _note = std::make_shared<Note>();
        // The colon, slash and question mark each become '_' in the file name, giving "Notes_
        // all_formats_", while the YAML front matter keeps the title as is.
        _note->setTitle(QStringLiteral("Notes: all/formats?"));
        _note->setNotes(everyFormatNote());
        store(_note, 2024, 5, 4);

        _inactive = std::make_shared<Note>();
        _inactive->setTitle(QStringLiteral("Old note"));
        // Left out of every export unless the options' last flag asks for inactive records.
        _inactive->assignActive(false);
        store(_inactive, 2024, 5, 4);

        const QString attachments = Store::attachmentsFolderOf(_temp.dir(), RecordType::Note, _note->id());
        QDir().mkpath(attachments);
        // The space in the attachment's name must be percent-encoded in the Markdown link to it.
        testsupport::writeAll(attachments + QStringLiteral("/minutes draft.txt"), "draft");
    }

    static KSRecordLinkPtr link(const QString &id, const QString &type, const QString &tag)
    {
        auto link = std::make_shared<KSRecordLink>();
        link->setRecordId(id);
        link->setRecordType(type);
        link->addTag(tag);
        return link;
    }

    // Fixes both the creation day and a 10:00 creation time before writing, so the day filters see
    // known dates. _held keeps each record alive and lets tests find records by store order.
    void store(const std::shared_ptr<KSRecord> &record, int year, int month, int day)
    {
        record->assignCreateDay(year, month, day);
        record->assignCreateDate(QDateTime(QDate(year, month, day), QTime(10, 0)).toMSecsSinceEpoch());
        _temp.store().storeRecord(*record);
        _held.push_back(record);
    }

    // Builds a fresh Exporter over the store's index, folder and record folder on each call, with
    // no progress callback.
    ExportReport exportTo(const ExportOptions &options, const QString &out)
    {
        Exporter exporter(_temp.store().index(), _temp.dir(), _temp.store().recordDir());
        return exporter.run(options, out);
    }

    // Returns sorted paths relative to dir. Without QDir::Hidden, hidden files are not listed.
    QStringList filesBelow(const QString &dir) const
    {
        QStringList files;
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(dir).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    testsupport::ScopedRecordingSink _sink;
    testsupport::TempStore _temp;
    QTemporaryDir _out;
    std::shared_ptr<Person> _person;
    std::shared_ptr<Meeting> _meeting;
    std::shared_ptr<Note> _note;
    std::shared_ptr<Note> _inactive;
    std::vector<std::shared_ptr<KSRecord>> _held;
};

TEST_F(ExporterTest, MarkdownWritesOneFileARecordBesideItsAttachments)
{
    // Default options mean Markdown, every type and active records only, so 5 of the 6 stored
    // records are selected.
    const ExportReport report = exportTo({}, _out.path());
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    EXPECT_EQ(report.selected, 5);
    EXPECT_EQ(report.exported, 5);
    EXPECT_TRUE(report.skipped.empty());
    // Each file is named "<title> <first 8 id chars>.md" under a folder for its type; a person
    // uses "Last, First". Attachments go in a folder with the same stem.
    const QString noteStem = QStringLiteral("note/Notes_ all_formats_ ") + _note->id().left(8);
    EXPECT_EQ(
        filesBelow(_out.path()),
        (QStringList{QStringLiteral("meeting/Planning, with a title long enough to be folded over more than "
                                    "one line ") +
                         _meeting->id().left(8) + QStringLiteral(".md"),
                     noteStem + QStringLiteral(".md"), noteStem + QStringLiteral("/minutes draft.txt"),
                     QStringLiteral("org/Acme; Ltd ") + _held[1]->id().left(8) + QStringLiteral(".md"),
                     QStringLiteral("person/Smith, Anna ") + _person->id().left(8) + QStringLiteral(".md"),
                     QStringLiteral("task/Send the minutes ") + _held[3]->id().left(8) +
                         QStringLiteral(".md")}));
    EXPECT_EQ(testsupport::readAll(_out.path() + QLatin1Char('/') + noteStem +
                                   QStringLiteral("/minutes draft.txt")),
              "draft");
    const QString note = QString::fromUtf8(
        testsupport::readAll(_out.path() + QLatin1Char('/') + noteStem + QStringLiteral(".md")));
    // The spaces in the stem and in the attachment name appear as %20 in the link target.
    EXPECT_TRUE(note.contains(QStringLiteral("- [minutes draft.txt](Notes_%20all_formats_%20") +
                              _note->id().left(8) + QStringLiteral("/minutes%20draft.txt)")))
        << note.toStdString();
}

TEST_F(ExporterTest, ExportingAgainIntoTheSameFolderReplacesEachFileWithTheNewOne)
{
    ASSERT_TRUE(exportTo({}, _out.path()).failure.isEmpty());
    const QStringList first = filesBelow(_out.path());
    // Changes both the attachment and the note body, so the second export has to replace both
    // copies.
    testsupport::writeAll(Store::attachmentsFolderOf(_temp.dir(), RecordType::Note, _note->id()) +
                              QStringLiteral("/minutes draft.txt"),
                          "final");
    _note->setNotes(QStringLiteral(R"([{"insert":"Second export\n"}])"));
    _temp.store().storeRecord(*_note);

    ASSERT_TRUE(exportTo({}, _out.path()).failure.isEmpty());
    // The same files, with nothing left of the copies made on the way.
    QStringList all;
    // Hidden is added here, unlike in filesBelow, so a hidden temporary file left in the folder
    // would also fail the comparison.
    QDirIterator it(_out.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(QDir(_out.path()).relativeFilePath(it.next()));
    all.sort();
    EXPECT_EQ(all, first);
    const QString noteStem = QStringLiteral("note/Notes_ all_formats_ ") + _note->id().left(8);
    EXPECT_EQ(testsupport::readAll(_out.path() + QLatin1Char('/') + noteStem +
                                   QStringLiteral("/minutes draft.txt")),
              "final");
    EXPECT_TRUE(testsupport::readAll(_out.path() + QLatin1Char('/') + noteStem + QStringLiteral(".md"))
                    .contains("Second export"));
}

TEST_F(ExporterTest, ChoosesByTypeDaysAndActivity)
{
    // Fields run in order: format, type, first day, last day, include inactive. From 05-03 gives
    // the meeting, task and active note, so 3; to 05-02 gives person and organisation, so 2.
    // Calendar takes the task and meeting; cards take only the person.
    const struct
    {
        const char *name;
        ExportOptions options;
        qint64 expected;
    } cases[] = {
        {"one type", {ExportFormat::Markdown, RecordType::Note, {}, {}, false}, 1},
        {"inactive too", {ExportFormat::Markdown, RecordType::Note, {}, {}, true}, 2},
        {"from a day", {ExportFormat::Markdown, {}, QDate(2024, 5, 3), {}, false}, 3},
        {"to a day", {ExportFormat::Markdown, {}, {}, QDate(2024, 5, 2), false}, 2},
        {"one day", {ExportFormat::Markdown, {}, QDate(2024, 5, 3), QDate(2024, 5, 3), false}, 2},
        {"no day", {ExportFormat::Markdown, {}, QDate(2024, 6, 1), {}, false}, 0},
        {"calendar takes tasks and meetings", {ExportFormat::ICalendar, {}, {}, {}, false}, 2},
        {"cards take people", {ExportFormat::VCard, {}, {}, {}, false}, 1},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case writes to its own path, so files left by one case cannot count in another.
        const QString out = _out.path() + QStringLiteral("/case") + QString::number(n++);
        const ExportReport report = exportTo(c.options, out);
        EXPECT_EQ(report.exported, c.expected) << c.name;
        EXPECT_EQ(report.selected, c.expected) << c.name;
    }
}

TEST_F(ExporterTest, AMissingRecordFileIsSkippedAndTheRestWritten)
{
    // Only the task's file is removed; the index still lists it, so it is selected but must be
    // reported in skipped.
    QFile::remove(_temp.store().recordFilePath(RecordType::Task, _held[3]->id()));
    const ExportReport report = exportTo({ExportFormat::ICalendar, {}, {}, {}, false}, _out.path());
    EXPECT_EQ(report.exported, 1);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped.front().id, _held[3]->id());
    // The meeting is still written to calendar.ics even though one record was skipped.
    EXPECT_TRUE(QFile::exists(_out.path() + QStringLiteral("/calendar.ics")));
}

TEST_F(ExporterTest, CancellingLeavesNoHalfFile)
{
    // Progress comes every few dozen records: enough tasks for one report
    // before the end.
    for (int i = 0; i < 100; ++i) {
        auto task = std::make_shared<Task>();
        task->setTitle(QStringLiteral("Task %1").arg(i));
        store(task, 2024, 5, 5);
    }
    Exporter exporter(_temp.store().index(), _temp.dir(), _temp.store().recordDir());
    const QString target = _out.path() + QStringLiteral("/calendar.ics");
    testsupport::writeAll(target, "old");
    ExportOptions options;
    options.format = ExportFormat::ICalendar;
    qint64 reportedTotal = 0;
    // The callback gets (done, total) and returns false to stop at the first report.
    const ExportReport report = exporter.run(options, target, [&](qint64, qint64 total) {
        reportedTotal = total;
        return false;
    });
    EXPECT_TRUE(report.cancelled);
    // 100 added tasks plus the fixture's task and meeting make 102 calendar items.
    EXPECT_EQ(reportedTotal, 102);
    EXPECT_LT(report.exported, 102);
    // The existing file keeps its old bytes, so a cancelled run never replaces the target.
    EXPECT_EQ(testsupport::readAll(target), QByteArray("old"));
}

TEST_F(ExporterTest, AnAttendeeWhoseFileIsGoneIsNamedByTheIndex)
{
    // Bob keeps his file, so his attendee entry can use his email.
    auto bob = std::make_shared<Person>();
    bob->setFirstName(QStringLiteral("Bob"));
    bob->setLastName(QStringLiteral("Jones"));
    bob->setEmail(QStringLiteral("bob@example.org"));
    store(bob, 2024, 5, 2);
    auto review = std::make_shared<Meeting>();
    review->setTitle(QStringLiteral("Review"));
    review->addLink(link(bob->id(), RecordType::Person, LinkTag::Attendee));
    review->addLink(link(_person->id(), RecordType::Person, LinkTag::Attendee));
    store(review, 2024, 5, 3);
    // Anna attends both meetings: the second finds her in what the first
    // learnt.
    ASSERT_TRUE(QFile::remove(_temp.store().recordFilePath(RecordType::Person, _person->id())));

    const QString file = _out.path() + QStringLiteral("/calendar.ics");
    // Three calendar items: the task, Planning and Review. People are not exported to iCalendar,
    // so Anna's missing file counts as no skip.
    const ExportReport report = exportTo({ExportFormat::ICalendar, {}, {}, {}, false}, file);
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    EXPECT_EQ(report.exported, 3);
    EXPECT_TRUE(report.skipped.empty());
    // The icalendar library returns a single ATTENDEE as one value, not a list, so the script
    // wraps it. It prints only the first 8 characters of each summary.
    const PythonResult result = runPython(QStringLiteral(R"py(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
for event in cal.walk("VEVENT"):
    people = event["ATTENDEE"]
    if not isinstance(people, list):
        people = [people]
    print(event["SUMMARY"][:8] + " | " + "; ".join(str(p) + " " + p.params["CN"] for p in people))
)py"),
                                          {file});
    ASSERT_EQ(result.exitCode, 0) << explain(result);
    // Without her file, Anna has no email, so her attendee URI is her id as a urn:uuid and her CN
    // comes from the index.
    const QString anna = QStringLiteral("urn:uuid:") + _person->id() + QStringLiteral(" Smith, Anna");
    EXPECT_EQ(result.out.split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("Planning | ") + anna,
                           QStringLiteral("Review | mailto:bob@example.org Jones, Bob; ") + anna, QString()}))
        << explain(result);
}

TEST_F(ExporterTest, CardsOfManyPeopleNameTheirOrganisationsAsCardsOfAFewDo)
{
    // Enough people for the walk to take their organisations from one
    // statement; five of them on a day of their own, few enough to be looked
    // up one by one.
    std::vector<std::shared_ptr<Person>> people;
    // The first five people (i < 5) are stored on 05-07 and the other 1095 on 05-06. With Anna,
    // that makes 1101 cards.
    for (int i = 0; i < 1100; ++i) {
        auto p = std::make_shared<Person>();
        p->setFirstName(QStringLiteral("Person %1").arg(i));
        store(p, 2024, 5, i < 5 ? 7 : 6);
        people.push_back(p);
    }
    // Links every every-th person, starting at index 0, with the given tag. The organisations are
    // stored on 05-01, outside both card exports' days.
    const auto addOrg = [&](const QString &title, bool active, const QString &tag, int every) {
        auto org = std::make_shared<Organization>();
        org->setTitle(title);
        org->assignActive(active);
        for (size_t i = 0; i < people.size(); i += static_cast<size_t>(every))
            org->addLink(link(people[i]->id(), RecordType::Person, tag));
        store(org, 2024, 5, 1);
        return org->id();
    };
    const QString a = addOrg(QStringLiteral("Org A"), true, LinkTag::Member, 2);
    const QString b = addOrg(QStringLiteral("Org B"), true, LinkTag::Member, 3);
    // Org C links people only as managers and Org D is inactive, so neither may give anyone an ORG
    // line.
    addOrg(QStringLiteral("Org C"), true, LinkTag::Manager, 1);
    addOrg(QStringLiteral("Org D"), false, LinkTag::Member, 1);

    const auto cardsIn = [](const QString &path) {
        std::map<QString, QString> cards;
        // Removes CRLF followed by a space, which undoes vCard line folding, then keys each card
        // by the 36-character UUID after the 13-character "UID:urn:uuid:" prefix.
        const QString text =
            QString::fromUtf8(testsupport::readAll(path)).replace(QStringLiteral("\r\n "), QString());
        for (const QString &card : text.split(QStringLiteral("END:VCARD\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype uid = card.indexOf(QStringLiteral("UID:urn:uuid:"));
            cards[card.mid(uid + 13, 36)] = card;
        }
        return cards;
    };
    const QString all = _out.path() + QStringLiteral("/all.vcf");
    const ExportReport report = exportTo({ExportFormat::VCard, {}, {}, {}, false}, all);
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    EXPECT_EQ(report.exported, 1101);
    const std::map<QString, QString> cards = cardsIn(all);
    ASSERT_EQ(cards.size(), 1101u);
    EXPECT_TRUE(cards.at(_person->id()).contains(QStringLiteral("\r\nORG:Acme\\; Ltd\r\n")));
    const QString orgA = QStringLiteral("ORG:Org A\r\n");
    const QString orgB = QStringLiteral("ORG:Org B\r\n");
    for (size_t i = 0; i < people.size(); ++i) {
        QString expected;
        // For example, person 0 is in both A and B, person 2 only in A, person 3 only in B, and
        // person 1 in neither. When both apply, the ORG lines must come in id order of the two
        // organisations.
        if (i % 2 == 0 && i % 3 == 0)
            expected = a < b ? orgA + orgB : orgB + orgA;
        else if (i % 2 == 0)
            expected = orgA;
        else if (i % 3 == 0)
            expected = orgB;
        const QString &card = cards.at(people[i]->id());
        const qsizetype first = card.indexOf(QStringLiteral("\r\nORG:"));
        // Reads expected.size() characters from the first ORG line, so both the content and the
        // order of the ORG lines are compared.
        const QString orgs = first < 0 ? QString() : card.mid(first + 2, expected.size());
        EXPECT_EQ(orgs, expected) << "person " << i;
        // Counting the lines also catches ORG lines beyond the expected ones.
        EXPECT_EQ(card.count(QStringLiteral("\r\nORG:")), expected.count(QStringLiteral("ORG:"))) << i;
    }

    const QString few = _out.path() + QStringLiteral("/few.vcf");
    // Only the five people on 05-07 are selected; their cards must match the full export's byte
    // for byte.
    ASSERT_EQ(exportTo({ExportFormat::VCard, {}, QDate(2024, 5, 7), QDate(2024, 5, 7), false}, few).exported,
              5);
    const std::map<QString, QString> fewCards = cardsIn(few);
    ASSERT_EQ(fewCards.size(), 5u);
    for (const auto &[id, card] : fewCards)
        EXPECT_EQ(card, cards.at(id));
}

TEST_F(ExporterTest, VCardReadsBackWithVobject)
{
    const QString file = _out.path() + QStringLiteral("/people.vcf");
    ASSERT_TRUE(exportTo({ExportFormat::VCard, {}, {}, {}, false}, file).failure.isEmpty());
    const PythonResult result = runPython(QStringLiteral(R"py(
import sys, vobject
cards = list(vobject.readComponents(open(sys.argv[1], encoding="utf-8").read()))
assert len(cards) == 1, cards
c = cards[0]
print(c.version.value)
print(c.uid.value)
print(c.fn.value)
print(c.n.value.family, "|", c.n.value.given)
print(c.email.value)
print(c.tel.value)
print(c.org.value)
print(c.note.value)
)py"),
                                          {file});
    ASSERT_EQ(result.exitCode, 0) << explain(result);
    EXPECT_EQ(
        result.out.split(QLatin1Char('\n')),
        (QStringList{QStringLiteral("4.0"), QStringLiteral("urn:uuid:") + _person->id(),
                     QStringLiteral("Smith, Anna"), QStringLiteral("Smith | Anna"),
                     QStringLiteral("anna@example.org"), QStringLiteral("+1 555 0100"),
                     QStringLiteral("['Acme; Ltd']"), QStringLiteral("Met at, the fair; twice"), QString()}))
        << explain(result);
}

TEST_F(ExporterTest, ICalendarReadsBackWithIcalendarAndVobject)
{
    const QString file = _out.path() + QStringLiteral("/calendar.ics");
    ASSERT_TRUE(exportTo({ExportFormat::ICalendar, {}, {}, {}, false}, file).failure.isEmpty());
    const PythonResult result = runPython(QStringLiteral(R"py(
import sys, icalendar, vobject
data = open(sys.argv[1], "rb").read()
cal = icalendar.Calendar.from_ical(data)
for todo in cal.walk("VTODO"):
    print("todo", todo["SUMMARY"], todo.decoded("DUE"), todo["PRIORITY"], todo["STATUS"])
for event in cal.walk("VEVENT"):
    print("event", event["SUMMARY"], event.decoded("DURATION"), event["ATTENDEE"], event["ATTENDEE"].params["CN"])
parsed = vobject.readOne(data.decode("utf-8"))
print("vobject", len(parsed.vtodo_list), len(parsed.vevent_list), parsed.vevent.uid.value)
)py"),
                                          {file});
    ASSERT_EQ(result.exitCode, 0) << explain(result);
    EXPECT_EQ(result.out.split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("todo Send the minutes 2024-05-10 1 NEEDS-ACTION"),
                           QStringLiteral("event ") + _meeting->title() +
                               QStringLiteral(" 1:00:00 mailto:anna@example.org Smith, Anna"),
                           QStringLiteral("vobject 1 1 ") + _meeting->id(), QString()}))
        << explain(result);
}

TEST_F(ExporterTest, MarkdownReadsBackWithPythonMarkdownAndYaml)
{
    ExportOptions options;
    options.type = RecordType::Note;
    ASSERT_TRUE(exportTo(options, _out.path()).failure.isEmpty());
    const QString file = _out.path() + QStringLiteral("/note/Notes_ all_formats_ ") + _note->id().left(8) +
                         QStringLiteral(".md");
    const PythonResult result = runPython(QStringLiteral(R"py(
import sys, markdown, yaml
text = open(sys.argv[1], encoding="utf-8").read()
assert text.startswith("---\n")
front, body = text[4:].split("\n---\n", 1)
meta = yaml.safe_load(front)
print(meta["id"], meta["type"], meta["title"], meta["active"], meta["day"], meta["links"])
print(markdown.markdown(body, extensions=["tables"]))
)py"),
                                          {file});
    ASSERT_EQ(result.exitCode, 0) << explain(result);
    // The title becomes an h1 ahead of the body. Underline survives as raw <u>, colour is dropped,
    // and the link's space becomes %20. The *, < and & render literally, and the ordered item
    // nests inside the first bullet. An Attachments section lists the copied file.
    const QString expected =
        _note->id() + QStringLiteral(" note Notes: all/formats? True 2024-05-04 []\n") +
        QStringLiteral(
            "<h1>Notes: all/formats?</h1>\n"
            "<h1>Title</h1>\n"
            "<p>Plain, <strong>bold</strong>, <em>italic</em>, <u>under</u>, red, <code>code</code>, "
            "<a href=\"https://example.org/x%20y\">a link</a> and 2 * 3 &lt; 7 &amp; [x]</p>\n"
            "<h2>Sub</h2>\n"
            "<ul>\n<li>first<ol>\n<li>inner</li>\n</ol>\n</li>\n<li>second</li>\n</ul>\n"
            "<p>after</p>\n"
            "<blockquote>\n<p>quoted</p>\n</blockquote>\n"
            "<h2>Attachments</h2>\n"
            "<ul>\n<li><a href=\"Notes_%20all_formats_%20") +
        _note->id().left(8) + QStringLiteral("/minutes%20draft.txt\">minutes draft.txt</a></li>\n</ul>\n");
    EXPECT_EQ(result.out, expected) << explain(result);
}

} // namespace
