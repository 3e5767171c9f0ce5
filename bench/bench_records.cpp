// Turning a record into its stored JSON text and back: every save writes the
// text, every full read of a record (journal, lists, dialogs) parses it.

#include "records/ks_record.h"
#include "records/task.h"

#include <benchmark/benchmark.h>

namespace {

// A task as the journal typically holds one: owner, project and a few plain
// links, notes of a few hundred characters, both dates set.
QString taskText()
{
    Json links = Json::array();
    const char *tags[] = {"Owner", "ProjectTask", "Link", "Link", "MeetingTask"};
    for (int i = 0; i < 5; ++i) {
        Json link = Json::object();
        link["_id"] = toStd(newUuid());
        link["_recordId"] = toStd(newUuid());
        link["_title"] = i == 1 ? "Office move" : "";
        link["_type"] = i == 0 ? "person" : "task";
        link["_description"] = "";
        link["_tags"] = Json::array({tags[i]});
        link["_createDate"] = 1715932800000 + i;
        links.push_back(std::move(link));
    }
    std::string notes = R"([{"insert":"Agreed with facilities: )";
    while (notes.size() < 400)
        notes += "boxes, labels, the \"big\" printer, keys; ";
    notes += R"(\n"}])";

    Json object = Json::object();
    object["_id"] = toStd(newUuid());
    object["_title"] = "Prepare the office move";
    object["_type"] = "task";
    object["_path"] = "";
    object["_createDate"] = 1715932800000;
    object["_lastUpdateDate"] = 1715936400000;
    object["_createYear"] = 2024;
    object["_createMonth"] = 5;
    object["_createDay"] = 17;
    object["_active"] = 1;
    object["_links"] = std::move(links);
    object["completed"] = true;
    object["dueDate"] = "2024-05-24T00:00:00.000";
    object["notes"] = notes;
    object["priority"] = 2;
    object["completedDate"] = "2024-05-23T16:42:05.123456";
    object["estimatedDurationDays"] = 3;
    object["description"] = "Everything packed before Friday";
    return toQString(object.dump(2));
}

void BM_TaskToJson(benchmark::State &state)
{
    Task task;
    task.fromJson(taskText());
    std::size_t bytes = 0;
    for (auto _ : state) {
        QString text = task.toJson();
        bytes = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(text);
    }
    state.counters["chars"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TaskToJson);

void BM_TaskFromJson(benchmark::State &state)
{
    const QString text = taskText();
    for (auto _ : state) {
        Task task;
        task.fromJson(text);
        benchmark::DoNotOptimize(task.links().data());
    }
}
BENCHMARK(BM_TaskFromJson);

// The path the store takes: the factory chooses the class by type name.
void BM_GetRecordTask(benchmark::State &state)
{
    const QString text = taskText();
    for (auto _ : state) {
        KSRecordPtr record = KSRecord::getRecord(text, RecordType::Task);
        benchmark::DoNotOptimize(record.get());
    }
}
BENCHMARK(BM_GetRecordTask);

} // namespace

BENCHMARK_MAIN();
