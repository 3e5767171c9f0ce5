// How long the Links tab of the busiest person takes to fill in (the index
// query, the rows and the first paint), and how long the longest turn of the
// event loop is while its table scrolls from top to bottom, on generated
// record sets.
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "bench_common.h"
#include "record_set_generator.h"
#include "records/ks_record.h"
#include "store/store.h"
#include "widgets/views/links_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <map>

namespace {

struct Fixture
{
    bench::RecordSetInfo info;
    std::shared_ptr<Store> store;
    std::shared_ptr<KSRecord> person;
};

Fixture &fixture(int n)
{
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(n);
    if (it == fixtures.end()) {
        const QString dir = bench::scratchDir(QStringLiteral("links-%1").arg(n));
        Fixture f;
        f.info =
            bench::generateRecordSet(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"), n, 7);
        f.store = std::make_shared<Store>(f.info.dir, f.info.indexDbPath);
        f.store->init();
        it = fixtures.emplace(n, f).first;
    }
    Fixture &f = it->second;
    AppState::instance().setStore(f.store);
    if (!f.person)
        f.person = f.store->getRecord(f.info.busyPersonId);
    return f;
}

// The tab at the size it has inside an expanded card.
struct Host
{
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    Host() { window.resize(900, 540); }
};

void BM_LinksTabFill(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    if (!f.person) {
        state.SkipWithError("the busiest person could not be read");
        return;
    }
    Host host;
    host.window.show();
    QCoreApplication::processEvents();
    int rows = 0;
    for (auto _ : state) {
        // Making the tab, its first fetch on show and its first paint.
        auto *view = new LinksView(f.person, &host.window);
        host.layout->addWidget(view);
        view->show();
        view->table()->viewport()->repaint();
        rows = view->model()->rowCount();
        state.PauseTiming();
        delete view;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["linked_records_in_set"] = f.info.busyPersonLinkedRecords;
}

void BM_LinksTabScroll(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    if (!f.person) {
        state.SkipWithError("the busiest person could not be read");
        return;
    }
    Host host;
    auto *view = new LinksView(f.person, &host.window);
    host.layout->addWidget(view);
    host.window.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = view->table()->verticalScrollBar();
    if (bar->maximum() <= 0) {
        state.SkipWithError("nothing to scroll");
        return;
    }
    // A wheel notch's worth per step, as a user scrolls.
    const int step = 120;
    qint64 longestTurnNs = 0;
    qint64 turns = 0;
    for (auto _ : state) {
        bar->setValue(0);
        QCoreApplication::processEvents();
        while (bar->value() < bar->maximum()) {
            QElapsedTimer turn;
            turn.start();
            bar->setValue(bar->value() + step);
            // The paint the scroll asks for, done now rather than on the
            // platform's next frame.
            view->table()->viewport()->repaint();
            QCoreApplication::processEvents();
            longestTurnNs = std::max(longestTurnNs, turn.nsecsElapsed());
            ++turns;
        }
    }
    state.counters["rows"] = view->model()->rowCount();
    state.counters["scroll_steps"] =
        benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
    state.counters["longest_turn_ms"] = static_cast<double>(longestTurnNs) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    applyTheme(themeData(AppState::instance().themeName()));
    benchmark::RegisterBenchmark("BM_LinksTabFill", BM_LinksTabFill)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("BM_LinksTabScroll", BM_LinksTabScroll)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
