/*
 * Round trip through export and import. Two people, two tasks and a meeting with attendee links
 * are stored in one temporary store. They are written out as vCard and iCalendar and imported into
 * a second, empty store. The test then compares every field and the attendee links of the records
 * that come back by the same ids. A second import of the same files must create nothing.
 */
#include "exchange/exporter.h"
#include "exchange/importer.h"
#include "records/meeting.h"
#include "records/person.h"
#include "records/task.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

using exchange::Importer;
using exchange::ImportReport;

namespace {

// Builds a link to the person's id and type, tagged Attendee, which is what the import must
// rebuild from the calendar.
KSRecordLinkPtr attendee(const KSRecord &person)
{
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(person.id());
    link->setRecordType(person.type());
    link->addTag(LinkTag::Attendee);
    return link;
}

// Returns null when the record is missing or has another type, so the ASSERT_TRUE checks below
// catch both cases.
template <typename T> std::shared_ptr<T> read(Store &store, const QString &id)
{
    return std::dynamic_pointer_cast<T>(store.getRecord(id));
}

// People, tasks and meetings written as vCard and iCalendar and read into an
// empty record set come back as the same records, fields and links.
TEST(ExchangeRoundTrip, ExportedCardsAndCalendarImportIntoAnEmptySetAsTheSameRecords)
{
    testsupport::TempStore from;
    // A fixed UTC creation time, so the meeting's createDate can be compared exactly after the
    // round trip.
    const qint64 created = QDateTime(QDate(2024, 5, 3), QTime(10, 30), Qt::UTC).toMSecsSinceEpoch();

    auto anna = std::make_shared<Person>();
    anna->setFirstName(QStringLiteral("Anna"));
    // The values include a comma in a name, non-ASCII letters, semicolons, commas and newlines in
    // text, and a title long enough to fold. These exercise escaping and folding in both formats.
    anna->setLastName(QStringLiteral("Smith, Jr."));
    anna->setEmail(QStringLiteral("anna@example.org"));
    anna->setMobilePhone(QStringLiteral("+1 555 0100"));
    anna->setWebsite(QStringLiteral("https://example.org/anna"));
    anna->setBirthday(QStringLiteral("1985-03-14"));
    auto bob = std::make_shared<Person>();
    bob->setFirstName(QStringLiteral("Bjørn"));
    bob->setLastName(QStringLiteral("Ølund"));
    bob->setEmail(QStringLiteral("bjorn@example.org"));
    auto task = std::make_shared<Task>();
    task->setTitle(QStringLiteral("Send the minutes; then, file them"));
    task->setDescription(QStringLiteral("Two lines:\nthe second, with a comma"));
    task->setDueDate(IsoDateTime::local(QDate(2024, 5, 10)));
    task->setPriority(1);
    auto done = std::make_shared<Task>();
    done->setTitle(QStringLiteral("Book the room"));
    done->setCompleted(true);
    done->setPriority(3);
    auto meeting = std::make_shared<Meeting>();
    meeting->setTitle(
        QStringLiteral("Planning with a title long enough to be folded over more than one line"));
    meeting->setDescription(QStringLiteral("Budget, dates\nand people"));
    meeting->addLink(attendee(*anna));
    meeting->addLink(attendee(*bob));
    for (const std::shared_ptr<KSRecord> &record :
         std::vector<std::shared_ptr<KSRecord>>{anna, bob, task, done, meeting}) {
        // Each record gets the same creation time before it is stored.
        record->assignCreateDate(created);
        from.store().storeRecord(*record);
    }

    QTemporaryDir out;
    Exporter exporter(from.store().index(), from.dir(), from.store().recordDir());
    const QString cards = out.filePath(QStringLiteral("people.vcf"));
    const QString calendar = out.filePath(QStringLiteral("calendar.ics"));
    // With the other options left empty and false, the vCard export holds the 2 people and the
    // iCalendar export holds the 2 tasks and the meeting.
    ASSERT_EQ(exporter.run({ExportFormat::VCard, {}, {}, {}, false}, cards).exported, 2);
    ASSERT_EQ(exporter.run({ExportFormat::ICalendar, {}, {}, {}, false}, calendar).exported, 3);

    testsupport::TempStore into;
    for (const QString &file : {cards, calendar}) {
        // Each file imports with no errors and updates nothing, since the target store starts
        // empty.
        const ImportReport report = Importer::importAll(into.storePtr(), exchange::readImportFile(file));
        EXPECT_TRUE(report.errors.isEmpty()) << report.errors.join(u'\n').toStdString();
        EXPECT_EQ(report.updated, 0);
    }
    Store &store = into.store();
    EXPECT_EQ(store.index().getRecordsByType(RecordType::Person).size(), 2u);
    EXPECT_EQ(store.index().getRecordsByType(RecordType::Task).size(), 2u);
    EXPECT_EQ(store.index().getRecordsByType(RecordType::Meeting).size(), 1u);

    for (const auto &person : {anna, bob}) {
        SCOPED_TRACE(person->title().toStdString());
        auto back = read<Person>(store, person->id());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->firstName(), person->firstName());
        EXPECT_EQ(back->lastName(), person->lastName());
        EXPECT_EQ(back->email(), person->email());
        EXPECT_EQ(back->mobilePhone(), person->mobilePhone());
        EXPECT_EQ(back->website(), person->website());
        EXPECT_EQ(back->birthday(), person->birthday());
    }
    for (const auto &original : {task, done}) {
        SCOPED_TRACE(original->title().toStdString());
        auto back = read<Task>(store, original->id());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->title(), original->title());
        EXPECT_EQ(back->description(), original->description());
        EXPECT_EQ(back->completed(), original->completed());
        EXPECT_EQ(back->priority(), original->priority());
        // Due dates are compared for presence and calendar date only, so no time or zone is
        // compared.
        EXPECT_EQ(back->dueDate().has_value(), original->dueDate().has_value());
        if (back->dueDate() && original->dueDate())
            EXPECT_EQ(back->dueDate()->date(), original->dueDate()->date());
    }
    auto back = read<Meeting>(store, meeting->id());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), meeting->title());
    EXPECT_EQ(back->description(), meeting->description());
    EXPECT_EQ(back->createDate(), created);
    // The attendee ids are sorted on both sides, so only the set of attendees is compared, not
    // their order.
    QStringList attendees;
    for (const KSRecordLinkPtr &link : back->getLinksByTag(LinkTag::Attendee))
        attendees.append(link->recordId());
    attendees.sort();
    QStringList expected{anna->id(), bob->id()};
    expected.sort();
    EXPECT_EQ(attendees, expected);

    // A second import of the same files changes nothing and makes nothing new.
    for (const QString &file : {cards, calendar}) {
        // Only created is checked to be 0 here; the person count below confirms that no duplicates
        // appeared.
        const ImportReport again = Importer::importAll(into.storePtr(), exchange::readImportFile(file));
        EXPECT_EQ(again.created, 0);
    }
    EXPECT_EQ(store.index().getRecordsByType(RecordType::Person).size(), 2u);
}

} // namespace
