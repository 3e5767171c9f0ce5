/*
 * Checks how IndexRecord and SearchRecord are built from other records, from JSON text and from
 * JSON maps. One case copies a fully filled task with fromRecord and checks every common field,
 * the shared link object, the title fallback and that no save follows. Another takes a task
 * through fromJson and toJson and expects only the common fields to remain. The last two feed
 * malformed text or maps and expect the named exception, with the record's id left as it was.
 */
#include "records/index_record.h"
#include "records/search_record.h"
#include "records/task.h"
#include "test_support.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <functional>

namespace {

TEST(IndexRecordTest, FromRecordCopiesCommonFieldsSharesLinksAndSchedulesNoSave)
{
    // The sink records ids of stored records while it lives. The end of the test reads it to show
    // that making the copy stored nothing.
    testsupport::ScopedRecordingSink sink(1);
    Task task;
    task.setSuppressUpdates(true);
    // An empty title is what makes the copy fall back to "Untitled".
    task.assignTitle(QString());
    task.assignPath(QStringLiteral("task/x.dat"));
    task.assignCreateDate(1709200000000);
    task.assignCreateDay(2024, 2, 29);
    task.assignLastUpdateDate(1709200005000);
    task.assignActive(false);
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(QStringLiteral("target"));
    link->addTag(LinkTag::Owner);
    task.addLink(link);

    const auto copy = IndexRecord::fromRecord(task);
    EXPECT_EQ(copy->id(), task.id());
    EXPECT_EQ(copy->title(), QStringLiteral("Untitled"));
    EXPECT_EQ(copy->type(), RecordType::Task);
    EXPECT_EQ(copy->path(), QStringLiteral("task/x.dat"));
    EXPECT_EQ(copy->createDate(), 1709200000000);
    EXPECT_EQ(copy->lastUpdateDate(), 1709200005000);
    EXPECT_EQ(copy->createYear(), 2024);
    EXPECT_EQ(copy->createMonth(), 2);
    EXPECT_EQ(copy->createDay(), 29);
    EXPECT_FALSE(copy->active());
    ASSERT_EQ(copy->links().size(), 1u);
    // Same pointer: the link objects are shared with the task, not copied.
    EXPECT_EQ(copy->links().front().get(), link.get());
    EXPECT_TRUE(copy->suppressUpdates());
    EXPECT_FALSE(copy->hasPendingSave());
    // The copy reports its own class, not the task's.
    EXPECT_EQ(copy->className(), QStringLiteral("IndexRecord"));

    // The original keeps its own title; only the copy gets the fallback.
    EXPECT_TRUE(task.title().isEmpty());
    // Runs the event loop for 20 ms, so a save queued for later would reach the sink before it is
    // read.
    QTest::qWait(20);
    EXPECT_TRUE(sink.sink().storedIds.isEmpty());
}

TEST(IndexRecordTest, JsonRoundTripKeepsTheCommonFieldsOnly)
{
    Task task;
    task.setSuppressUpdates(true);
    // Quotes in the title check that escaping survives the round trip.
    task.assignTitle(QStringLiteral("Plan \"Q3\""));
    // Notes belong to tasks only. They must be dropped when the text is read into an IndexRecord.
    task.setNotes(QStringLiteral("type-specific"));
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(QStringLiteral("p1"));
    link->setRecordType(RecordType::Person);
    link->addTag(LinkTag::Owner);
    task.addLink(link);

    IndexRecord record;
    record.fromJson(task.toJson());
    EXPECT_EQ(record.id(), task.id());
    EXPECT_EQ(record.title(), task.title());
    EXPECT_EQ(record.type(), RecordType::Task);
    EXPECT_EQ(record.createDate(), task.createDate());
    ASSERT_EQ(record.links().size(), 1u);
    EXPECT_EQ(record.links().front()->recordId(), QStringLiteral("p1"));
    EXPECT_EQ(record.links().front()->tags(), QStringList{LinkTag::Owner});

    const QString text = record.toJson();
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    // The output must equal the compact dump of the task's own map, field order and formatting
    // included.
    EXPECT_EQ(text, toQString(task.toMap().dump()));
    EXPECT_FALSE(text.contains(QStringLiteral("type-specific")));
}

TEST(IndexRecordTest, FromJsonRejectsBadText)
{
    struct Case
    {
        const char *name;
        QString text;
        std::function<void(IndexRecord &, const QString &)> expectThrow;
    };
    // Each case names the exception kind it expects: a parse failure gives FormatError, and valid
    // JSON of the wrong shape gives TypeError.
    const auto typeError = [](IndexRecord &r, const QString &t) { EXPECT_THROW(r.fromJson(t), TypeError); };
    const auto formatError = [](IndexRecord &r, const QString &t) {
        EXPECT_THROW(r.fromJson(t), FormatError);
    };
    const std::vector<Case> cases = {
        {"not JSON", QStringLiteral("{\"_id\": "), formatError},
        {"missing _id", QStringLiteral(R"({"_title":"t","_type":"task","_path":""})"), typeError},
        {"_title not text", QStringLiteral(R"({"_id":"a","_title":5,"_type":"task","_path":""})"), typeError},
        {"array", QStringLiteral("[]"), typeError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IndexRecord record;
        const QString idBefore = record.id();
        c.expectThrow(record, c.text);
        // A refused text must leave the record as it was; the id before the call stands in for
        // that.
        EXPECT_EQ(record.id(), idBefore);
    }
}

TEST(SearchRecordTest, FromMapRequiresThreeTexts)
{
    // Extra fields such as _createDate are ignored. Only _id, _title and _type are taken.
    const SearchRecord row =
        SearchRecord::fromMap(Json{{"_id", "i"}, {"_title", "T"}, {"_type", "note"}, {"_createDate", 5}});
    EXPECT_EQ(row, (SearchRecord{QStringLiteral("i"), QStringLiteral("T"), QStringLiteral("note")}));

    const std::vector<std::pair<const char *, Json>> bad = {
        {"missing _title", Json{{"_id", "i"}, {"_type", "note"}}},
        {"_type not text", Json{{"_id", "i"}, {"_title", "T"}, {"_type", 1}}},
        {"_id null", Json{{"_id", nullptr}, {"_title", "T"}, {"_type", "note"}}},
        {"not an object", Json::array({"i", "T", "note"})},
    };
    for (const auto &[name, json] : bad) {
        SCOPED_TRACE(name);
        EXPECT_THROW(SearchRecord::fromMap(json), TypeError);
    }
}

} // namespace
