/*
 * Benchmark helpers: named scratch directories below one temporary root that lasts as long as the
 * process, and a runner for Google Benchmark's command line.
 */
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace bench {

int runSpecifiedBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

QString scratchDir(const QString &name)
{
    static std::unique_ptr<QTemporaryDir> root = std::make_unique<QTemporaryDir>();
    QString path = root->path() + QStringLiteral("/") + name;
    // A name used twice in one run gets an emptied directory.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace bench
