// Index database: stores one at a time and in batches, and the queries the
// journal, lists, searches and link tabs run, over record sets of 10,000 and
// 100,000 records.

#include "bench_common.h"

#include "app/app_logger.h"
#include "records/index_record.h"
#include "store/index.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>

#include <map>
#include <random>

namespace {

const QDate benchDay(2024, 2, 29);
constexpr int recordsOnBenchDay = 30;

const QString &typeAt(int i)
{
    static const QString types[] = {RecordType::Person,  RecordType::Note, RecordType::Org,
                                    RecordType::Meeting, RecordType::Task, RecordType::Project};
    return types[i % 6];
}

// Titles of two to four syllables out of twenty, so that any one syllable
// occurs in about one title in seven: a harsh case for a title search.
QString randomTitle(std::mt19937 &random)
{
    static const char *syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ab", "el",
                                      "or", "un", "pe", "da", "fi", "go", "hu", "ja", "ze", "yo"};
    std::uniform_int_distribution<int> count(2, 4);
    std::uniform_int_distribution<int> pick(0, 19);
    QString title;
    const int n = count(random);
    for (int i = 0; i < n; ++i)
        title += QLatin1String(syllables[pick(random)]);
    title[0] = title[0].toUpper();
    return title;
}

std::shared_ptr<IndexRecord> makeRecord(const QString &type, const QString &title, QDate day, int secondOfDay,
                                        bool active)
{
    auto r = std::make_shared<IndexRecord>();
    r->assignType(type);
    r->assignTitle(title);
    r->assignPath(type + QStringLiteral("/") + r->id() + QStringLiteral(".dat"));
    const qint64 ms = QDateTime(day, QTime(0, 0).addSecs(secondOfDay)).toMSecsSinceEpoch();
    r->assignCreateDate(ms);
    r->assignLastUpdateDate(ms);
    r->assignCreateDay(day.year(), day.month(), day.day());
    r->assignActive(active);
    return r;
}

void link(IndexRecord &source, const IndexRecord &target, const QString &tag)
{
    auto l = std::make_shared<KSRecordLink>();
    l->setRecordId(target.id());
    l->setRecordType(target.type());
    l->addTag(tag);
    auto links = source.links();
    links.push_back(std::move(l));
    source.assignLinks(std::move(links));
}

// A record set of n records of the six types over two years, 30 of them on
// the bench day, 5 % inactive; meetings have attendees and a project, tasks
// an owner, projects their tasks, people a manager.
struct Fixture
{
    QString path;
    std::vector<std::shared_ptr<IndexRecord>> records;
    QString busyPersonId;
};

std::vector<std::shared_ptr<IndexRecord>> generate(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> dayOffset(0, 729);
    std::uniform_int_distribution<int> second(0, 86399);
    std::uniform_int_distribution<int> percent(0, 99);
    const QDate first(2023, 3, 1);
    std::vector<std::shared_ptr<IndexRecord>> records;
    records.reserve(static_cast<size_t>(n));
    std::vector<IndexRecord *> people, tasks, projects;
    for (int i = 0; i < n; ++i) {
        QDate day = i < recordsOnBenchDay ? benchDay : first.addDays(dayOffset(random));
        if (i >= recordsOnBenchDay && day == benchDay)
            day = day.addDays(1);
        auto r = makeRecord(typeAt(i), randomTitle(random), day, second(random), percent(random) >= 5);
        if (r->type() == RecordType::Person) {
            if (!people.empty() && percent(random) < 50)
                link(*r, *people[static_cast<size_t>(percent(random)) % people.size()], LinkTag::Manager);
            people.push_back(r.get());
        } else if (r->type() == RecordType::Task) {
            if (!people.empty())
                link(*r, *people[people.size() - 1 - static_cast<size_t>(percent(random)) % people.size()],
                     LinkTag::Owner);
            tasks.push_back(r.get());
        } else if (r->type() == RecordType::Project) {
            for (size_t k = 0; k < 2 && k < tasks.size(); ++k)
                link(*r, *tasks[tasks.size() - 1 - k], LinkTag::ProjectTask);
            projects.push_back(r.get());
        } else if (r->type() == RecordType::Meeting) {
            for (size_t k = 0; k < 3 && k < people.size(); ++k)
                link(*r, *people[static_cast<size_t>(percent(random) * 7 + k) % people.size()],
                     LinkTag::Attendee);
            if (!projects.empty())
                link(*r, *projects.back(), LinkTag::Project);
        }
        records.push_back(std::move(r));
    }
    return records;
}

Fixture &fixture(int n)
{
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(n);
    if (it != fixtures.end())
        return it->second;
    Fixture f;
    f.path = bench::scratchDir(QStringLiteral("index-%1").arg(n)) + QStringLiteral("/index.db");
    f.records = generate(n, static_cast<unsigned>(n));
    // The busiest person: the one most records link to.
    std::map<QString, int> incoming;
    for (const auto &r : f.records)
        for (const auto &l : r->links())
            if (l->tags().contains(LinkTag::Attendee) || l->tags().contains(LinkTag::Owner))
                ++incoming[l->recordId()];
    int best = -1;
    for (const auto &[id, count] : incoming)
        if (count > best) {
            best = count;
            f.busyPersonId = id;
        }
    Index index;
    index.init(f.path);
    Index::Batch batch(index);
    for (const auto &r : f.records)
        index.insertRecord(*r);
    batch.commit();
    return fixtures.emplace(n, std::move(f)).first->second;
}

// Connection settings compared by the benchmarks.
enum Config { SqliteDefaults = 0, WalOnly = 1, Tuned = 2 };

IndexTuning tuningFor(int64_t config)
{
    IndexTuning tuning;
    if (config == Tuned)
        return tuning;
    tuning.writeAheadLog = config == WalOnly;
    tuning.cacheSizeKiB = 2000;
    tuning.mmapBytes = 0;
    return tuning;
}

const char *configLabel(int64_t config)
{
    switch (config) {
    case SqliteDefaults:
        return "rollback journal+FULL, 2 MB cache";
    case WalOnly:
        return "WAL+NORMAL, 2 MB cache";
    default:
        return "WAL+NORMAL, 64 MB cache, mmap";
    }
}

// Opens the fixture of state.range(0) records with the settings of state.range(1).
Fixture &openFixture(benchmark::State &state, Index &index)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    index.init(f.path, tuningFor(state.range(1)));
    state.SetLabel(configLabel(state.range(1)));
    return f;
}

// One store as a save makes it: the record's row and its links replaced, in a
// transaction of its own.
void BM_InsertRecordSingle(benchmark::State &state)
{
    Index index;
    Fixture &f = openFixture(state, index);
    size_t i = 0;
    for (auto _ : state) {
        IndexRecord &r = *f.records[(i++ * 7919) % f.records.size()];
        r.assignLastUpdateDate(r.lastUpdateDate() + 1);
        index.insertRecord(r);
    }
    state.SetItemsProcessed(state.iterations());
}

// A rebuild's inserts: 1,000 new records per transaction.
void BM_InsertRecordBatched(benchmark::State &state)
{
    // A copy of the fixture, so that index maintenance costs what it costs at
    // that size and the fixture stays as the query benchmarks expect it.
    const Fixture &f = fixture(static_cast<int>(state.range(0)));
    const QString path = bench::scratchDir(QStringLiteral("index-batched")) + QStringLiteral("/index.db");
    if (!QFile::copy(f.path, path)) {
        state.SkipWithError("cannot copy the fixture");
        return;
    }
    Index index;
    index.init(path, tuningFor(state.range(1)));
    state.SetLabel(configLabel(state.range(1)));
    unsigned seed = 2;
    for (auto _ : state) {
        state.PauseTiming();
        const auto records = generate(1000, seed++);
        state.ResumeTiming();
        Index::Batch batch(index);
        for (const auto &r : records)
            index.insertRecord(*r);
        batch.commit();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_GetRecordsByDate(benchmark::State &state)
{
    Index index;
    openFixture(state, index);
    size_t rows = 0;
    for (auto _ : state) {
        auto result = index.getRecordsByDate(benchDay.year(), benchDay.month(), benchDay.day());
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_GetRecordsByType(benchmark::State &state)
{
    Index index;
    openFixture(state, index);
    size_t rows = 0;
    for (auto _ : state) {
        auto result = index.getRecordsByType(RecordType::Task);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// "ab" matches about one title in seven of the fixture, so most of the cost
// is the matches' sort and conversion; a text that matches nothing measures
// the scan alone.
void searchTitles(benchmark::State &state, const QString &text)
{
    Index index;
    openFixture(state, index);
    size_t rows = 0;
    for (auto _ : state) {
        auto result = index.searchRecordsByTitle(1, text);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_SearchRecordsByTitle(benchmark::State &state)
{
    searchTitles(state, QStringLiteral("ab"));
}

void BM_SearchRecordsByTitleNoMatch(benchmark::State &state)
{
    searchTitles(state, QStringLiteral("zq"));
}

// The links tab of the busiest person: links in both directions.
void BM_GetLinksBySourceAndTargetId(benchmark::State &state)
{
    Index index;
    Fixture &f = openFixture(state, index);
    size_t rows = 0;
    for (auto _ : state) {
        auto result = index.getLinksBySourceAndTargetId(f.busyPersonId);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The check the journal and task list make per task.
void BM_GetLinksByTargetIdAndTags(benchmark::State &state)
{
    Index index;
    Fixture &f = openFixture(state, index);
    const QStringList tags = {LinkTag::ProjectTask, LinkTag::MeetingTask};
    QString taskId;
    for (const auto &r : f.records)
        if (r->type() == RecordType::Task)
            taskId = r->id();
    for (auto _ : state) {
        auto result = index.getLinksByTargetIdAndTags(taskId, tags);
        benchmark::DoNotOptimize(result);
    }
}

void readConfigs(benchmark::internal::Benchmark *b)
{
    for (int n : {10000, 100000})
        for (int config : {SqliteDefaults, Tuned})
            b->Args({n, config});
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_InsertRecordSingle)
    ->ArgsProduct({{10000, 100000}, {SqliteDefaults, WalOnly, Tuned}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertRecordBatched)
    ->ArgsProduct({{10000, 100000}, {SqliteDefaults, Tuned}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetRecordsByDate)->Apply(readConfigs);
BENCHMARK(BM_GetRecordsByType)->Apply(readConfigs);
BENCHMARK(BM_SearchRecordsByTitle)->Apply(readConfigs);
BENCHMARK(BM_SearchRecordsByTitleNoMatch)->Apply(readConfigs);
BENCHMARK(BM_GetLinksBySourceAndTargetId)->Apply(readConfigs);
BENCHMARK(BM_GetLinksByTargetIdAndTags)->Apply(readConfigs);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
