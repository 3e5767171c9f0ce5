#pragma once

#include <QString>

namespace bench {

// A fresh temporary directory that lives as long as the benchmark process.
QString scratchDir(const QString &name);

// Runs the benchmarks registered so far as the command line asks (Google
// Benchmark's own flags); 1 for a flag it does not know.
int runSpecifiedBenchmarks(int &argc, char **argv);

} // namespace bench
