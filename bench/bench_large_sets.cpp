// The command-line tool and the index rebuild on large record sets made
// beforehand by generate_record_set (100,000 and 1,000,000 records take
// minutes to an hour to write, too long to make in each run):
//
//   XDG_DATA_HOME=SETS generate_record_set --records 100000 --busy-day 1370 --profile k100 --name k100 --dir
//   DIR XDG_DATA_HOME=SETS generate_record_set --records 1000000 --busy-day 1370 --profile m1 --name m1 --dir
//   DIR TESSARY_LARGE_SETS=SETS bench_large_sets
//
// A set of N records is the current set of the profile "k" + N / 1000 below
// 1,000,000 and "m" + N / 1,000,000 from there on. A set that is missing
// skips its benchmarks.
//
// Each measure runs in a process of its own, whose whole time and peak
// resident size are what a person running the command sees.

#include "bench_common.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/record_paths.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct LargeSet
{
    QString profile;
    QString recordDir;
    QString indexDbPath;
};

QString profileFor(int records)
{
    return records >= 1000000 ? QStringLiteral("m%1").arg(records / 1000000)
                              : QStringLiteral("k%1").arg(records / 1000);
}

std::optional<LargeSet> largeSet(int records)
{
    if (qEnvironmentVariableIsEmpty("TESSARY_LARGE_SETS"))
        return std::nullopt;
    const QString profile = profileFor(records);
    // The profile folder must exist already: loading a missing profile would
    // make a new, empty one.
    if (!QFileInfo::exists(qEnvironmentVariable("TESSARY_LARGE_SETS") + QStringLiteral("/Tessary/") +
                           profile + QStringLiteral("/config.json")))
        return std::nullopt;
    AppConfig::load(profile);
    const RecordSet set = AppConfig::currentRecordSet();
    const QString indexDbPath = RecordPaths::indexDbPath(AppConfig::indexDBDir(), set.id);
    if (!QFileInfo::exists(indexDbPath))
        return std::nullopt;
    Store store(set.path, indexDbPath);
    store.init();
    return LargeSet{profile, store.recordDir(), indexDbPath};
}

struct ChildRun
{
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

// Runs the program with args, its standard output thrown away, and reports
// its wall time and peak resident size. This process stays small (no set is
// held here), so the peak that Linux carries over from it into the child at
// exec stays below the child's own.
ChildRun runChild(const std::string &program, std::vector<std::string> args)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

#ifdef TESSARY_CLI_PATH
// tessary-cli search ab, the whole process: opening the index, the scan of
// every title and the printing of every match.
void BM_CliSearch(benchmark::State &state)
{
    const std::optional<LargeSet> set = largeSet(static_cast<int>(state.range(0)));
    if (!set) {
        state.SkipWithError("no such record set below TESSARY_LARGE_SETS");
        return;
    }
    double peakMiB = 0;
    for (auto _ : state) {
        const ChildRun run =
            runChild(TESSARY_CLI_PATH, {"--profile", set->profile.toStdString(), "search", "ab"});
        if (!run.ok) {
            state.SkipWithError("tessary-cli failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peakMiB = std::max(peakMiB, run.peakMiB);
    }
    state.counters["peak_rss_MiB"] = peakMiB;
}
#endif

// The whole rebuild of the set's index into a new database file, in a fresh
// process that reports its own peak.
void BM_RebuildIndex(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    const std::optional<LargeSet> set = largeSet(records);
    if (!set) {
        state.SkipWithError("no such record set below TESSARY_LARGE_SETS");
        return;
    }
    const QString scratch = bench::scratchDir(QStringLiteral("rebuild_%1").arg(records));
    const std::string dbPath = QString(scratch + QStringLiteral("/rebuilt.db")).toStdString();
    const std::string reportPath = QString(scratch + QStringLiteral("/peak.txt")).toStdString();
    double peakMiB = 0;
    double indexed = 0;
    for (auto _ : state) {
        const ChildRun run =
            runChild("/proc/self/exe", {"--rebuild-child", set->recordDir.toStdString(), dbPath, reportPath});
        std::ifstream report(reportPath);
        double childPeak = 0;
        double childIndexed = 0;
        if (!run.ok || !(report >> childPeak >> childIndexed)) {
            state.SkipWithError("the rebuild failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peakMiB = std::max(peakMiB, childPeak);
        indexed += childIndexed;
    }
    state.counters["records_per_s"] = benchmark::Counter(indexed, benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = peakMiB;
}

std::optional<double> peakRssMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return std::nullopt;
}

// The process BM_RebuildIndex starts: writes its peak resident size in MiB
// and the number of records indexed, and exits 0 only when the new index
// holds every file.
int rebuildChild(const char *recordDir, const char *dbPath, const char *reportPath)
{
    setConsoleOutput(ConsoleOutput::None);
    setLogFilePath(QString());
    try {
        Index::removeDatabaseFiles(QString::fromLocal8Bit(dbPath));
        const IndexBuildReport report =
            IndexBuilder::rebuild(QString::fromLocal8Bit(recordDir), QString::fromLocal8Bit(dbPath));
        const std::optional<double> peak = peakRssMiB();
        std::ofstream out(reportPath);
        out << (peak ? *peak : -1.0) << ' ' << report.indexed << '\n';
        out.close();
        return out && peak && report.replaced && report.skipped.empty() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rebuild failed: %s\n", e.what());
        return 1;
    }
}

} // namespace

#ifdef TESSARY_CLI_PATH
BENCHMARK(BM_CliSearch)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#endif
BENCHMARK(BM_RebuildIndex)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--rebuild-child") == 0)
        return rebuildChild(argv[2], argv[3], argv[4]);

    // The sets' profiles live below TESSARY_LARGE_SETS, as below the per-user
    // data folder.
    if (!qEnvironmentVariableIsEmpty("TESSARY_LARGE_SETS"))
        qputenv("XDG_DATA_HOME", qgetenv("TESSARY_LARGE_SETS"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    setConsoleOutput(ConsoleOutput::None);
    setLogFilePath(QString());
    return bench::runSpecifiedBenchmarks(argc, argv);
}
