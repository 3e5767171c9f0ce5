// The journal on a busy day of a generated record set: choosing the day until
// it is settled (listed, the cards on screen made, the window painted),
// scrolling it to the end one wheel step at a time, and expanding a card.
//
// Arguments of each benchmark: the records in the set and the records on its
// busy day. Other sizes: TESSARY_JOURNAL_SIZES="records:busy,records:busy".
// TESSARY_JOURNAL_SETS=DIR keeps the generated sets there and reuses them on
// the next run, so that a run's memory figures hold no generator leftovers.
#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "bench_common.h"
#include "frames/journal_frame.h"
#include "record_set_generator.h"
#include "store/store.h"
#include "views/record_view.h"
#include "widgets/record_list.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

struct Fixture
{
    QString dir;
    QString indexDbPath;
    QDate busyDay;
};

const Fixture &fixture(int records, int busy)
{
    static std::map<std::pair<int, int>, Fixture> fixtures;
    const auto key = std::make_pair(records, busy);
    auto it = fixtures.find(key);
    if (it != fixtures.end())
        return it->second;
    const QString name = QStringLiteral("journal-%1-%2").arg(records).arg(busy);
    const QString kept = qEnvironmentVariable("TESSARY_JOURNAL_SETS");
    const QString dir = kept.isEmpty() ? bench::scratchDir(name) : kept + QStringLiteral("/") + name;
    Fixture f{dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"), {}};
    QFile dayFile(dir + QStringLiteral("/busy-day"));
    if (!kept.isEmpty() && dayFile.open(QIODevice::ReadOnly)) {
        f.busyDay = QDate::fromString(QString::fromLatin1(dayFile.readAll().trimmed()), Qt::ISODate);
    } else {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        bench::RecordSetOptions options;
        options.records = records;
        options.seed = 7;
        options.benchmarkDayRecords = busy;
        f.busyDay = bench::generateRecordSet(f.dir, f.indexDbPath, options).benchmarkDay;
        if (dayFile.open(QIODevice::WriteOnly))
            dayFile.write(f.busyDay.toString(Qt::ISODate).toLatin1());
    }
    // What the generator freed goes back to the system before anything is
    // measured.
    malloc_trim(0);
    return fixtures.emplace(key, f).first->second;
}

// A line of /proc/self/status ("VmRSS", "RssAnon", "RssFile"), in MB.
double statusMb(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

double rssMb()
{
    return statusMb("VmRSS");
}

// The window around the journal, open on the set, with no card remembered
// open.
struct Window
{
    explicit Window(const Fixture &f)
    {
        auto store = std::make_shared<Store>(f.dir, f.indexDbPath);
        store->init();
        AppState::instance().setStore(store);
        frame.resize(1000, 800);
        frame.show();
        ok = QTest::qWaitForWindowExposed(&frame) &&
             QTest::qWaitFor([&] { return !frame.isLoading(); }, 10000);
    }

    // Lets every queued turn run, then paints what is on screen: the journal
    // is settled.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        frame.repaint();
    }

    JournalFrame frame;
    bool ok = false;
};

QDateTime noon(QDate day)
{
    return QDateTime(day, QTime(12, 0));
}

void BM_JournalBusyDay(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Window w(f);
    if (!w.ok) {
        state.SkipWithError("the journal did not open");
        return;
    }
    const double rssBefore = rssMb();
    for (auto _ : state) {
        // From a quiet day to the busy one; only the busy one is timed.
        w.frame.showDate(noon(f.busyDay.addDays(1)));
        w.settle();
        QElapsedTimer timer;
        timer.start();
        w.frame.showDate(noon(f.busyDay));
        w.settle();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (w.frame.list()->recordModel()->loading())
            state.SkipWithError("rows still loading");
    }
    state.counters["rows"] = static_cast<double>(w.frame.list()->recordModel()->rowCount());
    state.counters["rss_before_mb"] = rssBefore;
    state.counters["rss_settled_mb"] = rssMb();
    // Pages of the index's memory map count as resident too; they belong to
    // the page cache and go first when memory is short.
    state.counters["rss_anon_mb"] = statusMb("RssAnon");
    state.counters["rss_file_mb"] = statusMb("RssFile");
}

// range(2): every how many rows one is remembered open (0: none).
void BM_JournalScrollBusyDay(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Window w(f);
    if (!w.ok) {
        state.SkipWithError("the journal did not open");
        return;
    }
    const int openEvery = static_cast<int>(state.range(2));
    w.frame.showDate(noon(f.busyDay));
    RecordListModel *model = w.frame.list()->recordModel();
    for (int row = 0; row < model->rowCount(); ++row)
        AppState::instance().setExpandedStatus(model->recordRow(row).id,
                                               openEvery > 0 && row % openEvery == 0);
    QScrollBar *bar = w.frame.list()->verticalScrollBar();
    std::vector<qint64> turnsUs;
    for (auto _ : state) {
        state.PauseTiming();
        w.frame.showDate(noon(f.busyDay.addDays(1)));
        w.frame.showDate(noon(f.busyDay));
        w.settle();
        state.ResumeTiming();
        // A mouse wheel's step, as the user scrolls, each step one turn of
        // the event loop followed by its paint.
        const int step = 3 * bar->singleStep();
        while (bar->value() < bar->maximum()) {
            QElapsedTimer turn;
            turn.start();
            bar->setValue(bar->value() + step);
            QCoreApplication::processEvents();
            // What a scroll paints: the list, not the title bar above it.
            w.frame.list()->repaint();
            turnsUs.push_back(turn.nsecsElapsed() / 1000);
        }
    }
    std::sort(turnsUs.begin(), turnsUs.end());
    for (int row = 0; row < model->rowCount(); ++row)
        AppState::instance().setExpandedStatus(model->recordRow(row).id, false);
    state.counters["rows"] = static_cast<double>(model->rowCount());
    if (!turnsUs.empty()) {
        const auto ms = [&](double share) {
            return static_cast<double>(
                       turnsUs[static_cast<size_t>(share * static_cast<double>(turnsUs.size() - 1))]) /
                   1000.0;
        };
        state.counters["turns"] =
            static_cast<double>(turnsUs.size()) / static_cast<double>(state.iterations());
        state.counters["median_turn_ms"] = ms(0.5);
        state.counters["p99_turn_ms"] = ms(0.99);
        state.counters["longest_turn_ms"] = ms(1.0);
    }
}

void BM_JournalExpandCard(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Window w(f);
    if (!w.ok) {
        state.SkipWithError("the journal did not open");
        return;
    }
    w.frame.showDate(noon(f.busyDay));
    w.settle();
    RecordListView *list = w.frame.list();
    const int rows = list->recordModel()->rowCount();
    qint64 longestUs = 0;
    int row = 0;
    for (auto _ : state) {
        // Cards further down the day each time, so that every one is read
        // from its file.
        state.PauseTiming();
        row = (row + 1) % rows;
        list->scrollTo(list->recordModel()->index(row), QAbstractItemView::PositionAtTop);
        w.settle();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        list->setRowExpanded(row, true);
        w.settle();
        longestUs = std::max(longestUs, timer.nsecsElapsed() / 1000);
        state.PauseTiming();
        if (RecordView *card = list->cardAt(row))
            card->setExpanded(false);
        AppState::instance().setExpandedStatus(list->recordModel()->recordRow(row).id, false);
        w.settle();
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = static_cast<double>(longestUs) / 1000.0;
}

std::vector<std::pair<int, int>> sizes()
{
    std::vector<std::pair<int, int>> result;
    const QString text =
        qEnvironmentVariable("TESSARY_JOURNAL_SIZES", QStringLiteral("10000:1370,100000:1370"));
    for (const QString &size : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = size.split(QLatin1Char(':'));
        result.emplace_back(parts.value(0).toInt(), parts.value(1, QStringLiteral("1370")).toInt());
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    auto *day = benchmark::RegisterBenchmark("BM_JournalBusyDay", BM_JournalBusyDay);
    auto *scroll = benchmark::RegisterBenchmark("BM_JournalScrollBusyDay", BM_JournalScrollBusyDay);
    auto *expand = benchmark::RegisterBenchmark("BM_JournalExpandCard", BM_JournalExpandCard);
    for (const auto &[records, busy] : sizes()) {
        day->Args({records, busy});
        scroll->Args({records, busy, 0});
        scroll->Args({records, busy, 25});
        expand->Args({records, busy});
    }
    day->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    scroll->Unit(benchmark::kMillisecond)->Iterations(2);
    expand->Unit(benchmark::kMillisecond)->Iterations(20);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
