/*
 * Drives `Importer::importAll` end to end against a temporary store. The readers turn vCard or
 * iCalendar text into ReadItem values, and `importAll` writes Person, Meeting and Task records. It
 * returns an ImportReport with created and updated counts and error strings, and the tests read
 * the records back through the store and its index. Foreign UIDs get record ids from
 * `recordIdForUid`, which is how re-imports, attendee links and a rebuilt index find the same
 * record again. The last two tests have Python libraries write files that then pass through
 * `readImportFile`.
 */
#include "exchange/ical_reader.h"
#include "exchange/importer.h"
#include "exchange/vcard_reader.h"
#include "records/index_record.h"
#include "records/meeting.h"
#include "records/person.h"
#include "records/task.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

using exchange::Importer;
using exchange::ImportReport;
using testsupport::TempStore;

namespace {

// A 4.0 card with a urn:uuid UID, reused by several tests as a person already in the store.
const QString annaCard = QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:card-anna\r\n"
                                        "N:Smith;Anna;;;\r\nEMAIL:anna@example.com\r\nTEL;TYPE=cell:+49 1\r\n"
                                        "END:VCARD\r\n");

ImportReport importVCards(TempStore &temp, const QString &text)
{
    // The helpers read the whole text first, then hand every item to `importAll`, so reader errors
    // and import errors end up in one report.
    return Importer::importAll(temp.storePtr(), exchange::readVCards(text));
}

ImportReport importCalendar(TempStore &temp, const QString &text)
{
    return Importer::importAll(temp.storePtr(), exchange::readCalendar(text));
}

QString calendarOf(const QString &components)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n") + components +
           QStringLiteral("END:VCALENDAR\r\n");
}

std::size_t countOf(Store &store, const QString &type)
{
    // Counts through the index, not through record files, so the result reflects what the index
    // holds.
    return store.index().getRecordsByType(type).size();
}

// Returns null when there is not exactly one record of the type, and `dynamic_pointer_cast` also
// gives null when the stored record is not a T.
template <typename T> std::shared_ptr<T> onlyRecord(Store &store, const QString &type)
{
    const auto rows = store.index().getRecordsByType(type);
    if (rows.size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<T>(store.getRecord(rows.front().id));
}

// The ids of the people a meeting links to as attendees.
QStringList attendeeIds(const KSRecord &meeting)
{
    QStringList ids;
    // Tests compare this list with the order of the ATTENDEE lines, so they rely on
    // `getLinksByTag` keeping that order.
    for (const KSRecordLinkPtr &link : meeting.getLinksByTag(LinkTag::Attendee))
        ids.append(link->recordId());
    return ids;
}

TEST(Importer, ImportingTheSameFileTwiceUpdatesInsteadOfDuplicating)
{
    TempStore temp;
    // One card with a UID, one without (found again by its address).
    const QString cards = annaCard + QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Jones;Bob\r\n"
                                                    "EMAIL:bob@example.com\r\nEND:VCARD\r\n");
    const ImportReport first = importVCards(temp, cards);
    EXPECT_EQ(first.created, 2);
    EXPECT_EQ(first.updated, 0);
    EXPECT_TRUE(first.errors.isEmpty()) << first.errors.join(u'\n').toStdString();

    // Only the phone changes in the second import. Both cards must count as updated, and no third
    // person may appear.
    const ImportReport second = importVCards(temp, QString(cards).replace(u"+49 1"_qs, u"+49 2"_qs));
    EXPECT_EQ(second.created, 0);
    EXPECT_EQ(second.updated, 2);
    EXPECT_EQ(countOf(temp.store(), RecordType::Person), 2u);

    const QString events = calendarOf(QStringLiteral(
        "BEGIN:VEVENT\r\nUID:meet-1@example.com\r\nSUMMARY:Kick-off\r\nDTSTART:20240517T080000Z\r\n"
        "ATTENDEE;CN=Anna Smith:mailto:anna@example.com\r\nEND:VEVENT\r\n"
        "BEGIN:VTODO\r\nUID:todo-1@example.com\r\nSUMMARY:Write\r\nEND:VTODO\r\n"));
    // The meeting's attendee has the first card's address, so no person is created and the person
    // count stays 2.
    EXPECT_EQ(importCalendar(temp, events).created, 2);
    const ImportReport again = importCalendar(temp, events);
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(again.updated, 2);
    EXPECT_EQ(countOf(temp.store(), RecordType::Meeting), 1u);
    EXPECT_EQ(countOf(temp.store(), RecordType::Task), 1u);
    EXPECT_EQ(countOf(temp.store(), RecordType::Person), 2u);
    // The attendee is linked once, not once per import.
    EXPECT_EQ(attendeeIds(*onlyRecord<Meeting>(temp.store(), RecordType::Meeting)).size(), 1);

    // The card's UID without urn:uuid: maps to the record id. The new phone proves the second
    // import wrote into the same record.
    const auto anna =
        std::dynamic_pointer_cast<Person>(temp.store().getRecord(exchange::recordIdForUid(u"card-anna"_qs)));
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->mobilePhone(), QStringLiteral("+49 2"));
}

TEST(Importer, TheSameUidFindsTheSameRecordAfterTheIndexIsRebuilt)
{
    TempStore temp;
    importVCards(temp, annaCard);
    // The index is a cache: a new, empty one must not make the next import
    // create the person again.
    IndexBuilder::rebuild(temp.store().recordDir(), temp.dbPath());
    // Reopening after the rebuild makes the next import work against the newly built index.
    temp.reopen();
    const ImportReport again = importVCards(temp, annaCard);
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(again.updated, 1);
    EXPECT_EQ(countOf(temp.store(), RecordType::Person), 1u);
}

TEST(Importer, AUidThatIsARecordIdUpdatesThatRecord)
{
    TempStore temp;
    // A task stored directly gets a record id of its own. The VTODO below uses that id as its UID,
    // so it is matched to this record instead of getting a derived id.
    auto task = std::make_shared<Task>();
    task->assignTitle(QStringLiteral("Old title"));
    temp.store().storeRecord(*task);

    const ImportReport report = importCalendar(
        temp, calendarOf(QStringLiteral("BEGIN:VTODO\r\nUID:") + task->id() +
                         QStringLiteral("\r\nSUMMARY:New title\r\nPRIORITY:9\r\nEND:VTODO\r\n")));
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.created, 0);
    // The held record is the one that changed: one record, one live object.
    EXPECT_EQ(task->title(), QStringLiteral("New title"));
    EXPECT_EQ(task->priority(), 3);
    EXPECT_EQ(countOf(temp.store(), RecordType::Task), 1u);

    // The same id given to a meeting is an error, not a second record.
    const ImportReport clash =
        importCalendar(temp, calendarOf(QStringLiteral("BEGIN:VEVENT\r\nUID:") + task->id() +
                                        QStringLiteral("\r\nSUMMARY:Clash\r\nEND:VEVENT\r\n")));
    ASSERT_EQ(clash.errors.size(), 1);
    EXPECT_TRUE(clash.errors.first().startsWith(QStringLiteral("Line 4: ")))
        << clash.errors.first().toStdString();
    EXPECT_TRUE(clash.errors.first().contains(QStringLiteral("task"))) << clash.errors.first().toStdString();
    EXPECT_EQ(countOf(temp.store(), RecordType::Meeting), 0u);
}

TEST(Importer, AttendeesLinkToThePersonWithTheirAddressOrToANewPerson)
{
    TempStore temp;
    importVCards(temp, annaCard);
    const QString annaId = exchange::recordIdForUid(u"card-anna"_qs);

    // Matching is by address without regard to case, so the first attendee is the card's person
    // despite another CN. Unmatched addresses make new persons.
    const ImportReport report = importCalendar(
        temp,
        calendarOf(QStringLiteral("BEGIN:VEVENT\r\nUID:m1\r\nSUMMARY:Review\r\nDTSTART:20240517T080000Z\r\n"
                                  // Anna under another name and in capitals: the address decides.
                                  "ATTENDEE;CN=A. S.:mailto:ANNA@example.com\r\n"
                                  "ATTENDEE;CN=\"Jones, Carl\":mailto:carl@example.com\r\n"
                                  "ATTENDEE:mailto:dora.diaz@example.com\r\n"
                                  "END:VEVENT\r\n"
                                  // Carl again, in a second meeting: the person made above.
                                  "BEGIN:VEVENT\r\nUID:m2\r\nSUMMARY:Follow-up\r\n"
                                  "ATTENDEE;CN=Carl Jones:mailto:carl@example.com\r\nEND:VEVENT\r\n")));
    EXPECT_TRUE(report.errors.isEmpty()) << report.errors.join(u'\n').toStdString();
    // Two meetings and two new people.
    EXPECT_EQ(report.created, 4);
    // Three persons: the card plus one each for the two new addresses. The second meeting reuses
    // the person made during the first.
    EXPECT_EQ(countOf(temp.store(), RecordType::Person), 3u);

    const auto review =
        std::dynamic_pointer_cast<Meeting>(temp.store().getRecord(exchange::recordIdForUid(u"m1"_qs)));
    ASSERT_TRUE(review);
    EXPECT_EQ(review->title(), QStringLiteral("Review"));
    const QStringList ids = attendeeIds(*review);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[0], annaId);
    const auto carl = std::dynamic_pointer_cast<Person>(temp.store().getRecord(ids[1]));
    const auto dora = std::dynamic_pointer_cast<Person>(temp.store().getRecord(ids[2]));
    ASSERT_TRUE(carl && dora);
    // A quoted "Last, First" CN becomes the title as given. With no CN, the local part dora.diaz
    // of the address gives "Diaz, Dora".
    EXPECT_EQ(carl->title(), QStringLiteral("Jones, Carl"));
    EXPECT_EQ(carl->email(), QStringLiteral("carl@example.com"));
    EXPECT_EQ(dora->title(), QStringLiteral("Diaz, Dora"));
    // Every link of the meeting points at a person record, so no other link tag is added.
    for (const KSRecordLinkPtr &link : review->links())
        EXPECT_EQ(link->recordType(), RecordType::Person);

    const auto followUp = temp.store().getRecord(exchange::recordIdForUid(u"m2"_qs));
    ASSERT_TRUE(followUp);
    EXPECT_EQ(attendeeIds(*followUp), QStringList{carl->id()});
    // The person view finds the meetings through the index.
    EXPECT_EQ(temp.store().getLinksBySourceAndTargetId(carl->id(), LinkTag::Attendee).size(), 2u);
}

TEST(Importer, AnAttendeeNamedByIdIsThatPersonOrANewOneWithThatId)
{
    TempStore temp;
    importVCards(temp, annaCard);
    const QString annaId = exchange::recordIdForUid(u"card-anna"_qs);
    const QString erikId = QStringLiteral("3b0c6a52-8f0e-4d4e-9a4b-1f2e3d4c5b6a");
    // An attendee given as urn:uuid: plus a record id links to that record whatever its CN says.
    // If no record has the id, a person is created with exactly that id and a name taken from the
    // CN.
    const ImportReport report =
        importCalendar(temp, calendarOf(QStringLiteral("BEGIN:VEVENT\r\nUID:m\r\nSUMMARY:By id\r\n"
                                                       "ATTENDEE;CN=Whoever:urn:uuid:") +
                                        annaId + QStringLiteral("\r\nATTENDEE;CN=Erik Eng:urn:uuid:") +
                                        erikId + QStringLiteral("\r\nEND:VEVENT\r\n")));
    ASSERT_TRUE(report.errors.isEmpty()) << report.errors.join(u'\n').toStdString();
    const auto meeting = temp.store().getRecord(exchange::recordIdForUid(u"m"_qs));
    ASSERT_TRUE(meeting);
    EXPECT_EQ(attendeeIds(*meeting), (QStringList{annaId, erikId}));
    const auto erik = std::dynamic_pointer_cast<Person>(temp.store().getRecord(erikId));
    ASSERT_TRUE(erik);
    EXPECT_EQ(erik->title(), QStringLiteral("Eng, Erik"));
    // Two persons: the card and the one created for the unknown id. The first attendee created
    // none.
    EXPECT_EQ(countOf(temp.store(), RecordType::Person), 2u);
}

TEST(Importer, ABadItemIsReportedWithItsLineAndTheOthersAreImported)
{
    TempStore temp;
    const QString text =
        calendarOf(QStringLiteral("BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:First\r\nEND:VTODO\r\n"
                                  "BEGIN:VTODO\r\nUID:t2\r\nSUMMARY:Broken\r\nDUE:tomorrow\r\nEND:VTODO\r\n"
                                  // An attendee of whom no person can be made: the meeting is not
                                  // written, nor is any of its other attendees.
                                  "BEGIN:VEVENT\r\nUID:m1\r\nATTENDEE;CN=Eve Early:mailto:eve@example.com\r\n"
                                  "ATTENDEE;CN=Zed:mailto:zed@example.com\r\nEND:VEVENT\r\n"
                                  "BEGIN:VTODO\r\nUID:t3\r\nSUMMARY:Last\r\nEND:VTODO\r\n"));
    const ImportReport report = importCalendar(temp, text);
    // Only t1 and t3 are created. The broken to-do and the meeting both fail, and each failure is
    // one error string.
    EXPECT_EQ(report.created, 2);
    ASSERT_EQ(report.errors.size(), 2);
    EXPECT_TRUE(report.failed());
    EXPECT_TRUE(report.errors[0].startsWith(QStringLiteral("Line 11: DUE \"tomorrow\"")))
        << report.errors[0].toStdString();
    EXPECT_TRUE(report.errors[1].startsWith(QStringLiteral("Line 16: the attendee \"Zed\"")))
        << report.errors[1].toStdString();
    EXPECT_EQ(countOf(temp.store(), RecordType::Task), 2u);
    EXPECT_EQ(countOf(temp.store(), RecordType::Meeting), 0u);
    EXPECT_EQ(countOf(temp.store(), RecordType::Person), 0u);
    // The broken to-do leaves no record file behind, not merely no index entry.
    EXPECT_FALSE(
        QFileInfo::exists(temp.store().recordFilePath(RecordType::Task, exchange::recordIdForUid(u"t2"_qs))));
}

// An iCalendar PRIORITY line, empty for none, and the task priority it should produce.
struct PriorityCase
{
    const char *priority;
    int taskPriority;
};

TEST(Importer, ToDoFieldsBecomeTaskFields)
{
    TempStore temp;
    // No priority and 0 give 3, 1 to 4 give 1, 5 gives 2, and 6 to 9 give 3.
    const PriorityCase cases[] = {{"", 3},
                                  {"PRIORITY:0\r\n", 3},
                                  {"PRIORITY:1\r\n", 1},
                                  {"PRIORITY:4\r\n", 1},
                                  {"PRIORITY:5\r\n", 2},
                                  {"PRIORITY:6\r\n", 3},
                                  {"PRIORITY:9\r\n", 3}};
    QString components;
    int n = 0;
    // Each case becomes a VTODO with UID p0, p1 and so on. n is reset before the checks so they
    // look the tasks up in the same order.
    for (const PriorityCase &c : cases)
        components += QStringLiteral("BEGIN:VTODO\r\nUID:p%1\r\nSUMMARY:P\r\n").arg(n++) +
                      QString::fromLatin1(c.priority) + QStringLiteral("END:VTODO\r\n");
    components += QStringLiteral("BEGIN:VTODO\r\nUID:full\r\nSUMMARY:Full\r\nDESCRIPTION:Two\\nlines\r\n"
                                 "CREATED:20240501T090000Z\r\nDUE;VALUE=DATE:20240520\r\n"
                                 "STATUS:COMPLETED\r\nCOMPLETED:20240519T101500Z\r\nEND:VTODO\r\n");
    const ImportReport report = importCalendar(temp, calendarOf(components));
    ASSERT_TRUE(report.errors.isEmpty()) << report.errors.join(u'\n').toStdString();
    n = 0;
    for (const PriorityCase &c : cases) {
        const auto task = std::dynamic_pointer_cast<Task>(
            temp.store().getRecord(exchange::recordIdForUid(QStringLiteral("p%1").arg(n++))));
        ASSERT_TRUE(task);
        EXPECT_EQ(task->priority(), c.taskPriority) << c.priority;
        EXPECT_FALSE(task->completed());
    }
    const auto full =
        std::dynamic_pointer_cast<Task>(temp.store().getRecord(exchange::recordIdForUid(u"full"_qs)));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->title(), QStringLiteral("Full"));
    EXPECT_EQ(full->description(), QStringLiteral("Two\nlines"));
    EXPECT_EQ(full->dueDate(), IsoDateTime::local(QDate(2024, 5, 20)));
    EXPECT_TRUE(full->completed());
    ASSERT_TRUE(full->completedDate());
    EXPECT_EQ(full->completedDate()->toIsoString(), QStringLiteral("2024-05-19T10:15:00.000Z"));
    // CREATED becomes the task's create date, compared in milliseconds since the epoch.
    EXPECT_EQ(full->createDate(),
              QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    // What reached the file is what the record holds.
    temp.reopen();
    const auto reread = std::dynamic_pointer_cast<Task>(temp.store().getRecord(full->id()));
    ASSERT_TRUE(reread);
    // Comparing the reread JSON with the in-memory JSON catches any field the import set but did
    // not write out.
    EXPECT_EQ(reread->toJson(), full->toJson());
}

TEST(Importer, AMeetingIsMadeOnTheDayItStarted)
{
    TempStore temp;
    // The DTSTART has no zone, so it is local time. The meeting's create date is that local
    // instant, which files it under 2 March 2023 in the date lookup.
    importCalendar(temp, calendarOf(QStringLiteral("BEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Day\r\n"
                                                   "DTSTART:20230302T101500\r\nEND:VEVENT\r\n")));
    const auto rows = temp.store().getIndexRecordsByDate(2023, 3, 2);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->title(), QStringLiteral("Day"));
    EXPECT_EQ(rows.front()->createDate(), QDateTime(QDate(2023, 3, 2), QTime(10, 15)).toMSecsSinceEpoch());
}

TEST(Importer, APhotoBecomesThePersonsPicture)
{
    TempStore temp;
    const QByteArray picture("\x89PNG\r\n\x1a\n-not-really-a-png-", 26);
    const QString base64 = QString::fromLatin1(picture.toBase64());
    // vCard 3.0 inline Base64, folded as writers fold it; vCard 4.0 data URI.
    QString folded;
    // The Base64 text is cut into ten-character pieces, each preceded by CRLF and a space. mid(3)
    // drops the first such prefix, so the first piece follows the colon directly and the rest
    // arrive as continuation lines.
    for (qsizetype i = 0; i < base64.size(); i += 10)
        folded += QStringLiteral("\r\n ") + base64.mid(i, 10);
    const QString cards = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p3\r\nN:Three;Tia\r\n"
                                         "PHOTO;ENCODING=b;TYPE=PNG:") +
                          folded.mid(3) + QStringLiteral("\r\nEND:VCARD\r\n") +
                          QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:p4\r\nN:Four;Fay\r\n"
                                         "PHOTO:data:image/png;base64,") +
                          base64 + QStringLiteral("\r\nEND:VCARD\r\n");
    const ImportReport report = importVCards(temp, cards);
    ASSERT_TRUE(report.errors.isEmpty()) << report.errors.join(u'\n').toStdString();
    for (const char *uid : {"p3", "p4"}) {
        const QString id = exchange::recordIdForUid(QString::fromLatin1(uid));
        // Both the folded 3.0 Base64 and the 4.0 data URI must give the same stored attachment,
        // returned as Base64 text.
        EXPECT_EQ(temp.store().getAttachment(id), base64) << uid;
        const auto person = std::dynamic_pointer_cast<Person>(temp.store().getRecord(id));
        ASSERT_TRUE(person);
        EXPECT_FALSE(person->toJson().contains(base64)) << "the picture is no part of the record's JSON";
    }
}

TEST(Importer, IdsOfForeignUidsAreStableAndDistinct)
{
    // `recordIdForUid` gives the same id for the same UID and different ids for different UIDs.
    const QString id = exchange::recordIdForUid(u"a@example.com"_qs);
    EXPECT_EQ(id, exchange::recordIdForUid(u"a@example.com"_qs));
    EXPECT_NE(id, exchange::recordIdForUid(u"b@example.com"_qs));
    // The round trip through QUuid checks that the id is a well-formed UUID written without
    // braces.
    EXPECT_EQ(QUuid(id).toString(QUuid::WithoutBraces), id);
    // A UID that is already a record id stays that id.
    EXPECT_EQ(exchange::recordIdForUid(u"0f8fad5b-d9cb-469f-a165-70867728950e"_qs),
              u"0f8fad5b-d9cb-469f-a165-70867728950e"_qs);
}

// Files written by other programs: python3-vobject and python3-icalendar,
// through the system's Python.
QByteArray runPython(const QString &script, const QString &outputPath)
{
    QProcess python;
    // The script runs with -c and gets the output path as sys.argv[1]. A start failure, a
    // 60-second timeout, a crash or a non-zero exit returns the stderr text with a prefix, and
    // success returns an empty array.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, outputPath});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return QByteArrayLiteral("python3 failed: ") + python.readAllStandardError();
    return {};
}

TEST(ImporterWithOtherWriters, ReadsVCardsWrittenByVobject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.vcf"));
    // vobject folds long lines and escapes semicolons and commas in text. So the script puts a
    // comma in the family name, a semicolon in URL and both in TITLE, and the test checks each
    // survives. The photo is 1024 bytes cycling through every byte value four times.
    const QString script = QStringLiteral(R"PY(
import sys
try:
    import vobject
except ImportError:
    sys.exit("the python3-vobject package is missing (scripts/deps.sh installs it)")
out = []
c = vobject.vCard()
c.add('uid').value = 'vobject-anna'
c.add('n').value = vobject.vcard.Name(family='Smith, Jr.', given='Anna', additional='Maria')
c.add('fn').value = 'Anna Maria Smith, Jr.'
e = c.add('email'); e.value = 'anna@example.com'; e.type_param = 'INTERNET'
t = c.add('tel'); t.value = '+49 170 555'; t.type_param = 'CELL'
t = c.add('tel'); t.value = '+49 30 555'; t.type_param = 'WORK'
c.add('url').value = 'https://example.com/a;b'
c.add('bday').value = '1985-04-12'
c.add('title').value = 'Lead; research, and more'
p = c.add('photo'); p.value = bytes(range(256)) * 4; p.encoding_param = 'b'; p.type_param = 'PNG'
out.append(c.serialize())
c = vobject.vCard()
c.add('uid').value = 'vobject-bob'
c.add('n').value = vobject.vcard.Name(family='Jones', given='Bob')
c.add('fn').value = 'Bob Jones'
out.append(c.serialize())
open(sys.argv[1], 'w', newline='').write(''.join(out))
)PY");
    const QByteArray failure = runPython(script, path);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    TempStore temp;
    // `readImportFile` is given the path rather than text, so the file is read and decoded as an
    // imported file would be.
    const ImportReport report = Importer::importAll(temp.storePtr(), exchange::readImportFile(path));
    ASSERT_TRUE(report.errors.isEmpty()) << report.errors.join(u'\n').toStdString();
    EXPECT_EQ(report.created, 2);
    const auto anna = std::dynamic_pointer_cast<Person>(
        temp.store().getRecord(exchange::recordIdForUid(u"vobject-anna"_qs)));
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->firstName(), QStringLiteral("Anna"));
    EXPECT_EQ(anna->lastName(), QStringLiteral("Smith, Jr."));
    EXPECT_EQ(anna->middleName(), QStringLiteral("Maria"));
    EXPECT_EQ(anna->email(), QStringLiteral("anna@example.com"));
    EXPECT_EQ(anna->mobilePhone(), QStringLiteral("+49 170 555"));
    EXPECT_EQ(anna->workPhone(), QStringLiteral("+49 30 555"));
    EXPECT_EQ(anna->website(), QStringLiteral("https://example.com/a;b"));
    EXPECT_EQ(anna->birthday(), QStringLiteral("1985-04-12"));
    EXPECT_EQ(anna->workTitle(), QStringLiteral("Lead; research, and more"));
    QByteArray picture;
    // Rebuilds the script's photo bytes here so the stored Base64 can be compared without reading
    // the file again.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 256; ++b)
            picture.append(static_cast<char>(b));
    EXPECT_EQ(temp.store().getAttachment(anna->id()), QString::fromLatin1(picture.toBase64()));
}

TEST(ImporterWithOtherWriters, ReadsCalendarsWrittenByIcalendar)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calendar.ics"));
    // The meeting starts at 10:00 Berlin time on 17 May 2024. Summer time (UTC+2) is in force, so
    // createDate must be 08:00 UTC. The long description is folded by the writer and must come
    // back joined, with its newline unescaped.
    const QString script = QStringLiteral(R"PY(
import sys, datetime
try:
    import icalendar
    import pytz
except ImportError as e:
    sys.exit("the python3-icalendar package is missing (scripts/deps.sh installs it): %s" % e)
cal = icalendar.Calendar()
cal.add('prodid', '-//tessary test//EN')
cal.add('version', '2.0')
ev = icalendar.Event()
ev.add('uid', 'ical-meeting-1')
ev.add('summary', 'Quarterly review; budget, plans')
ev.add('description', 'First line\nSecond line with a long text that the writer folds over more than one line of the file')
ev.add('dtstart', pytz.timezone('Europe/Berlin').localize(datetime.datetime(2024, 5, 17, 10, 0)))
a = icalendar.vCalAddress('mailto:carl@example.com'); a.params['cn'] = icalendar.vText('Jones, Carl')
ev.add('attendee', a, encode=0)
cal.add_component(ev)
td = icalendar.Todo()
td.add('uid', 'ical-todo-1')
td.add('summary', 'Send the minutes')
td.add('due', datetime.date(2024, 5, 20))
td.add('priority', 5)
td.add('status', 'COMPLETED')
td.add('completed', datetime.datetime(2024, 5, 19, 8, 30, tzinfo=pytz.utc))
cal.add_component(td)
open(sys.argv[1], 'wb').write(cal.to_ical())
)PY");
    const QByteArray failure = runPython(script, path);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    TempStore temp;
    const ImportReport report = Importer::importAll(temp.storePtr(), exchange::readImportFile(path));
    ASSERT_TRUE(report.errors.isEmpty()) << report.errors.join(u'\n').toStdString();
    // Three records: the meeting, the task, and one new person made for the attendee.
    EXPECT_EQ(report.created, 3);
    const auto meeting = std::dynamic_pointer_cast<Meeting>(
        temp.store().getRecord(exchange::recordIdForUid(u"ical-meeting-1"_qs)));
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->title(), QStringLiteral("Quarterly review; budget, plans"));
    EXPECT_EQ(meeting->description(),
              QStringLiteral("First line\nSecond line with a long text that the writer folds "
                             "over more than one line of the file"));
    EXPECT_EQ(meeting->createDate(),
              QDateTime(QDate(2024, 5, 17), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    const QStringList ids = attendeeIds(*meeting);
    ASSERT_EQ(ids.size(), 1);
    const auto carl = std::dynamic_pointer_cast<Person>(temp.store().getRecord(ids.front()));
    ASSERT_TRUE(carl);
    EXPECT_EQ(carl->title(), QStringLiteral("Jones, Carl"));

    const auto task =
        std::dynamic_pointer_cast<Task>(temp.store().getRecord(exchange::recordIdForUid(u"ical-todo-1"_qs)));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title(), QStringLiteral("Send the minutes"));
    EXPECT_EQ(task->dueDate(), IsoDateTime::local(QDate(2024, 5, 20)));
    // PRIORITY 5 maps to task priority 2, the same as in the priority table above.
    EXPECT_EQ(task->priority(), 2);
    EXPECT_TRUE(task->completed());
    ASSERT_TRUE(task->completedDate());
    EXPECT_EQ(task->completedDate()->toIsoString(), QStringLiteral("2024-05-19T08:30:00.000Z"));
}

} // namespace
