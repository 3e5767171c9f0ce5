// How long a change of theme takes to reach the screen: the theme listeners,
// the widgets in view taking the new theme's style, and a full repaint of the
// main window, with a day of 200 cards in the journal.
#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "bench_common.h"
#include "frames/journal_frame.h"
#include "record_set_generator.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "store/store.h"
#include "views/record_view.h"
#include "widgets/record_list.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

namespace {

constexpr int dayCards = 200;

// The journal shows a task that belongs to a project or a meeting inside that
// record's card, not as a card of its own; the generated day is topped up
// with notes until it shows dayCards cards.
void topUpDay(const bench::RecordSetInfo &info)
{
    Store store(info.dir, info.indexDbPath);
    store.init();
    const QDate day = info.benchmarkDay;
    int cards = 0;
    for (const auto &row : store.getIndexRecordsByDate(day.year(), day.month(), day.day())) {
        if (row->type() != RecordType::Task ||
            store.getLinksByTargetIdAndTags(row->id(), {LinkTag::ProjectTask, LinkTag::MeetingTask}).empty())
            ++cards;
    }
    for (int i = cards; i < dayCards; ++i) {
        std::shared_ptr<KSRecord> note = KSRecord::create(RecordType::Note);
        note->assignCreateDay(day.year(), day.month(), day.day());
        note->setTitle(QStringLiteral("Extra note %1").arg(i + 1));
        store.storeRecord(*note);
    }
}

const bench::RecordSetInfo &recordSet()
{
    static const bench::RecordSetInfo info = [] {
        const QString dir = bench::scratchDir(QStringLiteral("theme"));
        bench::RecordSetOptions options;
        options.records = 4000;
        options.benchmarkDayRecords = dayCards;
        bench::RecordSetInfo made = bench::generateRecordSet(dir + QStringLiteral("/set"),
                                                             dir + QStringLiteral("/index.db"), options);
        topUpDay(made);
        return made;
    }();
    return info;
}

// range(0): how many of the day's cards are expanded (the rest collapsed).
void BM_ThemeChange(benchmark::State &state)
{
    const bench::RecordSetInfo &info = recordSet();
    auto store = std::make_shared<Store>(info.dir, info.indexDbPath);
    store->init();
    AppState::instance().setStore(store);
    AppState::instance().setThemeData(QStringLiteral("blue"));

    Tessary window;
    window.resize(1400, 900);
    window.show();
    auto *journal = qobject_cast<JournalFrame *>(window.mainScreen()->currentPage());
    journal->showDate(QDateTime(info.benchmarkDay, QTime(12, 0)));
    if (!QTest::qWaitFor([&] { return !journal->isLoading(); }, 60000)) {
        state.SkipWithError("the day did not load");
        return;
    }
    RecordListView *list = journal->list();
    const int expanded = static_cast<int>(state.range(0));
    for (int i = 0; i < list->recordModel()->rowCount() && i < expanded; ++i)
        list->setRowExpanded(i, true);
    QTest::qWait(50);

    const QString themes[] = {QStringLiteral("dark"), QStringLiteral("green"), QStringLiteral("blue")};
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        AppState::instance().setThemeData(themes[i++ % 3]);
        // Everything the change queued, then the whole window painted anew.
        QCoreApplication::processEvents();
        window.repaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = static_cast<double>(list->recordModel()->rowCount());
    state.counters["cards"] = static_cast<double>(list->cards().size());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    qputenv("LOCALAPPDATA", bench::scratchDir(QStringLiteral("profile")).toUtf8());
    AppConfig::load(QStringLiteral("bench"));
    benchmark::RegisterBenchmark("BM_ThemeChange", BM_ThemeChange)
        ->Arg(0)
        ->Arg(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(15);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
