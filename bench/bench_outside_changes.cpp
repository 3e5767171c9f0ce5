// What it costs to take in record files that another program (a sync tool)
// wrote: the catch-up of a set when nothing changed, and a burst of files
// read off the window's thread and written into the index a slice at a time.
//
// TESSARY_OUTSIDE_SET and TESSARY_OUTSIDE_INDEX name an existing set and its
// index (copied before use) for the catch-up; without them a set of the
// benchmark's size is generated first.

#include "bench_common.h"
#include "record_set_generator.h"

#include "app/app_logger.h"
#include "store/outside_changes.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

#include <unistd.h>

namespace {

// A set and a copy of its index that this process may write to.
struct CatchUpSet
{
    QString dir;
    QString dbPath;
};

CatchUpSet catchUpSet(int records)
{
    const QString scratch = bench::scratchDir(QStringLiteral("catch-up-%1").arg(records));
    const QString givenSet = qEnvironmentVariable("TESSARY_OUTSIDE_SET");
    const QString givenIndex = qEnvironmentVariable("TESSARY_OUTSIDE_INDEX");
    if (!givenSet.isEmpty() && !givenIndex.isEmpty()) {
        const QString db = scratch + QStringLiteral("/index.db");
        QFile::copy(givenIndex, db);
        return {givenSet, db};
    }
    const QString dir = scratch + QStringLiteral("/set");
    const QString db = scratch + QStringLiteral("/index.db");
    bench::generateRecordSet(dir, db, records, 20261217);
    return {dir, db};
}

void BM_CatchUpWhenNothingChanged(benchmark::State &state)
{
    const CatchUpSet set = catchUpSet(static_cast<int>(state.range(0)));
    auto store = std::make_shared<Store>(set.dir, set.dbPath);
    store->init();
    // The first catch-up of an index that never kept the files' versions
    // takes them as they are; every later one finds nothing.
    store->catchUp();
    for (auto _ : state) {
        const Store::TakenIn taken = store->catchUp();
        if (!taken.empty())
            state.SkipWithError("the catch-up found changes in an unchanged set");
        benchmark::DoNotOptimize(taken);
    }
    state.counters["records"] =
        static_cast<double>(store->index().storedFilesIn(QStringLiteral("note")).size());
}

// A burst of n note files delivered into an open set: listed and read as the
// watcher's worker does, then written in slices as the window does.
void BM_TakeInABurstOfOutsideFiles(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const QString scratch = bench::scratchDir(QStringLiteral("burst"));
    // The other computer's set, whose files arrive.
    const QString remote = scratch + QStringLiteral("/remote");
    bench::RecordSetOptions options;
    options.records = n;
    options.seed = 7;
    bench::generateRecordSet(remote, scratch + QStringLiteral("/remote.db"), options);

    // Every round's set gets its copy of the files before any is timed, and
    // the copies reach the disk first: their write-back would otherwise land
    // in the timed part.
    const int rounds = static_cast<int>(state.max_iterations);
    std::vector<std::shared_ptr<Store>> stores;
    for (int round = 0; round < rounds; ++round) {
        const QString here = scratch + QStringLiteral("/here-%1").arg(round);
        auto store = std::make_shared<Store>(here, here + QStringLiteral(".db"));
        store->init();
        store->catchUp();
        QDirIterator files(remote + QStringLiteral("/records"), {QStringLiteral("*.dat")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString type = QFileInfo(from).dir().dirName();
            QDir().mkpath(store->recordDir() + QLatin1Char('/') + type);
            QFile::copy(from, store->recordDir() + QLatin1Char('/') + type + QLatin1Char('/') +
                                  QFileInfo(from).fileName());
        }
        stores.push_back(std::move(store));
    }
    ::sync();

    double slowestSliceMs = 0;
    double readSeconds = 0;
    int taken = 0;
    int round = 0;
    for (auto _ : state) {
        const std::shared_ptr<Store> store = stores.at(static_cast<size_t>(round++));
        QElapsedTimer reading;
        reading.start();
        std::vector<OutsideChanges::FileChange> changes;
        std::vector<OutsideChanges::FolderScan> scans;
        for (const QString &type : RecordType::all()) {
            OutsideChanges::FolderScan scan =
                OutsideChanges::scanFolder(store->recordDir(), type, store->index().storedFilesIn(type));
            for (const auto &[relative, stamp] : scan.changed)
                changes.push_back(OutsideChanges::readFile(store->recordDir(), relative));
            scans.push_back(std::move(scan));
        }
        readSeconds += reading.nsecsElapsed() / 1e9;

        constexpr size_t slice = 250;
        for (size_t at = 0; at < changes.size(); at += slice) {
            QElapsedTimer turn;
            turn.start();
            const std::vector<OutsideChanges::FileChange> part(
                changes.begin() + static_cast<qsizetype>(at),
                changes.begin() + static_cast<qsizetype>(std::min(changes.size(), at + slice)));
            taken += store->takeIn(part).changedIds.size();
            slowestSliceMs = std::max(slowestSliceMs, turn.nsecsElapsed() / 1e6);
        }
        for (const OutsideChanges::FolderScan &scan : scans)
            store->noteFolderScanned(scan);
    }
    state.counters["records/s"] = benchmark::Counter(taken, benchmark::Counter::kIsRate);
    state.counters["read_s"] = readSeconds / static_cast<double>(state.iterations());
    state.counters["slowest_turn_ms"] = slowestSliceMs;
    if (taken != n * static_cast<int>(state.iterations()))
        state.SkipWithError("not every delivered record was taken in");
}

} // namespace

BENCHMARK(BM_CatchUpWhenNothingChanged)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeInABurstOfOutsideFiles)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
