// A burst of record files from another program (a sync tool's first sync)
// arriving in the folder of a set the window has open: how fast the folder
// watcher takes them in, and the longest turn of the event loop meanwhile.

#include "bench_common.h"
#include "record_set_generator.h"

#include "app/app_logger.h"
#include "app/record_folder_watcher.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace {

void BM_WatcherTakesInABurst(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const QString scratch = bench::scratchDir(QStringLiteral("watcher-burst"));
    const QString remote = scratch + QStringLiteral("/remote");
    bench::RecordSetOptions options;
    options.records = n;
    options.seed = 11;
    bench::generateRecordSet(remote, scratch + QStringLiteral("/remote.db"), options);

    double slowestTurnMs = 0;
    double seconds = 0;
    int taken = 0;
    int round = 0;
    for (auto _ : state) {
        // The files wait beside the folder, on the same disk, to be renamed
        // into place the way a sync tool delivers them.
        const QString here = scratch + QStringLiteral("/here-%1").arg(round);
        const QString staged = scratch + QStringLiteral("/staged-%1").arg(round++);
        auto store = std::make_shared<Store>(here, here + QStringLiteral(".db"));
        store->init();
        std::vector<std::pair<QString, QString>> moves;
        QDirIterator files(remote + QStringLiteral("/records"), {QStringLiteral("*.dat")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString type = QFileInfo(from).dir().dirName();
            QDir().mkpath(staged + QLatin1Char('/') + type);
            QDir().mkpath(store->recordDir() + QLatin1Char('/') + type);
            const QString stage =
                staged + QLatin1Char('/') + type + QLatin1Char('/') + QFileInfo(from).fileName();
            QFile::copy(from, stage);
            moves.emplace_back(stage, store->recordDir() + QLatin1Char('/') + type + QLatin1Char('/') +
                                          QFileInfo(from).fileName());
        }
        ::sync();
        RecordFolderWatcher watcher(store);
        int arrived = 0;
        QObject::connect(&watcher, &RecordFolderWatcher::takenIn, &watcher, [&](const Store::TakenIn &in) {
            arrived += static_cast<int>(in.changedIds.size());
        });
        watcher.start();
        if (!QTest::qWaitFor([&] { return !watcher.busy(); }, 10000))
            state.SkipWithError("the watcher did not settle before the burst");

        // A timer that runs at every turn measures the gaps between turns.
        QElapsedTimer sinceTurn;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
            longest = std::max(longest, sinceTurn.nsecsElapsed() / 1e6);
            sinceTurn.restart();
        });
        QElapsedTimer clock;
        clock.start();
        sinceTurn.start();
        ticker.start();
        // The deliveries themselves come in slices, as files come off the
        // network.
        for (size_t at = 0; at < moves.size(); ++at) {
            QFile::rename(moves[at].first, moves[at].second);
            if (at % 200 == 199)
                QCoreApplication::processEvents();
        }
        const bool settled = QTest::qWaitFor([&] { return arrived >= n && !watcher.busy(); }, 120000);
        ticker.stop();
        seconds += clock.nsecsElapsed() / 1e9;
        slowestTurnMs = std::max(slowestTurnMs, longest);
        taken += arrived;
        if (!settled || arrived < n)
            state.SkipWithError("not every delivered record was taken in");
    }
    state.counters["records/s"] = taken / seconds;
    state.counters["slowest_turn_ms"] = slowestTurnMs;
}

} // namespace

BENCHMARK(BM_WatcherTakesInABurst)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
