// How long the journal takes to show a day: the store's day listing, the
// per-task link check and the making of the cards, on generated record sets.
// The journal makes its cards in slices; the longest slice is what the user
// could feel as a stutter, so it is reported as its own counter.
#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "bench_common.h"
#include "frames/journal_frame.h"
#include "record_set_generator.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <map>

namespace {

struct Fixture
{
    bench::RecordSetInfo info;
};

const Fixture &fixture(int n)
{
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(n);
    if (it != fixtures.end())
        return it->second;
    const QString dir = bench::scratchDir(QStringLiteral("journal-%1").arg(n));
    Fixture f;
    f.info = bench::generateRecordSet(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"), n, 7);
    return fixtures.emplace(n, f).first->second;
}

void openStore(const bench::RecordSetInfo &info)
{
    auto store = std::make_shared<Store>(info.dir, info.indexDbPath);
    store->init();
    AppState::instance().setStore(store);
}

void BM_JournalDaySwitch(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)));
    openStore(f.info);
    JournalFrame frame;
    frame.resize(1000, 800);
    frame.show();
    if (!QTest::qWaitFor([&] { return !frame.isLoading(); }, 10000)) {
        state.SkipWithError("the first day did not load");
        return;
    }

    // Alternate between the busy benchmark day and the day after it.
    const QDateTime days[] = {QDateTime(f.info.benchmarkDay, QTime(12, 0)),
                              QDateTime(f.info.benchmarkDay.addDays(1), QTime(12, 0))};
    qint64 longestTurnUs = 0;
    size_t cards = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer turn;
        turn.start();
        frame.showDate(days[i++ % 2]);
        longestTurnUs = std::max(longestTurnUs, turn.nsecsElapsed() / 1000);
        // The rest of the cards are made in later turns of the event loop;
        // each turn is timed, as a long one is what a user would feel.
        while (frame.isLoading()) {
            turn.restart();
            QCoreApplication::processEvents();
            longestTurnUs = std::max(longestTurnUs, turn.nsecsElapsed() / 1000);
        }
        cards = std::max(cards, frame.recordViews().size());
    }
    state.counters["cards"] = static_cast<double>(cards);
    state.counters["longest_turn_ms"] = static_cast<double>(longestTurnUs) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    benchmark::RegisterBenchmark("BM_JournalDaySwitch", BM_JournalDaySwitch)
        ->Arg(10000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
