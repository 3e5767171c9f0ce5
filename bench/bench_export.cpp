// Exporting a generated record set as Markdown, vCard and iCalendar: records
// written a second (counter "records/s", over every record the export chose)
// and the peak resident memory of the process while it exports (counter
// "peak_MiB", the peak being reset once the set is generated).
//
//   bench_export --benchmark_filter=BM_Export
//
// The 100,000-record figures of the report come from this program with
// --benchmark_filter=.../100000, run under /usr/bin/time -v.

#include "bench_common.h"
#include "record_set_generator.h"

#include "app/app_logger.h"
#include "exchange/exporter.h"
#include "store/index.h"
#include "store/record_paths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <map>

namespace {

const bench::RecordSetInfo &recordSet(int n)
{
    static std::map<int, bench::RecordSetInfo> sets;
    if (const auto it = sets.find(n); it != sets.end())
        return it->second;
    const QString dir = bench::scratchDir(QStringLiteral("export_%1").arg(n));
    bench::RecordSetOptions options;
    options.records = n;
    // A fixed range keeps the sets identical from run to run.
    options.lastDay = QDate(2025, 6, 30);
    const bench::RecordSetInfo info =
        bench::generateRecordSet(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"), options);
    std::fprintf(stderr, "Generated record set of %d records:\n%s", n,
                 bench::describe(info).toUtf8().constData());
    return sets.emplace(n, info).first->second;
}

double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void exportSet(benchmark::State &state, ExportFormat format)
{
    const bench::RecordSetInfo &info = recordSet(static_cast<int>(state.range(0)));
    const QString out = bench::scratchDir(
        QStringLiteral("export_out_%1_%2").arg(exportformat::name(format)).arg(state.range(0)));
    Index index;
    IndexTuning tuning;
    tuning.mmapBytes = 0;
    tuning.cacheSizeKiB = 8192;
    index.init(info.indexDbPath, tuning);
    Exporter exporter(index, info.dir, info.recordDir);
    ExportOptions options;
    options.format = format;
    qint64 exported = 0;
    // The peak from here on is the export's: generating the set weighs more.
    if (QFile reset(QStringLiteral("/proc/self/clear_refs")); reset.open(QIODevice::WriteOnly))
        reset.write("5");
    for (auto _ : state) {
        const ExportReport report = exporter.run(options, out);
        if (!report.failure.isEmpty() || !report.skipped.empty()) {
            state.SkipWithError(report.failure.isEmpty() ? "records were skipped"
                                                         : report.failure.toUtf8().constData());
            return;
        }
        exported += report.exported;
        benchmark::DoNotOptimize(report.exported);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(exported), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peakMiB();
}

void BM_ExportMarkdown(benchmark::State &state)
{
    exportSet(state, ExportFormat::Markdown);
}

void BM_ExportVCard(benchmark::State &state)
{
    exportSet(state, ExportFormat::VCard);
}

void BM_ExportICalendar(benchmark::State &state)
{
    exportSet(state, ExportFormat::ICalendar);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

} // namespace

BENCHMARK(BM_ExportMarkdown)->Apply(sizes);
BENCHMARK(BM_ExportVCard)->Apply(sizes);
BENCHMARK(BM_ExportICalendar)->Apply(sizes);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    setLogFilePath(QString());
    return bench::runSpecifiedBenchmarks(argc, argv);
}
