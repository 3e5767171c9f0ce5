// How edited records reach the store: the save timer, immediate link saves,
// failures of the store and the rule on person names.

#include "app/app_logger.h"
#include "app/app_state.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "test_support.h"
#include "util/errors.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// Sends the log to a file in a temporary directory, so countLog sees only this test's lines. It
// clears the error notifier and records stored JSON through a sink guard built with kDelayMs.
// TearDown puts the previous log path back.
class RecordSaveTest : public ::testing::Test
{
protected:
    // Given to the sink guard; the waits below are multiples of it or the fixed five-second limit
    // of waitFor.
    static constexpr int kDelayMs = 50;

    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        _previousLogPath = logFilePath();
        setLogFilePath(_dir.filePath(QStringLiteral("tessary.log")));
        // Cleared so a test that checks the notifier sees only errors raised during that test.
        CustomLogPrinter::errorNotifier().setValue(std::nullopt);
    }

    void TearDown() override { setLogFilePath(_previousLogPath); }

    testsupport::RecordingSink &sink() { return _sinkGuard.sink(); }
    // Counts the JSON documents the recording sink has received, whether or not the store checks
    // of a test passed.
    int storeCount() { return static_cast<int>(sink().storedJson.size()); }

    // Log lines of the KSRecord logger at the level, with the message.
    int countLog(const QString &level, const QString &message) const
    {
        // Matching on the end of each line skips the timestamp prefix; a matching line ends in "]
        // [info] [KSRecord] Storing record: Task".
        const QString suffix = QStringLiteral("] [") + level + QStringLiteral("] [KSRecord] ") + message;
        int count = 0;
        const QList<QByteArray> lines =
            testsupport::readAll(_dir.filePath(QStringLiteral("tessary.log"))).split('\n');
        for (const QByteArray &line : lines)
            count += QString::fromUtf8(line).endsWith(suffix) ? 1 : 0;
        return count;
    }

    // qWaitFor keeps the event loop running while it polls, so save timers can fire during the
    // wait; it gives up after 5000 ms.
    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }

    static Json lastStored(const QStringList &stored)
    {
        // Returns an empty Json when nothing was stored, so last() is never called on an empty
        // list.
        return stored.isEmpty() ? Json() : Json::parse(stored.last().toStdString());
    }

    testsupport::ScopedRecordingSink _sinkGuard{kDelayMs};
    QTemporaryDir _dir;
    QString _previousLogPath;
};

// Counts the changed() notifications of a record while it lives.
struct ChangeCounter
{
    explicit ChangeCounter(KSRecord &record)
    {
        // The counter's own object is the context, so the connection ends with the counter and the
        // lambda never reaches a destroyed this.
        QObject::connect(&record, &KSRecord::changed, &_context, [this] { ++count; });
    }
    int count = 0;

private:
    QObject _context;
};

TEST_F(RecordSaveTest, ChangesWithinTheDelayAreStoredOnceByOneTimer)
{
    Task task;
    ChangeCounter changes(task);
    // Ten changes arrive well within one delay, so they share a single timer and a single store.
    for (int i = 0; i < 10; ++i)
        task.setNotes(QStringLiteral("draft %1").arg(i));

    EXPECT_EQ(storeCount(), 0) << "a property change must wait for the timer";
    EXPECT_TRUE(task.hasPendingSave());
    ASSERT_TRUE(waitFor([&] { return storeCount() == 1; }));
    // Waits three more delays to show that no second store follows the first.
    QTest::qWait(3 * kDelayMs);

    EXPECT_EQ(storeCount(), 1);
    EXPECT_EQ(lastStored(sink().storedJson)["notes"], "draft 9");
    // changed is emitted once for the store, not once for each of the ten setter calls.
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(countLog(QStringLiteral("info"), QStringLiteral("Timer starting for Task for object Task")), 1);
    EXPECT_EQ(countLog(QStringLiteral("info"), QStringLiteral("Storing record: Task")), 1);
    EXPECT_FALSE(task.hasPendingSave());

    // Once the timer has fired, the next change starts a new one.
    task.setPriority(1);
    EXPECT_TRUE(task.hasPendingSave());
    ASSERT_TRUE(waitFor([&] { return storeCount() == 2; }));
    EXPECT_EQ(lastStored(sink().storedJson)["priority"], 1);
    EXPECT_EQ(countLog(QStringLiteral("info"), QStringLiteral("Timer starting for Task for object Task")), 2);
}

// An index rebuild makes and drops records on threads of its own while the
// UI thread starts save timers. Those records must leave the list of pending
// saves alone: the list grows (and rehashes) on the UI thread only.
TEST_F(RecordSaveTest, RecordsDroppedOnOtherThreadsLeaveThePendingSavesAlone)
{
    std::atomic<bool> stop = false;
    std::atomic<int> dropped = 0;
    std::thread rebuild([&] {
        while (!stop) {
            // Built and destroyed at once on the rebuild thread, repeatedly, while the UI thread
            // keeps adding pending saves.
            IndexRecord row(KSRecord::Unset{});
            ++dropped;
        }
    });
    std::vector<std::unique_ptr<Task>> tasks;
    // Runs until there are at least 2000 pending tasks and at least 1000 drops, so both threads
    // are busy at the same time.
    while (tasks.size() < 2000 || dropped < 1000) {
        tasks.push_back(std::make_unique<Task>());
        tasks.back()->setNotes(QStringLiteral("pending"));
    }
    stop = true;
    rebuild.join();
    EXPECT_TRUE(
        std::all_of(tasks.begin(), tasks.end(), [](const auto &task) { return task->hasPendingSave(); }));
    // Each pending save is still known, and is written when its record goes.
    const int pending = static_cast<int>(tasks.size());
    // Destroying each task writes its pending save, so the store count has to equal the number of
    // tasks.
    tasks.clear();
    EXPECT_EQ(storeCount(), pending);
}

TEST_F(RecordSaveTest, SaveStampsTheUpdateTimeBeforeStoring)
{
    Note note;
    // An old stamp of 1 makes it visible that save() replaced it.
    note.assignLastUpdateDate(1);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    note.save();
    EXPECT_GE(note.lastUpdateDate(), before);
    ASSERT_EQ(storeCount(), 1);
    // The stored JSON carries the new stamp, so the stamp is set before the record is serialised.
    EXPECT_EQ(lastStored(sink().storedJson)["_lastUpdateDate"], note.lastUpdateDate());
}

TEST_F(RecordSaveTest, LinkChangesStoreAtOnceAndLeaveThePendingTimerRunning)
{
    Meeting meeting;
    meeting.setDescription(QStringLiteral("Weekly"));
    ASSERT_TRUE(meeting.hasPendingSave());

    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(QStringLiteral("p1"));
    link->addTag(LinkTag::Attendee);
    // Stores within this call and leaves the description's timer running, so the timer's later
    // store carries both.
    meeting.addLink(link);

    EXPECT_EQ(storeCount(), 1) << "addLink must store without waiting";
    EXPECT_EQ(lastStored(sink().storedJson)["_links"].size(), 1u);
    EXPECT_TRUE(meeting.hasPendingSave());
    ASSERT_TRUE(waitFor([&] { return storeCount() == 2; }));
    EXPECT_EQ(lastStored(sink().storedJson)["description"], "Weekly");
}

TEST_F(RecordSaveTest, AFailingStoreIsLoggedAndNeverEscapes)
{
    std::optional<QString> lastError;
    QObject listening;
    // The listening object is the context, so this connection ends when the test ends.
    QObject::connect(&CustomLogPrinter::errorNotifier(), &ErrorNotifier::changed, &listening,
                     [&] { lastError = CustomLogPrinter::errorNotifier().value(); });
    // From here on, every store into the sink fails with this message.
    sink().failWith = QStringLiteral("disk full");

    Project project;
    ChangeCounter changes(project);

    // From the timer.
    project.setNotes(QStringLiteral("n"));
    ASSERT_TRUE(waitFor([&] { return lastError.has_value(); }));
    EXPECT_TRUE(lastError->endsWith(QStringLiteral("] [error] [KSRecord] disk full")))
        << lastError->toStdString();
    // No changed notification follows a failed store, from the timer or from a link change.
    EXPECT_EQ(changes.count, 0) << "listeners must not hear of a failed save";
    EXPECT_EQ(countLog(QStringLiteral("info"), QStringLiteral("Storing record: Project")), 0);

    // From a link change, which saves inside the caller.
    lastError.reset();
    EXPECT_NO_THROW(project.addLink(std::make_shared<KSRecordLink>()));
    EXPECT_TRUE(lastError.has_value());
    EXPECT_EQ(project.links().size(), 1u) << "the link stays in memory for the next save";
    EXPECT_EQ(changes.count, 0);
    // One error line from the timer path and one from the link change.
    EXPECT_EQ(countLog(QStringLiteral("error"), QStringLiteral("disk full")), 2);

    // save() itself reports the failure to its caller.
    EXPECT_THROW(project.save(), IoError);

    // Nothing is retried; the next change schedules a new save that succeeds.
    sink().failWith.clear();
    project.setDescription(QStringLiteral("d"));
    ASSERT_TRUE(waitFor([&] { return storeCount() == 1; }));
    // The count is 1 because the failed stores before it sent no notification.
    EXPECT_EQ(changes.count, 1);
}

TEST_F(RecordSaveTest, SavingWithoutAnOpenRecordSetFailsInsideTheRecord)
{
    // With no sink, save() throws StateError, while notifyOnUpdate(true) keeps the error inside
    // and reports it through the notifier.
    AppState::instance().setRecordSink(nullptr);
    Note note;
    EXPECT_THROW(note.save(), StateError);
    EXPECT_NO_THROW(note.notifyOnUpdate(true));
    EXPECT_TRUE(CustomLogPrinter::errorNotifier().value().has_value());
}

TEST_F(RecordSaveTest, PersonWithoutBothNamesIsNeverStored)
{
    const QString refusal = QStringLiteral("Person must have first and last name");
    Person person;
    ChangeCounter changes(person);
    person.setFirstName(QStringLiteral("Anna"));
    person.setEmail(QStringLiteral("anna@example.com"));
    // Two setters within one delay give one timer, so one refusal is logged.
    ASSERT_TRUE(waitFor([&] { return countLog(QStringLiteral("info"), refusal) == 1; }));

    person.setNotes(QStringLiteral("n"));
    person.addLink(std::make_shared<KSRecordLink>());
    // The notes timer and the immediate link save are each refused, bringing the total to three.
    ASSERT_TRUE(waitFor([&] { return countLog(QStringLiteral("info"), refusal) == 3; }));
    EXPECT_EQ(storeCount(), 0);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(countLog(QStringLiteral("info"), QStringLiteral("Storing record: Anna")), 0);

    person.setLastName(QStringLiteral("Smith"));
    ASSERT_TRUE(waitFor([&] { return storeCount() == 1; }));
    // The stored title is built as last name, comma, first name.
    EXPECT_EQ(lastStored(sink().storedJson)["_title"], "Smith, Anna");
    EXPECT_EQ(changes.count, 1);

    // A last name alone is refused as well.
    Person noFirst;
    noFirst.setLastName(QStringLiteral("Jones"));
    // A direct save of a person with only a last name also stores nothing.
    noFirst.save();
    EXPECT_EQ(storeCount(), 1);
}

TEST_F(RecordSaveTest, RecordsOutsideTheSixTypesStoreNothingButNotify)
{
    // A plain KSRecord logs its store line and sends changed, but nothing reaches the sink.
    KSRecord row;
    ChangeCounter changes(row);
    row.assignTitle(QStringLiteral("Row"));
    row.notifyOnUpdate(true);
    EXPECT_EQ(storeCount(), 0);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(countLog(QStringLiteral("info"), QStringLiteral("Storing record: Row")), 1);
}

TEST_F(RecordSaveTest, APendingChangeIsStoredWhenTheLastHolderLetsGo)
{
    auto note = std::make_shared<Note>();
    note->setNotes(QStringLiteral("last words"));
    ASSERT_EQ(storeCount(), 0);
    // Releasing the last shared_ptr writes the pending save while the record is destroyed.
    note.reset();
    ASSERT_EQ(storeCount(), 1);
    EXPECT_EQ(lastStored(sink().storedJson)["notes"], "last words");

    // Nothing pending, nothing stored.
    auto quiet = std::make_shared<Task>();
    quiet.reset();
    EXPECT_EQ(storeCount(), 1);
}

// Every property setter assigns its field and schedules a save.
struct SetterCase
{
    std::string name;
    QString type;
    std::function<void(KSRecord &)> apply;
    std::string key;
    Json value;
};

// Gives GoogleTest the case name to print instead of a byte dump of the struct.
void PrintTo(const SetterCase &c, std::ostream *os)
{
    *os << c.name;
}

// Turns a QString setter of T into a call on any KSRecord; the reference dynamic_cast throws
// std::bad_cast if the record is not a T.
template <typename T> std::function<void(KSRecord &)> call(void (T::*setter)(const QString &), QString value)
{
    return [setter, value](KSRecord &r) { (dynamic_cast<T &>(r).*setter)(value); };
}

// Each case names a record type, a change to apply, and the JSON key and value the store must then
// hold.
std::vector<SetterCase> setterCases()
{
    const QString v = QStringLiteral("v");
    std::vector<SetterCase> cases = {
        {"person_firstName", RecordType::Person, call(&Person::setFirstName, v), "firstName", "v"},
        {"person_lastName", RecordType::Person, call(&Person::setLastName, v), "lastName", "v"},
        {"person_middleName", RecordType::Person, call(&Person::setMiddleName, v), "middleName", "v"},
        {"person_workTitle", RecordType::Person, call(&Person::setWorkTitle, v), "workTitle", "v"},
        {"person_company", RecordType::Person, call(&Person::setCompany, v), "company", "v"},
        {"person_email", RecordType::Person, call(&Person::setEmail, v), "email", "v"},
        {"person_workPhone", RecordType::Person, call(&Person::setWorkPhone, v), "workPhone", "v"},
        {"person_mobilePhone", RecordType::Person, call(&Person::setMobilePhone, v), "mobilePhone", "v"},
        {"person_website", RecordType::Person, call(&Person::setWebsite, v), "website", "v"},
        {"person_birthday", RecordType::Person, call(&Person::setBirthday, v), "birthday", "v"},
        {"person_notes", RecordType::Person, call(&Person::setNotes, v), "notes", "v"},
        {"note_notes", RecordType::Note, call(&Note::setNotes, v), "notes", "v"},
        {"org_description", RecordType::Org, call(&Organization::setDescription, v), "description", "v"},
        {"org_notes", RecordType::Org, call(&Organization::setNotes, v), "notes", "v"},
        {"meeting_description", RecordType::Meeting, call(&Meeting::setDescription, v), "description", "v"},
        {"meeting_agenda", RecordType::Meeting, call(&Meeting::setAgenda, v), "agenda", "v"},
        {"meeting_notes", RecordType::Meeting, call(&Meeting::setNotes, v), "notes", "v"},
        {"meeting_actionItems", RecordType::Meeting,
         [](KSRecord &r) {
             // Only id and dueDate are set; the expected JSON shows that the other fields are
             // stored as false or an empty string.
             ActionItem item;
             item.id = QStringLiteral("a");
             item.dueDate = 5;
             dynamic_cast<Meeting &>(r).setActionItems({item});
         },
         "actionItems",
         Json::array({{{"id", "a"},
                       {"isComplete", false},
                       {"actionName", ""},
                       {"dueDate", 5},
                       {"isPriority", false}}})},
        {"task_completed", RecordType::Task, [](KSRecord &r) { dynamic_cast<Task &>(r).setCompleted(true); },
         "completed", true},
        {"task_dueDate", RecordType::Task,
         [](KSRecord &r) { dynamic_cast<Task &>(r).setDueDate(IsoDateTime::local(QDate(2024, 5, 17))); },
         "dueDate", "2024-05-17T00:00:00.000"},
        {"task_dueDate_invalid_is_none", RecordType::Task,
         [](KSRecord &r) { dynamic_cast<Task &>(r).setDueDate(IsoDateTime()); }, "dueDate", nullptr},
        {"task_notes", RecordType::Task, call(&Task::setNotes, v), "notes", "v"},
        {"task_priority", RecordType::Task, [](KSRecord &r) { dynamic_cast<Task &>(r).setPriority(5); },
         "priority", 5},
        {"task_completedDate", RecordType::Task,
         [](KSRecord &r) {
             // The extra 456 microseconds follow the 123 ms, which gives ".123456" in the stored
             // string.
             dynamic_cast<Task &>(r).setCompletedDate(
                 IsoDateTime::local(QDate(2024, 5, 17), QTime(10, 11, 12, 123), 456));
         },
         "completedDate", "2024-05-17T10:11:12.123456"},
        {"task_estimate", RecordType::Task,
         [](KSRecord &r) { dynamic_cast<Task &>(r).setEstimatedDurationDays(4); }, "estimatedDurationDays",
         4},
        {"task_description", RecordType::Task, call(&Task::setDescription, v), "description", "v"},
        {"project_completed", RecordType::Project,
         [](KSRecord &r) { dynamic_cast<Project &>(r).setCompleted(true); }, "completed", true},
        {"project_description", RecordType::Project, call(&Project::setDescription, v), "description", "v"},
        {"project_notes", RecordType::Project, call(&Project::setNotes, v), "notes", "v"},
        {"project_projectTasks", RecordType::Project,
         [](KSRecord &r) {
             ProjectTask item;
             item.id = QStringLiteral("p");
             item.dueDate = 5;
             dynamic_cast<Project &>(r).setProjectTasks({item});
         },
         "projectTasks",
         Json::array(
             {{{"id", "p"}, {"isComplete", false}, {"name", ""}, {"dueDate", 5}, {"isPriority", false}}})},
        {"base_title", RecordType::Note, [](KSRecord &r) { r.setTitle(QStringLiteral("v")); }, "_title", "v"},
        {"base_active", RecordType::Note, [](KSRecord &r) { r.setActive(false); }, "_active", 0},
    };
    return cases;
}

class RecordSetters : public RecordSaveTest, public ::testing::WithParamInterface<SetterCase>
{
};

TEST_P(RecordSetters, AssignAndScheduleASave)
{
    const SetterCase &c = GetParam();
    KSRecordPtr record = KSRecord::create(c.type);
    // A person is stored only with both names, so fromJson supplies them; the next assertion shows
    // that loading schedules no save.
    if (auto *person = dynamic_cast<Person *>(record.get())) {
        // Give the person the names a save needs, without scheduling one.
        person->fromJson(QStringLiteral(R"({"_id":"x","_title":"","_type":"person","_path":"","firstName":"F",
            "lastName":"L","middleName":"","workTitle":"","company":"","email":"","workPhone":"",
            "mobilePhone":"","website":"","birthday":"","notes":""})"));
    }
    ASSERT_FALSE(record->hasPendingSave());
    c.apply(*record);
    EXPECT_TRUE(record->hasPendingSave());
    // Nothing is stored at once; the store comes only from the timer.
    EXPECT_EQ(storeCount(), 0);

    ASSERT_TRUE(waitFor([&] { return storeCount() == 1; }));
    EXPECT_EQ(lastStored(sink().storedJson)[c.key], c.value);
}

// Each test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(AllProperties, RecordSetters, ::testing::ValuesIn(setterCases()),
                         [](const ::testing::TestParamInfo<SetterCase> &info) { return info.param.name; });

} // namespace
