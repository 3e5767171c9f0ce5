// The Store on realistic record sets of 10,000 and 100,000 records: a store,
// the day and type listings, the title search, a busy person's links and the
// full index rebuild with its speed and peak memory.
//
// Each set is generated once per process (setup, not measured) and shared by
// every benchmark of that size. Logging goes nowhere, as in a quiet program,
// except in the rebuild variant that writes the log file the way the program
// does.

#include "bench_common.h"
#include "record_set_generator.h"

#include "app/app_logger.h"
#include "records/index_record.h"
#include "records/task.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "store/store_file.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

extern char **environ;

namespace {

constexpr unsigned seed = 20240501;
const QString searchText = QStringLiteral("ab");

struct DataSet
{
    bench::RecordSetInfo info;
    std::unique_ptr<Store> store;
};

DataSet &dataSet(int n)
{
    static std::map<int, DataSet> sets;
    auto it = sets.find(n);
    if (it != sets.end())
        return it->second;

    const QString dir = bench::scratchDir(QStringLiteral("store_%1").arg(n));
    bench::RecordSetOptions options;
    options.records = n;
    options.seed = seed;
    // A fixed range keeps the sets identical from run to run.
    options.lastDay = QDate(2025, 6, 30);
    DataSet set;
    set.info =
        bench::generateRecordSet(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"), options);
    std::fprintf(stderr, "Generated record set of %d records:\n%s", n,
                 bench::describe(set.info).toUtf8().constData());
    set.store = std::make_unique<Store>(set.info.dir, set.info.indexDbPath);
    set.store->init();
    return sets.emplace(n, std::move(set)).first->second;
}

// ---------------------------------------------------------------------------
// Memory figures of this process, from /proc/self/status, in MiB.

std::optional<double> statusMiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stod(line.substr(length + 1)) / 1024.0;
    }
    return std::nullopt;
}

// Lets VmHWM start again from the present resident size, so that it shows
// the peak of what follows and not of the set generation before it.
bool resetPeakRss()
{
    // Freed heap that malloc still holds would otherwise be reused by the
    // rebuild without showing up as growth.
    malloc_trim(0);
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

// ---------------------------------------------------------------------------

void BM_StoreRecord(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    Store &store = *set.store;
    const std::shared_ptr<KSRecord> task = store.getRecord(set.info.sampleIdByType.at(RecordType::Task));
    if (!std::dynamic_pointer_cast<Task>(task)) {
        state.SkipWithError("the sample task cannot be read");
        return;
    }
    const QString title = task->title();
    qint64 revision = 0;
    for (auto _ : state) {
        // A change of the same length, as most edits of a record's text are
        // close to: the record entry stays last and is rewritten in place.
        task->assignTitle(title + QStringLiteral(" r%1").arg(++revision % 1000000, 6, 10, QLatin1Char('0')));
        task->assignLastUpdateDate(QDateTime::currentMSecsSinceEpoch());
        store.storeRecord(*task);
    }
    task->assignTitle(title);
    store.storeRecord(*task);
    state.counters["record_bytes"] = static_cast<double>(task->toJson().toUtf8().size());
}

void BM_GetRecordsByDate(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    const QDate day = set.info.benchmarkDay;
    size_t found = 0;
    for (auto _ : state) {
        const auto records = set.store->getRecordsByDate(day.year(), day.month(), day.day());
        found = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    if (static_cast<int>(found) != set.info.benchmarkDayRecords)
        state.SkipWithError("the day listing did not return the day's records");
    state.counters["records"] = static_cast<double>(found);
}

void BM_GetRecordsByType(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    size_t found = 0;
    for (auto _ : state) {
        const auto records = set.store->getRecordsByType(RecordType::Task);
        found = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["records"] = static_cast<double>(found);
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SearchRecordsByTitle(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    size_t found = 0;
    for (auto _ : state) {
        const auto results = set.store->searchRecordsByTitle(searchText);
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["results"] = static_cast<double>(found);
}

void BM_GetLinksBySourceAndTargetId(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    size_t found = 0;
    for (auto _ : state) {
        const auto rows = set.store->getLinksBySourceAndTargetId(set.info.busyPersonId);
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["records"] = static_cast<double>(found);
}

// ---------------------------------------------------------------------------
// The rebuild: what Store::buildIndex's job and the command-line tool do, on
// this thread. The new index is built beside the one at dbPath and then
// replaces its contents; the database stays between runs, so from the second
// run on a full index is replaced, as in use.

IndexBuildReport rebuildInto(const QString &recordDir, const QString &dbPath)
{
    return IndexBuilder::rebuild(recordDir, dbPath);
}

void runRebuild(benchmark::State &state, bool withLogFile, bool underOpenIndex = false)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    const QString scratch = bench::scratchDir(QStringLiteral("rebuild_%1").arg(state.range(0)));
    const QString dbPath = scratch + QStringLiteral("/rebuilt.db");
    const QString logPath = scratch + QStringLiteral("/tessary.log");

    double records = 0;
    double peakMiB = 0;
    double growthMiB = 0;
    double logMiB = 0;
    bool peakKnown = true;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(logPath);
        peakKnown = resetPeakRss() && peakKnown;
        const double before = statusMiB("VmRSS").value_or(0);
        if (withLogFile)
            setLogFilePath(logPath);
        // The window's connection, when it rebuilds the index it has open:
        // the new index is then copied into the open file. Its close writes
        // the copied pages from the log into the file.
        Index open;
        if (underOpenIndex)
            open.init(dbPath);
        state.ResumeTiming();

        const IndexBuildReport report = rebuildInto(set.info.recordDir, dbPath);
        open.close();

        state.PauseTiming();
        setLogFilePath(QString());
        const double peak = statusMiB("VmHWM").value_or(0);
        peakMiB = std::max(peakMiB, peak);
        growthMiB = std::max(growthMiB, peak - before);
        logMiB = static_cast<double>(QFileInfo(logPath).size()) / (1024.0 * 1024.0);
        if (report.indexed != set.info.records || !report.skipped.empty() || !report.replaced) {
            state.SkipWithError("the rebuild did not index every record");
            break;
        }
        records += report.indexed;
        state.ResumeTiming();
    }
    QFile::remove(logPath);
    state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    if (peakKnown) {
        state.counters["peak_rss_MiB"] = peakMiB;
        state.counters["peak_growth_MiB"] = growthMiB;
    }
    if (withLogFile)
        state.counters["log_MiB"] = logMiB;
}

void BM_Rebuild(benchmark::State &state)
{
    runRebuild(state, false);
}

void BM_RebuildWithLogFile(benchmark::State &state)
{
    runRebuild(state, true);
}

void BM_RebuildUnderOpenIndex(benchmark::State &state)
{
    runRebuild(state, false, true);
}

// The rebuild alone in a fresh process: its peak resident size is what a
// rebuild needs, free of whatever this process holds (the generated set's
// bookkeeping, the other benchmarks' heap). The child reports its own VmHWM,
// which starts afresh with the address space that exec creates. The rusage
// of the child would not do: Linux carries the parent's peak into the
// child's ru_maxrss when the child's copy of the parent's address space is
// replaced at exec, so it reports at least the parent's size.
void BM_RebuildInFreshProcess(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    const QString scratch = bench::scratchDir(QStringLiteral("rebuild_child_%1").arg(state.range(0)));
    const QString reportPath = scratch + QStringLiteral("/peak.txt");

    double peakMiB = 0;
    double records = 0;
    for (auto _ : state) {
        QFile::remove(reportPath);
        char self[] = "/proc/self/exe";
        char mode[] = "--rebuild-child";
        std::string dir = set.info.recordDir.toStdString();
        std::string db = QString(scratch + QStringLiteral("/rebuilt.db")).toStdString();
        std::string report = reportPath.toStdString();
        char *argv[] = {self, mode, dir.data(), db.data(), report.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the rebuild process");
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the rebuild process failed");
            break;
        }
        state.PauseTiming();
        QFile file(reportPath);
        bool ok = file.open(QIODevice::ReadOnly);
        const double childPeak = ok ? file.readAll().trimmed().toDouble(&ok) : 0;
        if (!ok) {
            state.SkipWithError("the rebuild process reported no peak");
            break;
        }
        peakMiB = std::max(peakMiB, childPeak);
        records += set.info.records;
        state.ResumeTiming();
    }
    state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = peakMiB;
}

// The process that BM_RebuildInFreshProcess starts. Writes its peak resident
// size in MiB to reportPath and exits 0 only when every file was indexed.
int rebuildChild(const char *recordDir, const char *dbPath, const char *reportPath)
{
    setConsoleOutput(ConsoleOutput::None);
    setLogFilePath(QString());
    try {
        const IndexBuildReport report =
            rebuildInto(QString::fromLocal8Bit(recordDir), QString::fromLocal8Bit(dbPath));
        const std::optional<double> peak = statusMiB("VmHWM");
        std::ofstream out(reportPath);
        out << (peak ? *peak : -1.0) << '\n';
        out.close();
        if (!out || !peak)
            return 1;
        return report.replaced && report.indexed == report.filesFound && report.skipped.empty() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rebuild failed: %s\n", e.what());
        return 1;
    }
}

// ---------------------------------------------------------------------------
// The rebuild's parts, each alone over the whole set, to show where its time
// goes: listing the files, reading the record entries, parsing them into
// rows, writing the rows, and building the log lines that go nowhere.

QStringList listRecordFiles(const QString &recordDir)
{
    QStringList files;
    for (const auto &file : IndexBuilder::listRecordFiles(recordDir))
        files.append(file.fullPath);
    return files;
}

void BM_RebuildPart_ListFiles(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QStringList files = listRecordFiles(set.info.recordDir);
        benchmark::DoNotOptimize(files.size());
    }
    state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(set.info.records),
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RebuildPart_ReadEntries(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    const QStringList files = listRecordFiles(set.info.recordDir);
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QString &path : files) {
            // As the builder reads them: read-only, the entry as bytes.
            TextFileSystem file(path, TextFileSystem::OpenMode::ReadOnly);
            const std::optional<QByteArray> text = file.readEntryBytes(QStringLiteral("record"));
            file.close();
            bytes += text ? static_cast<double>(text->size()) : 0;
        }
    }
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(files.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["avg_record_bytes"] = bytes / static_cast<double>(files.size());
}

std::vector<QString> readAllEntries(const QStringList &files)
{
    std::vector<QString> texts;
    texts.reserve(static_cast<size_t>(files.size()));
    for (const QString &path : files) {
        TextFileSystem file(path);
        texts.push_back(file.readEntry(QStringLiteral("record")).value_or(QString()));
        file.close();
    }
    return texts;
}

// The full reader, which builds the whole JSON tree of each text.
void BM_RebuildPart_ParseRows(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    const std::vector<QString> texts = readAllEntries(listRecordFiles(set.info.recordDir));
    for (auto _ : state) {
        for (const QString &text : texts) {
            IndexRecord row;
            row.fromJson(text);
            benchmark::DoNotOptimize(row.links().size());
        }
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(texts.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The quick reader the builder tries first, on the UTF-8 bytes.
void BM_RebuildPart_ParseRowsQuick(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    std::vector<QByteArray> texts;
    for (const QString &text : readAllEntries(listRecordFiles(set.info.recordDir)))
        texts.push_back(text.toUtf8());
    size_t quick = 0;
    for (auto _ : state) {
        quick = 0;
        for (const QByteArray &text : texts) {
            const std::shared_ptr<IndexRecord> row =
                IndexRecord::fromPlainJson(text.constData(), text.size());
            quick += row ? 1 : 0;
            benchmark::DoNotOptimize(row);
        }
    }
    if (quick != texts.size())
        state.SkipWithError("the quick reader left generated records to the full one");
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(texts.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RebuildPart_InsertRows(benchmark::State &state)
{
    DataSet &set = dataSet(static_cast<int>(state.range(0)));
    std::vector<std::shared_ptr<IndexRecord>> rows;
    {
        const std::vector<QString> texts = readAllEntries(listRecordFiles(set.info.recordDir));
        rows.reserve(texts.size());
        for (const QString &text : texts) {
            auto row = std::make_shared<IndexRecord>();
            row->fromJson(text);
            rows.push_back(std::move(row));
        }
    }
    const QString dbPath =
        bench::scratchDir(QStringLiteral("insert_%1").arg(state.range(0))) + QStringLiteral("/rows.db");
    for (auto _ : state) {
        Index::removeDatabaseFiles(dbPath);
        // As the builder fills a new index: its tuning, its batches, and
        // the indexes made at the end.
        Index index;
        index.init(dbPath, IndexBuilder::newIndexTuning());
        int inBatch = 0;
        index.beginBatch();
        for (const auto &row : rows) {
            index.insertRecord(*row);
            if (++inBatch >= IndexBuilder::batchSize) {
                index.commitBatch();
                index.beginBatch();
                inBatch = 0;
            }
        }
        index.commitBatch();
        index.finishBulkLoad();
        index.close();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(rows.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Three lines per record ("Processing file:", "Title:", "Type:"), as the
// builder logs them, with no console and no log file: the lines are still
// formatted, time stamp included.
void BM_RebuildPart_SilentLogLines(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const Logger log = getLogger(QStringLiteral("Store"));
    const QString path = QStringLiteral("task/0f9c2b0e-8a47-4c1e-9a55-2d3f6f1f4c11.dat");
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            log.info(QStringLiteral("Processing file: ") + path);
            log.info(QStringLiteral("Title: ") + QStringLiteral("Review quarterly budget"));
            log.info(QStringLiteral("Type: ") + QStringLiteral("task"));
        }
    }
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_StoreRecord)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetRecordsByDate)->Apply(sizes);
BENCHMARK(BM_GetRecordsByType)->Apply(sizes);
BENCHMARK(BM_SearchRecordsByTitle)->Apply(sizes);
BENCHMARK(BM_GetLinksBySourceAndTargetId)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rebuild)->Apply(sizes);
BENCHMARK(BM_RebuildWithLogFile)->Apply(sizes);
BENCHMARK(BM_RebuildUnderOpenIndex)->Apply(sizes);
BENCHMARK(BM_RebuildInFreshProcess)->Apply(sizes);
BENCHMARK(BM_RebuildPart_ListFiles)->Apply(sizes);
BENCHMARK(BM_RebuildPart_ReadEntries)->Apply(sizes);
BENCHMARK(BM_RebuildPart_ParseRows)->Apply(sizes);
BENCHMARK(BM_RebuildPart_ParseRowsQuick)->Apply(sizes);
BENCHMARK(BM_RebuildPart_InsertRows)->Apply(sizes);
BENCHMARK(BM_RebuildPart_SilentLogLines)->Apply(sizes);

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--rebuild-child") == 0)
        return rebuildChild(argv[2], argv[3], argv[4]);

    QCoreApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    setLogFilePath(QString());
    return bench::runSpecifiedBenchmarks(argc, argv);
}
