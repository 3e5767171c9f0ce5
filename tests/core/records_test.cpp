// The record model: construction values, JSON form of every record type,
// reading rules, titles and links.

#include "records/ks_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "test_support.h"
#include "util/errors.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// One name per record type. These are the parameter list for RecordRoundTrip and the loop over
// every type in TextsThatAreNotRecordObjectsFail, so a type left out here goes untested by both.
const QString kTypes[] = {RecordType::Person,  RecordType::Note, RecordType::Org,
                          RecordType::Meeting, RecordType::Task, RecordType::Project};

// The keys every record writes before its own, in written order.
// KeysAreTheCommonOnesThenTheTypesOwn compares whole ordered vectors, so reordering these keys in
// the writer fails that test even when the set of keys is unchanged.
const std::vector<std::string> kCommonKeys = {"_id",         "_title",          "_type",       "_path",
                                              "_createDate", "_lastUpdateDate", "_createYear", "_createMonth",
                                              "_createDay",  "_active",         "_links"};

// Lists an object's keys in the order Json iterates them. The tests compare the result with
// ordered lists, so those checks only hold while Json keeps keys in the order they were written or
// parsed.
std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Accepts only lowercase hex with version nibble 4 and a variant character of 8, 9, a or b, so an
// uppercase or version-1 id fails. The pattern is compiled once, on the first call, because it is
// static.
bool isUuidV4(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return re.match(text).hasMatch();
}

// Builds a link with only record id, type and tags set; id, title, description and create date
// keep their construction values. Tags go through addTag one at a time, so a repeated tag in the
// list would be dropped.
KSRecordLinkPtr makeLink(const QString &recordId, const QString &type, const QStringList &tags)
{
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(recordId);
    link->setRecordType(type);
    for (const QString &tag : tags)
        link->addTag(tag);
    return link;
}

// Texts that JSON must escape or that are not ASCII.
const QString kAwkward = QStringLiteral("Zo\u00eb \u2615 \"quoted\" back\\slash\nline\ttab ") +
                         QString::fromUtf8("\xF0\x9F\x98\x80");

// A record of the type with every property set away from its default, two
// links (one with no tags) and fixed times. Setters schedule saves, so a
// record sink must be installed while it lives.
KSRecordPtr populated(const QString &type)
{
    // create returns nullptr for an unknown type and the line after dereferences it, so callers
    // must pass one of kTypes.
    KSRecordPtr record = KSRecord::create(type);
    // The title carries kAwkward so quote, backslash, newline, tab and non-ASCII escaping is
    // exercised for every type, not only the types with notes.
    record->assignTitle(QStringLiteral("Title ") + kAwkward);
    // The path is built from the type, so each type's record has a different non-empty path, while
    // a new record's path is empty.
    record->assignPath(type + QStringLiteral("/x.dat"));
    // assignCreated also derives year, month and day from the local calendar (see
    // AssignCreatedDerivesTheLocalDay). The dates_missing_keep_their_values read case checks for
    // this exact number.
    record->assignCreated(1715932800123);
    // The last update comes after the creation time, and both numbers are fixed, so two writes of
    // equal records give identical text.
    record->assignLastUpdateDate(1715936400456);
    // Inactive is the opposite of the default. It is written as the integer 0, and RecordReadRules
    // sets the stored copy to 1 so that a read of _active shows.
    record->assignActive(false);
    // The owner link comes first and carries two tags, a title and a description. This makes it
    // the _links[0] that setInFirstLink and eraseInFirstLink edit.
    auto owner = makeLink(QStringLiteral("0d6f1d56-8a53-4b3e-9a55-4f9f0e2d3c11"), RecordType::Person,
                          {LinkTag::Owner, LinkTag::Link});
    owner->setRecordTitle(QStringLiteral("Smith, Anna"));
    owner->setDescription(kAwkward);
    // The second link has no tags and no title, so the written form must hold an empty _tags list
    // and an empty _title.
    auto plain = makeLink(QStringLiteral("9b2e4c1a-1f0d-4e8b-8c7a-2d3e4f5a6b7c"), RecordType::Note, {});
    // assignLinks sets the whole list in the given order, so the written _links array is owner
    // first, then plain.
    record->assignLinks({owner, plain});

    // The dynamic_cast chain picks the block for the concrete class. A record that matches none of
    // the branches is returned with only the common fields set.
    if (auto *person = dynamic_cast<Person *>(record.get())) {
        person->setFirstName(QStringLiteral("Zo\u00eb"));
        person->setLastName(QStringLiteral("M\u00fcller"));
        person->setMiddleName(QStringLiteral("Q"));
        person->setWorkTitle(QStringLiteral("Engineer"));
        person->setCompany(QStringLiteral("ACME \"Ltd\""));
        person->setEmail(QStringLiteral("zoe@example.com"));
        person->setWorkPhone(QStringLiteral("+1 555 0100"));
        person->setMobilePhone(QStringLiteral("+1 555 0101"));
        person->setWebsite(QStringLiteral("https://example.com"));
        // Birthday is free text, not a date, so any string is accepted and written back unchanged.
        person->setBirthday(QStringLiteral("May 17"));
        person->setNotes(kAwkward);
    } else if (auto *note = dynamic_cast<Note *>(record.get())) {
        note->setNotes(kAwkward);
    } else if (auto *org = dynamic_cast<Organization *>(record.get())) {
        org->setDescription(QStringLiteral("Makers of things"));
        org->setNotes(kAwkward);
    } else if (auto *meeting = dynamic_cast<Meeting *>(record.get())) {
        meeting->setDescription(QStringLiteral("Weekly"));
        meeting->setAgenda(QStringLiteral("1. Numbers\n2. Plans"));
        meeting->setNotes(kAwkward);
        // A default ActionItem already has a fresh id and a due date of its construction time.
        // Each remaining field is set away from its default here.
        ActionItem item;
        item.actionName = QStringLiteral("Send minutes");
        item.isComplete = true;
        item.isPriority = true;
        item.dueDate = 1716000000000;
        // The second item is left default-constructed, so its due date is whatever construction
        // gave it. ItemsInsideRecordsAreCarriedUnchanged therefore needs the exact millisecond
        // value to survive a round trip.
        meeting->setActionItems({item, ActionItem()});
    } else if (auto *task = dynamic_cast<Task *>(record.get())) {
        task->setCompleted(true);
        // A midnight time with three fractional digits. TaskDatesAreWrittenBackAsRead shows that
        // this form is written back as it was given.
        task->setDueDate(IsoDateTime::parse(QStringLiteral("2024-05-17T00:00:00.000")));
        task->setNotes(kAwkward);
        // Priority 1 differs from the default of 3, so a read that dropped the stored priority
        // would show in the round trip.
        task->setPriority(1);
        // Six fractional digits. The round trip must keep microseconds, not cut them to
        // milliseconds.
        task->setCompletedDate(IsoDateTime::parse(QStringLiteral("2024-05-18T09:10:11.123456")));
        task->setEstimatedDurationDays(4);
        task->setDescription(QStringLiteral("Quarterly numbers"));
    } else if (auto *project = dynamic_cast<Project *>(record.get())) {
        project->setCompleted(true);
        project->setDescription(QStringLiteral("New office"));
        project->setNotes(kAwkward);
        ProjectTask item;
        item.name = QStringLiteral("Find a site");
        item.dueDate = 1716000000000;
        // Only one project task is set, so editFirstItem("projectTasks", ...) always edits this
        // item.
        project->setProjectTasks({item});
    }
    return record;
}

// Records scheduling saves need somewhere to store them.
class RecordModelTest : public ::testing::Test
{
protected:
    // Installed when each fixture test starts and removed when it ends. Tests read
    // sink().storedIds to count how many times records were stored while the test ran.
    testsupport::ScopedRecordingSink _sinkGuard;
};

// ---------------------------------------------------------------------------
// Construction and the type table

TEST_F(RecordModelTest, NewRecordsHaveFreshIdentityAndTheTimeOfConstruction)
{
    // before and after bracket both constructions, so createDate must fall inside this window
    // whatever the clock resolution.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    Note first;
    Note second;
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // On failure the streamed id shows which form was produced.
    EXPECT_TRUE(isUuidV4(first.id())) << first.id().toStdString();
    EXPECT_NE(first.id(), second.id());
    EXPECT_GE(first.createDate(), before);
    EXPECT_LE(first.createDate(), after);
    // A new record has not been updated yet, so its last update time equals its creation time.
    EXPECT_EQ(first.lastUpdateDate(), first.createDate());
    // fromMSecsSinceEpoch gives local time, so the test expects the derived year, month and day in
    // the machine's local zone, not in UTC.
    const QDate local = QDateTime::fromMSecsSinceEpoch(first.createDate()).date();
    EXPECT_EQ(first.createYear(), local.year());
    EXPECT_EQ(first.createMonth(), local.month());
    EXPECT_EQ(first.createDay(), local.day());
    EXPECT_TRUE(first.active());
    EXPECT_TRUE(first.path().isEmpty());
    EXPECT_TRUE(first.links().empty());
    // Construction schedules nothing, so the sink is still empty afterwards.
    EXPECT_FALSE(first.hasPendingSave()) << "construction must not schedule a save";
    EXPECT_TRUE(_sinkGuard.sink().storedIds.isEmpty());
}

TEST_F(RecordModelTest, AssignCreatedDerivesTheLocalDay)
{
    Note note;
    // The moment is built from local date and time, so 2023, 12 and 31 are the expected local
    // fields whatever the zone. A year-end date means a wrong day would also change the month and
    // year.
    const QDateTime localNoon(QDate(2023, 12, 31), QTime(12, 0));
    note.assignCreated(localNoon.toMSecsSinceEpoch());
    EXPECT_EQ(note.createDate(), localNoon.toMSecsSinceEpoch());
    EXPECT_EQ(note.createYear(), 2023);
    EXPECT_EQ(note.createMonth(), 12);
    EXPECT_EQ(note.createDay(), 31);
}

// Plain TEST with no sink, because only the link is touched here and no record setter runs.
TEST(RecordLink, ConstructionAndTags)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    KSRecordLink link;
    EXPECT_TRUE(isUuidV4(link.id()));
    // Compared with a temporary link, so two links made one after the other must get different
    // ids.
    EXPECT_NE(link.id(), KSRecordLink().id());
    EXPECT_TRUE(link.recordId().isEmpty());
    EXPECT_TRUE(link.tags().isEmpty());
    EXPECT_GE(link.createDate(), before);

    link.addTag(LinkTag::Member);
    link.addTag(LinkTag::Link);
    // The second Member is ignored and the first-insertion order is kept, so the list is Member,
    // Link and not Link, Member.
    link.addTag(LinkTag::Member);
    EXPECT_EQ(link.tags(), (QStringList{LinkTag::Member, LinkTag::Link}));
}

TEST(RecordItems, ConstructionValuesAndKeyOrder)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The due date of both item kinds defaults to the time of construction. before and after bound
    // it.
    const ActionItem action;
    const ProjectTask task;
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    EXPECT_TRUE(isUuidV4(action.id));
    EXPECT_TRUE(isUuidV4(task.id));
    EXPECT_NE(action.id, ActionItem().id);
    EXPECT_FALSE(action.isComplete);
    EXPECT_FALSE(action.isPriority);
    EXPECT_TRUE(action.actionName.isEmpty());
    EXPECT_GE(action.dueDate, before);
    EXPECT_LE(action.dueDate, after);
    EXPECT_FALSE(task.isComplete);
    EXPECT_FALSE(task.isPriority);
    EXPECT_GE(task.dueDate, before);

    // Both maps share key order and differ only in the text field's name: actionName for an action
    // item, name for a project task.
    EXPECT_EQ(keysOf(action.toMap()),
              (std::vector<std::string>{"id", "isComplete", "actionName", "dueDate", "isPriority"}));
    EXPECT_EQ(keysOf(task.toMap()),
              (std::vector<std::string>{"id", "isComplete", "name", "dueDate", "isPriority"}));
    // fromMap(toMap(x)) must compare equal to x, so every field written by toMap has to be read
    // back, id and due date included.
    EXPECT_EQ(ActionItem::fromMap(action.toMap()), action);
    EXPECT_EQ(ProjectTask::fromMap(task.toMap()), task);
}

TEST(RecordTypes, NamesInFactoryOrder)
{
    // The expected names are all lowercase, including "org", which differs from the class name
    // Organization.
    EXPECT_EQ(RecordType::all(),
              (QStringList{QStringLiteral("person"), QStringLiteral("note"), QStringLiteral("org"),
                           QStringLiteral("meeting"), QStringLiteral("task"), QStringLiteral("project")}));
    EXPECT_TRUE(RecordType::isKnown(QStringLiteral("org")));
    // Matching is exact: the class-style name, a capitalised name and an empty string are all
    // unknown.
    EXPECT_FALSE(RecordType::isKnown(QStringLiteral("organization")));
    EXPECT_FALSE(RecordType::isKnown(QStringLiteral("Task")));
    EXPECT_FALSE(RecordType::isKnown(QString()));
}

TEST(RecordTypes, FactoryMakesEachClassWithItsDefaults)
{
    struct Case
    {
        QString type;
        QString className;
        QString title;
    };
    // Each row gives the type, the className() expected from the factory and the default title.
    // Person's default title is empty because it follows the names, while the other types start
    // titled with their class's display name.
    const Case cases[] = {
        {RecordType::Person, QStringLiteral("Person"), QString()},
        {RecordType::Note, QStringLiteral("Note"), QStringLiteral("Note")},
        {RecordType::Org, QStringLiteral("Organization"), QStringLiteral("Organization")},
        {RecordType::Meeting, QStringLiteral("Meeting"), QStringLiteral("Meeting")},
        {RecordType::Task, QStringLiteral("Task"), QStringLiteral("Task")},
        {RecordType::Project, QStringLiteral("Project"), QStringLiteral("Project")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const KSRecordPtr record = KSRecord::create(c.type);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->className(), c.className);
        EXPECT_EQ(record->type(), c.type);
        EXPECT_EQ(record->title(), c.title);
        // Creating through the factory must not schedule a save either.
        EXPECT_FALSE(record->hasPendingSave());
    }
    // Each of these names must be refused by create and by getRecord alike.
    for (const char *unknown : {"organization", "Task", "", "index"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(KSRecord::create(QString::fromUtf8(unknown)), nullptr);
        // getRecord gets a JSON object here, yet must return nullptr for an unknown type instead
        // of throwing.
        EXPECT_EQ(KSRecord::getRecord(QStringLiteral("{}"), QString::fromUtf8(unknown)), nullptr);
    }
}

TEST(RecordTypes, NewTaskDefaults)
{
    // Defaults of a new task: not completed, no due or completed date, priority 3, estimate 0, no
    // description.
    const Task task;
    EXPECT_FALSE(task.completed());
    EXPECT_FALSE(task.dueDate().has_value());
    EXPECT_EQ(task.priority(), 3);
    EXPECT_FALSE(task.completedDate().has_value());
    EXPECT_EQ(task.estimatedDurationDays(), 0);
    EXPECT_TRUE(task.description().isEmpty());

    // Dates with no value are written as JSON null, not as an empty string and not left out. The
    // default title is written as "Task".
    const Json json = Json::parse(task.toJson().toStdString());
    EXPECT_EQ(json["completed"], false);
    EXPECT_TRUE(json["dueDate"].is_null());
    EXPECT_EQ(json["priority"], 3);
    EXPECT_TRUE(json["completedDate"].is_null());
    EXPECT_EQ(json["estimatedDurationDays"], 0);
    EXPECT_EQ(json["_title"], "Task");
}

// ---------------------------------------------------------------------------
// JSON form

class RecordRoundTrip : public RecordModelTest, public ::testing::WithParamInterface<QString>
{
};

TEST_P(RecordRoundTrip, WriteReadWriteGivesTheSameText)
{
    // GetParam is one of kTypes, so each type's populated record is written once and its text
    // kept.
    const KSRecordPtr original = populated(GetParam());
    const QString text = original->toJson();

    // Reads the text into a new record of the named type, which must be of the same class and
    // carry the same id.
    const KSRecordPtr copy = KSRecord::getRecord(text, GetParam());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->className(), original->className());
    EXPECT_EQ(copy->id(), original->id());
    // A byte-equal second write shows every field, escape, link and date survived the read.
    EXPECT_EQ(copy->toJson(), text);
    EXPECT_FALSE(copy->hasPendingSave()) << "reading must not schedule a save";

    // Written as UTF-8, not as \u escapes, and without a trailing line feed.
    EXPECT_TRUE(text.contains(QStringLiteral("Zo\u00eb \u2615")));
    EXPECT_FALSE(text.contains(QStringLiteral("\\u00eb")));
    // The written text ends at the closing brace, as kGoldenTask does.
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
}

TEST_P(RecordRoundTrip, KeysAreTheCommonOnesThenTheTypesOwn)
{
    // Each type's own keys in written order. They follow the common keys directly, with nothing
    // between them.
    const std::map<QString, std::vector<std::string>> ownKeys = {
        {RecordType::Person,
         {"firstName", "lastName", "middleName", "workTitle", "company", "email", "workPhone", "mobilePhone",
          "website", "birthday", "notes"}},
        {RecordType::Note, {"notes"}},
        {RecordType::Org, {"description", "notes"}},
        {RecordType::Meeting, {"description", "agenda", "notes", "actionItems"}},
        {RecordType::Task,
         {"completed", "dueDate", "notes", "priority", "completedDate", "estimatedDurationDays",
          "description"}},
        {RecordType::Project, {"completed", "description", "notes", "projectTasks"}},
    };
    std::vector<std::string> expected = kCommonKeys;
    const auto &own = ownKeys.at(GetParam());
    // expected is kCommonKeys followed by the type's own keys, for example eleven common plus one
    // "notes" for a note.
    expected.insert(expected.end(), own.begin(), own.end());

    // Json::parse keeps the written key order that keysOf reads.
    const Json json = Json::parse(populated(GetParam())->toJson().toStdString());
    EXPECT_EQ(keysOf(json), expected);
    // populated adds exactly two links.
    ASSERT_EQ(json["_links"].size(), 2u);
    // A link writes all seven keys in this order. The golden task shows the same keys even when
    // title, description or tags are empty.
    EXPECT_EQ(keysOf(json["_links"][0]), (std::vector<std::string>{"_id", "_recordId", "_title", "_type",
                                                                   "_description", "_tags", "_createDate"}));
    // The false active flag is written as the integer 0, not as a JSON boolean.
    EXPECT_EQ(json["_active"], 0);
}

// Each instance is named by its type string, which becomes the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(AllTypes, RecordRoundTrip, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<QString> &info) {
                             return info.param.toStdString();
                         });

// A stored task with two links, one of them without tags: indentation, key
// order, [] for an empty list and null dates, exactly as files hold them.
const char *const kGoldenTask = R"json({
  "_id": "3f2b8c1e-5d4a-4c6b-9e7f-1a2b3c4d5e6f",
  "_title": "Write report",
  "_type": "task",
  "_path": "",
  "_createDate": 1715932800000,
  "_lastUpdateDate": 1715936400000,
  "_createYear": 2024,
  "_createMonth": 5,
  "_createDay": 17,
  "_active": 1,
  "_links": [
    {
      "_id": "7c9d0e1f-2a3b-4c5d-8e6f-7a8b9c0d1e2f",
      "_recordId": "0d6f1d56-8a53-4b3e-9a55-4f9f0e2d3c11",
      "_title": "",
      "_type": "person",
      "_description": "",
      "_tags": [
        "Owner"
      ],
      "_createDate": 1715932800500
    },
    {
      "_id": "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d",
      "_recordId": "9b2e4c1a-1f0d-4e8b-8c7a-2d3e4f5a6b7c",
      "_title": "Budget",
      "_type": "project",
      "_description": "",
      "_tags": [],
      "_createDate": 1715932801000
    }
  ],
  "completed": false,
  "dueDate": null,
  "notes": "[{\"insert\":\"Draft\\n\"}]",
  "priority": 3,
  "completedDate": null,
  "estimatedDurationDays": 0,
  "description": "Quarterly numbers"
})json";

// Every value normally set from the clock or a fresh UUID is assigned here, so the output can be
// compared with kGoldenTask byte for byte.
TEST_F(RecordModelTest, GoldenTaskIsWrittenExactly)
{
    Task task;
    // The id and the links' ids must match the golden text exactly, so they are assigned instead
    // of generated.
    task.assignId(QStringLiteral("3f2b8c1e-5d4a-4c6b-9e7f-1a2b3c4d5e6f"));
    task.assignTitle(QStringLiteral("Write report"));
    // Only the milliseconds are assigned here. The day fields are set on the next line to the
    // golden 2024, 5, 17, not taken from the local calendar.
    task.assignCreateDate(1715932800000);
    task.assignCreateDay(2024, 5, 17);
    task.assignLastUpdateDate(1715936400000);
    // The notes hold JSON text themselves. Writing must escape its quotes and backslash, and
    // reading must give back the same raw string (checked below).
    task.setNotes(QStringLiteral("[{\"insert\":\"Draft\\n\"}]"));
    task.setDescription(QStringLiteral("Quarterly numbers"));

    auto owner = makeLink(QStringLiteral("0d6f1d56-8a53-4b3e-9a55-4f9f0e2d3c11"), RecordType::Person,
                          {LinkTag::Owner});
    // Fixed link id and create date. Otherwise the link would carry a fresh UUID and the time of
    // construction.
    owner->setId(QStringLiteral("7c9d0e1f-2a3b-4c5d-8e6f-7a8b9c0d1e2f"));
    owner->setCreateDate(1715932800500);
    // No tags, so the golden text expects "_tags": [] on one line.
    auto project = makeLink(QStringLiteral("9b2e4c1a-1f0d-4e8b-8c7a-2d3e4f5a6b7c"), RecordType::Project, {});
    project->setId(QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"));
    // The second link has a title, while the first keeps an empty one. This checks that both an
    // empty and a set _title are written.
    project->setRecordTitle(QStringLiteral("Budget"));
    project->setCreateDate(1715932801000);
    task.assignLinks({owner, project});

    // Two-space indentation, the key order, the null dates and the empty list must all match.
    EXPECT_EQ(task.toJson().toStdString(), kGoldenTask);

    Task read;
    // Reading into a fresh Task and writing again must reproduce the golden text, so nothing in it
    // is lost or reformatted.
    read.fromJson(QString::fromUtf8(kGoldenTask));
    EXPECT_EQ(read.toJson().toStdString(), kGoldenTask);
    EXPECT_EQ(read.notes(), QStringLiteral("[{\"insert\":\"Draft\\n\"}]"));
    ASSERT_EQ(read.links().size(), 2u);
    EXPECT_EQ(read.links()[0]->tags(), QStringList{LinkTag::Owner});
    EXPECT_EQ(read.links()[1]->recordTitle(), QStringLiteral("Budget"));
    EXPECT_EQ(read.createDate(), 1715932800000);
    // "_active": 1 reads as true.
    EXPECT_TRUE(read.active());
}

// The stored text is written back unchanged when it already has a time. A date alone gains
// T00:00:00.000, and one fractional digit is padded to three (.5 becomes .500). Six digits and a
// trailing Z are kept.
TEST(RecordJson, TaskDatesAreWrittenBackAsRead)
{
    struct Case
    {
        const char *stored;
        const char *written;
    };
    const Case cases[] = {
        {"2024-05-17T10:11:12.123456", "2024-05-17T10:11:12.123456"},
        {"2024-05-17T00:00:00.000", "2024-05-17T00:00:00.000"},
        {"2024-05-17T08:00:00.000Z", "2024-05-17T08:00:00.000Z"},
        {"2024-05-17", "2024-05-17T00:00:00.000"},
        {"2024-05-17T10:11:12.5", "2024-05-17T10:11:12.500"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Starts from a default task's text, whose dates are null, and replaces both date keys
        // with the case's text.
        Json json = Json::parse(Task().toJson().toStdString());
        json["dueDate"] = c.stored;
        json["completedDate"] = c.stored;
        Task task;
        // dump(2) gives the same two-space form that records write.
        task.fromJson(QString::fromStdString(json.dump(2)));
        ASSERT_TRUE(task.dueDate().has_value());
        // toIsoString on the parsed value must already give the written form, not only the JSON
        // writer.
        EXPECT_EQ(task.dueDate()->toIsoString().toStdString(), c.written);
        const Json written = Json::parse(task.toJson().toStdString());
        EXPECT_EQ(written["dueDate"], c.written);
        EXPECT_EQ(written["completedDate"], c.written);
    }
}

// formatError marks text that is not JSON at all. Valid JSON that is not an object must throw
// TypeError instead.
TEST(RecordJson, TextsThatAreNotRecordObjectsFail)
{
    struct Case
    {
        const char *text;
        bool formatError; // else a TypeError
    };
    const Case cases[] = {
        {"", true},        {"not json", true},  {"{\"_id\": ", true},
        {"[1, 2]", false}, {"\"text\"", false}, {"null", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        for (const QString &type : kTypes) {
            const KSRecordPtr record = KSRecord::create(type);
            // Person is skipped because a new person has no first name, and its toJson throws (see
            // PersonWithoutFirstNameCannotBeWritten).
            const QString before = type == RecordType::Person ? QString() : record->toJson();
            if (c.formatError)
                EXPECT_THROW(record->fromJson(QString::fromUtf8(c.text)), FormatError);
            else
                EXPECT_THROW(record->fromJson(QString::fromUtf8(c.text)), TypeError);
            if (type != RecordType::Person) {
                // A failed read must leave the record exactly as it was.
                EXPECT_EQ(record->toJson(), before);
            }
        }
    }
}

// No fixture, since assignTitle is the only change and the write is expected to throw before
// anything is stored.
TEST(RecordJson, PersonWithoutFirstNameCannotBeWritten)
{
    Person person;
    // A title alone is not enough: the check is on the first name.
    person.assignTitle(QStringLiteral("Smith"));
    try {
        (void)person.toJson();
        FAIL() << "toJson must refuse a person without a first name";
    } catch (const TessaryError &e) {
        // The exception is caught as TessaryError and its message compared word for word.
        EXPECT_EQ(e.message(), QStringLiteral("First name is required"));
    }
}

// ---------------------------------------------------------------------------
// Reading rules: each case edits a valid stored record and reads it into a
// populated record, which must be left untouched when the read fails.

enum class Outcome { Reads, TypeErr, FormatErr, RangeErr };

// name becomes the gtest parameter name. type selects the record. edit changes the stored JSON.
// outcome is the expected result. check runs only when the read succeeds, and may be empty.
struct ReadCase
{
    std::string name;
    QString type;
    std::function<void(Json &)> edit;
    Outcome outcome;
    std::function<void(const KSRecord &)> check = {};
};

// Lets gtest print a case by its name instead of dumping the struct's bytes, which include
// std::function members.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// Maps the three expected exception types to outcomes. Any other exception is not caught here, so
// it escapes to gtest and fails the test.
Outcome readInto(KSRecord &record, const QString &text)
{
    try {
        record.fromJson(text);
        return Outcome::Reads;
    } catch (const TypeError &) {
        return Outcome::TypeErr;
    } catch (const FormatError &) {
        return Outcome::FormatErr;
    } catch (const RangeError &) {
        return Outcome::RangeErr;
    }
}

// The reference form of dynamic_cast throws std::bad_cast when the record is of another class, so
// a case with the wrong type fails instead of reading garbage.
template <typename T> const T &as(const KSRecord &record)
{
    return dynamic_cast<const T &>(record);
}

// The keys are captured by value, so the returned edit stays valid after readCases returns.
std::function<void(Json &)> erase(std::vector<std::string> keys)
{
    return [keys](Json &j) {
        for (const std::string &key : keys)
            j.erase(key);
    };
}

// key and value are copied into the lambda, so an edit can be built from temporaries in the case
// table.
std::function<void(Json &)> set(std::string key, Json value)
{
    return [key, value](Json &j) { j[key] = value; };
}

// Edits _links[0], which in a populated record is the owner link with two tags.
std::function<void(Json &)> setInFirstLink(std::string key, Json value)
{
    return [key, value](Json &j) { j["_links"][0][key] = value; };
}

std::function<void(Json &)> eraseInFirstLink(std::string key)
{
    return [key](Json &j) { j["_links"][0].erase(key); };
}

// Applies another edit to the first element of a list: the first action item of a meeting or the
// only project task.
std::function<void(Json &)> editFirstItem(std::string list, std::function<void(Json &)> edit)
{
    return [list, edit](Json &j) { edit(j[list][0]); };
}

std::vector<ReadCase> readCases()
{
    // The names are short to keep the case table narrow. J stands for the project type.
    const QString P = RecordType::Person, N = RecordType::Note, O = RecordType::Org, M = RecordType::Meeting,
                  T = RecordType::Task, J = RecordType::Project;
    std::vector<ReadCase> cases = {
        // Common fields.
        {"id_missing", N, erase({"_id"}), Outcome::TypeErr},
        {"title_null", N, set("_title", nullptr), Outcome::TypeErr},
        {"type_missing", M, erase({"_type"}), Outcome::TypeErr},
        {"path_number", T, set("_path", 5), Outcome::TypeErr},
        {"createDate_decimal_text", N, set("_createDate", "1700000000123"), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_EQ(r.createDate(), 1700000000123); }},
        {"createYear_decimal_text", O, set("_createYear", "2023"), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_EQ(r.createYear(), 2023); }},
        {"createDate_not_decimal", N, set("_createDate", "12x"), Outcome::FormatErr},
        {"createDate_text_with_blank", N, set("_createDate", " 12"), Outcome::FormatErr},
        {"createDate_empty_text", T, set("_createDate", ""), Outcome::FormatErr},
        {"createDate_text_overflow", N, set("_createDate", "99999999999999999999"), Outcome::FormatErr},
        {"createDate_fraction", N, set("_createDate", 1.5), Outcome::TypeErr},
        {"lastUpdateDate_boolean", P, set("_lastUpdateDate", true), Outcome::TypeErr},
        {"createMonth_null", N, set("_createMonth", nullptr), Outcome::TypeErr},
        {"createDay_too_large", N, set("_createDay", 10000000000LL), Outcome::RangeErr},
        {"dates_missing_keep_their_values", J,
         erase({"_createDate", "_lastUpdateDate", "_createYear", "_createMonth", "_createDay"}),
         Outcome::Reads,
         [](const KSRecord &r) {
             // These are the values populated assigned, not the 1600000000000 the stored text
             // carried. Missing date keys leave the target's values as they were.
             EXPECT_EQ(r.createDate(), 1715932800123);
             EXPECT_EQ(r.lastUpdateDate(), 1715936400456);
         }},
        {"active_one", N, set("_active", 1), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_TRUE(r.active()); }},
        {"active_zero", N, set("_active", 0), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_FALSE(r.active()); }},
        {"active_true_is_not_one", N, set("_active", true), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_FALSE(r.active()); }},
        {"active_text_is_not_one", N, set("_active", "1"), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_FALSE(r.active()); }},
        {"title_empty_is_kept", N, set("_title", ""), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_EQ(r.title(), QString()); }},
        {"person_keeps_stored_title", P, set("_title", "Dr. M\u00fcller"), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_EQ(r.title(), QStringLiteral("Dr. M\u00fcller")); }},
        {"links_empty_list", T, set("_links", Json::array()), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_TRUE(r.links().empty()); }},
        {"links_not_a_list", T, set("_links", Json::object()), Outcome::TypeErr},
        {"link_not_an_object", T, set("_links", Json::array({1})), Outcome::TypeErr},
        {"link_recordId_missing", T, eraseInFirstLink("_recordId"), Outcome::TypeErr},
        {"link_title_number", T, setInFirstLink("_title", 3), Outcome::TypeErr},
        {"link_id_null", M, setInFirstLink("_id", nullptr), Outcome::TypeErr},
        {"link_duplicate_tags_dropped", O, setInFirstLink("_tags", Json::array({"Member", "Member", "Link"})),
         Outcome::Reads,
         [](const KSRecord &r) {
             // The repeated Member is dropped on read, keeping first-seen order, as addTag does.
             EXPECT_EQ(r.links()[0]->tags(), (QStringList{LinkTag::Member, LinkTag::Link}));
         }},
        {"link_tag_not_text", O, setInFirstLink("_tags", Json::array({"Member", 3})), Outcome::TypeErr},
        {"link_optional_keys_missing", N,
         [](Json &j) {
             // Removes the three optional link keys and leaves the required _id, _recordId, _title
             // and _type.
             for (const char *key : {"_description", "_tags", "_createDate"})
                 j["_links"][0].erase(key);
         },
         Outcome::Reads,
         [](const KSRecord &r) {
             // Missing optional link keys read as empty, not as the owner link's previous
             // description and tags.
             EXPECT_TRUE(r.links()[0]->description().isEmpty());
             EXPECT_TRUE(r.links()[0]->tags().isEmpty());
             // Without a stored _createDate the link keeps its construction time, so only a
             // positive value can be checked.
             EXPECT_GT(r.links()[0]->createDate(), 0);
         }},
        {"link_createDate_decimal_text", N, setInFirstLink("_createDate", "1700000000000"), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_EQ(r.links()[0]->createDate(), 1700000000000); }},
        {"link_createDate_not_decimal", N, setInFirstLink("_createDate", "abc"), Outcome::FormatErr},

        // Person.
        {"person_firstName_number", P, set("firstName", 5), Outcome::TypeErr},

        // Organization.
        {"org_description_missing", O, erase({"description"}), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_TRUE(as<Organization>(r).description().isEmpty()); }},
        {"org_description_number", O, set("description", 1), Outcome::TypeErr},

        // Meeting.
        {"meeting_optional_keys_missing", M, erase({"description", "agenda", "notes", "actionItems"}),
         Outcome::Reads,
         [](const KSRecord &r) {
             // Unlike missing date keys, missing meeting keys reset to empty, although the target
             // held non-empty values.
             const Meeting &m = as<Meeting>(r);
             EXPECT_TRUE(m.description().isEmpty());
             EXPECT_TRUE(m.agenda().isEmpty());
             EXPECT_TRUE(m.notes().isEmpty());
             // A missing actionItems list reads as empty, so the target's two items are gone.
             EXPECT_TRUE(m.actionItems().empty());
         }},
        {"meeting_actionItems_not_a_list", M, set("actionItems", "x"), Outcome::TypeErr},
        {"meeting_actionItem_not_an_object", M, set("actionItems", Json::array({"x"})), Outcome::TypeErr},
        {"actionItem_dueDate_fraction", M, editFirstItem("actionItems", set("dueDate", 1.5)),
         Outcome::TypeErr},
        {"actionItem_dueDate_text", M, editFirstItem("actionItems", set("dueDate", "1700000000000")),
         Outcome::TypeErr},
        {"actionItem_isComplete_integer", M, editFirstItem("actionItems", set("isComplete", 0)),
         Outcome::TypeErr},

        // Task.
        {"task_completed_integer", T, set("completed", 1), Outcome::TypeErr},
        {"task_priority_fraction", T, set("priority", 2.5), Outcome::TypeErr},
        {"task_priority_whole_fraction", T, set("priority", 3.0), Outcome::TypeErr},
        {"task_priority_text", T, set("priority", "3"), Outcome::TypeErr},
        {"task_priority_too_large", T, set("priority", 1LL << 40), Outcome::RangeErr},
        {"task_priority_zero_reads_3", T, set("priority", 0), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_EQ(as<Task>(r).priority(), 3); }},
        {"task_priority_five_stays", T, set("priority", 5), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_EQ(as<Task>(r).priority(), 5); }},
        {"task_optional_keys_missing", T,
         erase({"estimatedDurationDays", "description", "dueDate", "completedDate"}), Outcome::Reads,
         [](const KSRecord &r) {
             // Missing optional task keys read as their defaults, 0, empty and no date, not as the
             // target's populated values.
             const Task &t = as<Task>(r);
             EXPECT_EQ(t.estimatedDurationDays(), 0);
             EXPECT_TRUE(t.description().isEmpty());
             EXPECT_FALSE(t.dueDate().has_value());
             // The populated completed date is cleared, not kept.
             EXPECT_FALSE(t.completedDate().has_value());
         }},
        {"task_dueDate_null", T, set("dueDate", nullptr), Outcome::Reads,
         [](const KSRecord &r) { EXPECT_FALSE(as<Task>(r).dueDate().has_value()); }},
        {"task_dueDate_not_iso", T, set("dueDate", "next Tuesday"), Outcome::FormatErr},
        {"task_completedDate_impossible_day", T, set("completedDate", "2024-02-30T00:00:00.000"),
         Outcome::FormatErr},
        {"task_dueDate_number", T, set("dueDate", 1715932800000), Outcome::TypeErr},
        {"task_estimate_fraction", T, set("estimatedDurationDays", 1.5), Outcome::TypeErr},

        // Project.
        {"project_optional_keys_missing", J, erase({"completed", "description", "projectTasks"}),
         Outcome::Reads,
         [](const KSRecord &r) {
             // Project keys reset in the same way: completed false, description empty, no project
             // tasks.
             const Project &p = as<Project>(r);
             EXPECT_FALSE(p.completed());
             EXPECT_TRUE(p.description().isEmpty());
             // The target's single project task is dropped.
             EXPECT_TRUE(p.projectTasks().empty());
         }},
        {"project_completed_text", J, set("completed", "yes"), Outcome::TypeErr},
        {"project_projectTask_dueDate_fraction", J, editFirstItem("projectTasks", set("dueDate", 0.5)),
         Outcome::TypeErr},
    };

    // Every required key, missing or of another kind, fails the read.
    const std::vector<std::pair<QString, std::vector<std::string>>> requiredKeys = {
        {P,
         {"firstName", "lastName", "middleName", "workTitle", "company", "email", "workPhone", "mobilePhone",
          "website", "birthday", "notes"}},
        {N, {"notes"}},
        {O, {"notes"}},
        {T, {"completed", "notes", "priority"}},
        {J, {"notes"}},
    };
    // For each listed key, a missing key and a null value both fail with TypeError. The meeting
    // type has no required own keys, so it has no entry here.
    for (const auto &[type, keys] : requiredKeys) {
        for (const std::string &key : keys) {
            // Generated names join type, key and kind, for example one ending in "_notes_missing".
            cases.push_back(
                {type.toStdString() + "_" + key + "_missing", type, erase({key}), Outcome::TypeErr});
            cases.push_back(
                {type.toStdString() + "_" + key + "_null", type, set(key, nullptr), Outcome::TypeErr});
        }
    }
    // Each of the five action item keys is required, so removing any one from the first item must
    // fail with TypeError.
    for (const char *key : {"id", "isComplete", "actionName", "dueDate", "isPriority"})
        cases.push_back({std::string("actionItem_") + key + "_missing", M,
                         editFirstItem("actionItems", erase({key})), Outcome::TypeErr});
    // The project task keys mirror the action item's, with name in place of actionName.
    for (const char *key : {"id", "isComplete", "name", "dueDate", "isPriority"})
        cases.push_back({std::string("projectTask_") + key + "_missing", J,
                         editFirstItem("projectTasks", erase({key})), Outcome::TypeErr});
    return cases;
}

class RecordReadRules : public RecordModelTest, public ::testing::WithParamInterface<ReadCase>
{
};

// Each case reads into a populated target and then either runs the check or confirms the target is
// unchanged.
TEST_P(RecordReadRules, ReadOrFailWithoutChangingTheRecord)
{
    // GetParam returns the ReadCase built by readCases, with its edit, expected outcome and
    // optional check.
    const ReadCase &c = GetParam();
    // The stored record differs from the target in its dates and active
    // flag, so that a key read from it shows.
    Json stored = Json::parse(populated(c.type)->toJson().toStdString());
    // A create date unlike the target's, so a successful read that takes it would show in the
    // target's createDate.
    stored["_createDate"] = 1600000000000;
    // The target is inactive, so a stored 1 flips it only if _active is read.
    stored["_active"] = 1;
    // The edit runs after the two changes above, so a case that sets _createDate or _active
    // overrides them.
    c.edit(stored);

    // A second populated record gets a fresh id, so the stored text and the target also differ in
    // _id.
    const KSRecordPtr target = populated(c.type);
    // The snapshot is taken before the read, for the failure comparison below.
    const QString before = target->toJson();
    const Outcome outcome = readInto(*target, QString::fromStdString(stored.dump(2)));
    // Outcomes are compared as ints, so a mismatch prints numbers. The message gives their
    // meaning.
    ASSERT_EQ(static_cast<int>(outcome), static_cast<int>(c.outcome))
        << "0 reads, 1 TypeError, 2 FormatError, 3 RangeError";
    if (outcome == Outcome::Reads) {
        if (c.check)
            c.check(*target);
    } else {
        // Compares the full written text, so a partly applied read, even of one link or date,
        // shows as a difference.
        EXPECT_EQ(target->toJson(), before) << "a failed read must leave the record as it was";
    }
}

// readCases() is evaluated once, when the suite is set up. Each instance takes its case's name.
INSTANTIATE_TEST_SUITE_P(Cases, RecordReadRules, ::testing::ValuesIn(readCases()),
                         [](const ::testing::TestParamInfo<ReadCase> &info) { return info.param.name; });

TEST_F(RecordModelTest, ItemsInsideRecordsAreCarriedUnchanged)
{
    // Both records come from populated, so the project has one task and the meeting has two action
    // items.
    const KSRecordPtr project = populated(RecordType::Project);
    const KSRecordPtr meeting = populated(RecordType::Meeting);
    // getRecord is given the written text of each record and reads it into a new record of the
    // same type.
    const KSRecordPtr projectCopy = KSRecord::getRecord(project->toJson(), RecordType::Project);
    const KSRecordPtr meetingCopy = KSRecord::getRecord(meeting->toJson(), RecordType::Meeting);
    // Item lists are compared with their operator==, which includes ids and due dates.
    EXPECT_EQ(as<Project>(*projectCopy).projectTasks(), as<Project>(*project).projectTasks());
    EXPECT_EQ(as<Meeting>(*meetingCopy).actionItems(), as<Meeting>(*meeting).actionItems());
    // Both action items survive, the default one included, and the first keeps its priority flag.
    ASSERT_EQ(as<Meeting>(*meetingCopy).actionItems().size(), 2u);
    EXPECT_TRUE(as<Meeting>(*meetingCopy).actionItems()[0].isPriority);
}

// ---------------------------------------------------------------------------
// Titles

TEST_F(RecordModelTest, TitleSetter)
{
    struct Case
    {
        QString set;
        QString expected;
    };
    // A null title is stored as "Untitled", while a single space is kept as it is, so whitespace
    // does not count as empty.
    const Case cases[] = {
        {QString(), QStringLiteral("Untitled")},
        {QStringLiteral("Plan"), QStringLiteral("Plan")},
        {QStringLiteral(" "), QStringLiteral(" ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        Note note;
        // Each case uses a new note, so titles do not carry over between cases.
        note.setTitle(c.set);
        EXPECT_EQ(note.title(), c.expected);
        // setTitle schedules a save, unlike construction and the assign* calls.
        EXPECT_TRUE(note.hasPendingSave());
    }
}

TEST_F(RecordModelTest, PersonTitleFollowsTheNames)
{
    struct Case
    {
        QString first;
        QString last;
        QString title;
    };
    // Both names give "Last, First". Either name alone stands alone with no comma. Two empty names
    // give an empty title, not "Untitled".
    const Case cases[] = {
        {QStringLiteral("Anna"), QStringLiteral("Smith"), QStringLiteral("Smith, Anna")},
        {QString(), QStringLiteral("Smith"), QStringLiteral("Smith")},
        {QStringLiteral("Anna"), QString(), QStringLiteral("Anna")},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        // The trace joins the names with '|', so a failing case can be told apart even when one
        // name is empty.
        SCOPED_TRACE(QString(c.first + QLatin1Char('|') + c.last).toStdString());
        // titleFor computes the title from the names alone, without a record.
        EXPECT_EQ(Person::titleFor(c.first, c.last), c.title);
        // Either setter order gives the same title.
        Person firstThenLast;
        // A new person each time, so the result cannot depend on earlier names.
        firstThenLast.setFirstName(c.first);
        firstThenLast.setLastName(c.last);
        EXPECT_EQ(firstThenLast.title(), c.title);
        Person lastThenFirst;
        lastThenFirst.setLastName(c.last);
        lastThenFirst.setFirstName(c.first);
        EXPECT_EQ(lastThenFirst.title(), c.title);
    }

    Person person;
    person.setFirstName(QStringLiteral("Anna"));
    person.setLastName(QStringLiteral("Smith"));
    person.setMiddleName(QStringLiteral("B"));
    // The middle name plays no part in the title.
    EXPECT_EQ(person.title(), QStringLiteral("Smith, Anna"));
    person.setFirstName(QString());
    // Clearing the first name recomputes the title to the last name alone.
    EXPECT_EQ(person.title(), QStringLiteral("Smith"));
}

// ---------------------------------------------------------------------------
// Links

class RecordLinksTest : public RecordModelTest
{
protected:
    // Fixed ids in version-4 form for two people, so links to the same person can be told apart
    // from links to the other.
    const QString _personB = QStringLiteral("b0000000-0000-4000-8000-000000000000");
    const QString _personC = QStringLiteral("c0000000-0000-4000-8000-000000000000");
};

TEST_F(RecordLinksTest, RemoveLinkRemovesEveryLinkToTheRecord)
{
    // The meeting holds three links, two of them to personB with different tags.
    Meeting meeting;
    meeting.addLink(makeLink(_personB, RecordType::Person, {LinkTag::Attendee}));
    meeting.addLink(makeLink(_personC, RecordType::Person, {LinkTag::Attendee}));
    meeting.addLink(makeLink(_personB, RecordType::Person, {LinkTag::Link}));

    // Passing the id held by one of the links being removed must work too.
    meeting.removeLink(meeting.links()[0]->recordId());

    // Both personB links are gone, and the personC link stays.
    ASSERT_EQ(meeting.links().size(), 1u);
    EXPECT_EQ(meeting.links()[0]->recordId(), _personC);
    // Three addLink calls and one removeLink give 4 stores. Removing two links in one call counts
    // once.
    EXPECT_EQ(_sinkGuard.sink().storedIds.size(), 4) << "each link change stores at once";
}

TEST_F(RecordLinksTest, SetLinkReplacesEveryLinkToTheSameRecord)
{
    // Two links are assigned directly, personB first.
    Person person;
    person.assignLinks({makeLink(_personB, RecordType::Person, {LinkTag::Link}),
                        makeLink(_personC, RecordType::Person, {LinkTag::Link})});
    const KSRecordLinkPtr manager = makeLink(_personB, RecordType::Person, {LinkTag::Manager});
    // setLink drops every link to the same record and appends the new one, so personC moves to the
    // front and manager goes last.
    person.setLink(manager);

    ASSERT_EQ(person.links().size(), 2u);
    EXPECT_EQ(person.links()[0]->recordId(), _personC);
    // Compared by pointer, so the very object passed in is held, not a copy.
    EXPECT_EQ(person.links()[1], manager);

    // Setting a link the record already holds keeps it, once.
    person.setLink(person.links()[1]);
    ASSERT_EQ(person.links().size(), 2u);
    EXPECT_EQ(person.links()[1], manager);
}

TEST_F(RecordLinksTest, LinksByTag)
{
    Project project;
    // With no matching tag, getLinkByTag returns a new empty link, not nullptr.
    const KSRecordLinkPtr none = project.getLinkByTag(LinkTag::Manager);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->recordId().isEmpty());
    // The empty link is not added to the record's links.
    EXPECT_TRUE(project.links().empty()) << "the empty link must not be added";
    EXPECT_TRUE(project.getLinksByTag(LinkTag::Member).empty());

    const auto b = makeLink(_personB, RecordType::Person, {LinkTag::Link, LinkTag::Member});
    // The record id "t" is not a UUID. Links accept any record id text.
    const auto task = makeLink(QStringLiteral("t"), RecordType::Task, {LinkTag::ProjectTask});
    const auto c = makeLink(_personC, RecordType::Person, {LinkTag::Member});
    project.assignLinks({b, task, c});

    // With two Member links, getLinkByTag returns the first in list order.
    EXPECT_EQ(project.getLinkByTag(LinkTag::Member), b);
    // getLinksByTag keeps list order and skips the task link in between.
    EXPECT_EQ(project.getLinksByTag(LinkTag::Member), (std::vector<KSRecordLinkPtr>{b, c}));
    EXPECT_EQ(project.getLinksByTag(LinkTag::ProjectTask), std::vector<KSRecordLinkPtr>{task});
    // Tags match only with the exact case.
    EXPECT_TRUE(project.getLinksByTag(QStringLiteral("member")).empty()) << "tags are case-sensitive";
}

TEST_F(RecordLinksTest, SuppressedRecordsScheduleNoSaveFromBaseOperations)
{
    Task task;
    // While suppressed, title, active flag and link operations schedule no save and store nothing.
    task.setSuppressUpdates(true);
    task.setTitle(QStringLiteral("Copy"));
    task.setActive(false);
    task.addLink(makeLink(_personB, RecordType::Person, {LinkTag::Owner}));
    task.setLink(makeLink(_personB, RecordType::Person, {LinkTag::Link}));
    // removeLink, which otherwise stores at once, stores nothing here either.
    task.removeLink(_personB);
    EXPECT_FALSE(task.hasPendingSave());
    EXPECT_TRUE(_sinkGuard.sink().storedIds.isEmpty());

    // The type's own setters do not look at the flag.
    task.setPriority(1);
    // setPriority schedules a save even though suppression is still on.
    EXPECT_TRUE(task.hasPendingSave());
}

} // namespace
