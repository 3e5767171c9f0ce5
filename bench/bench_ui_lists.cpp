// The screens that list records of a kind, on a generated record set:
//
// - choosing a destination until its first screenful is painted (People on
//   "ABC", Tasks, Projects, Search with an empty text);
// - scrolling each list from the top to its end a page at a time, with the
//   longest turn of the event loop as its own counter;
// - a search for a two-letter text until its list is painted;
// - the process's peak memory after visiting every destination and scrolling
//   every list to its end.
//
// A set of 100,000 records takes minutes to generate, one of 1,000,000 most
// of an hour. Point TESSARY_BENCH_SET at a folder made by
//   generate_record_set --records N --dir DIR/set --index DIR/index.db
// (or holding links of those names to a set and its index) and set
// TESSARY_BENCH_SET_RECORDS to N (100,000 when not given) to measure on it;
// otherwise a set of the benchmark's size is generated here (and the
// generator's own memory then counts in the peak).
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/main_screen.h"
#include "bench_common.h"
#include "frames/completable_list_frame.h"
#include "frames/letter_group_frame.h"
#include "frames/search_frame.h"
#include "record_set_generator.h"
#include "store/store.h"
#include "widgets/record_list.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <map>

namespace {

enum Destination { Search = 1, People = 2, Orgs = 3, Tasks = 4, Projects = 5 };

struct SetPaths
{
    QString dir;
    QString indexDbPath;
};

SetPaths recordSet(int n)
{
    static std::map<int, SetPaths> sets;
    const QByteArray given = qgetenv("TESSARY_BENCH_SET");
    if (!given.isEmpty())
        return {QString::fromLocal8Bit(given) + QStringLiteral("/set"),
                QString::fromLocal8Bit(given) + QStringLiteral("/index.db")};
    auto it = sets.find(n);
    if (it == sets.end()) {
        const QString dir = bench::scratchDir(QStringLiteral("lists-%1").arg(n));
        const bench::RecordSetInfo info =
            bench::generateRecordSet(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"), n, 7);
        it = sets.emplace(n, SetPaths{info.dir, info.indexDbPath}).first;
    }
    return it->second;
}

void openStore(int n)
{
    if (AppState::instance().hasStore())
        return;
    const SetPaths paths = recordSet(n);
    auto store = std::make_shared<Store>(paths.dir, paths.indexDbPath);
    store->init();
    AppState::instance().setStore(store);
}

// The list a destination shows, and its row count.
QAbstractItemView *listOf(QWidget *page)
{
    if (auto *search = qobject_cast<SearchFrame *>(page))
        return search->resultsView();
    if (auto *letters = qobject_cast<LetterGroupFrame *>(page))
        return letters->list();
    if (auto *completable = qobject_cast<CompletableListFrame *>(page))
        return completable->list();
    return nullptr;
}

// Chooses the destination and waits for its first screenful: the frame's
// queued first load, the cards of expanded rows on screen, one paint.
void choose(MainScreen &screen, int destination)
{
    screen._onItemTapped(destination);
    QWidget *page = screen.currentPage();
    if (auto *search = qobject_cast<SearchFrame *>(page))
        search->_performSearch(QString());
    QCoreApplication::processEvents();
    screen.repaint();
}

double peakMemoryMb()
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

struct Scroll
{
    qint64 longestTurnUs = 0;
    int pages = 0;
};

// Scrolls the list to its end a page at a time, one paint per page. A list
// still loading its later pages gets them first, each turn of the event
// loop timed as well: the user lives through those turns too.
Scroll scrollToEnd(QAbstractItemView *list)
{
    Scroll result;
    if (auto *records = qobject_cast<RecordListModel *>(list->model())) {
        QElapsedTimer turn;
        while (records->loading()) {
            turn.start();
            QCoreApplication::processEvents();
            result.longestTurnUs = std::max(result.longestTurnUs, turn.nsecsElapsed() / 1000);
        }
    }
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    QElapsedTimer turn;
    while (true) {
        turn.start();
        const int before = bar->value();
        bar->setValue(before + bar->pageStep());
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        result.longestTurnUs = std::max(result.longestTurnUs, turn.nsecsElapsed() / 1000);
        ++result.pages;
        if (bar->value() == before || bar->value() >= bar->maximum())
            break;
    }
    return result;
}

struct Screen
{
    Screen()
    {
        screen.resize(1400, 900);
        screen.show();
        QCoreApplication::processEvents();
    }
    MainScreen screen;
};

void BM_ChooseDestination(benchmark::State &state)
{
    openStore(static_cast<int>(state.range(0)));
    const int destination = static_cast<int>(state.range(1));
    Screen s;
    // Away from the destination between rounds: a page that costs little.
    const int away = destination == Orgs ? Search : Orgs;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.screen._onItemTapped(away);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        choose(s.screen, destination);
        state.PauseTiming();
        if (QAbstractItemView *list = listOf(s.screen.currentPage()))
            rows = list->model()->rowCount();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_ScrollToEnd(benchmark::State &state)
{
    openStore(static_cast<int>(state.range(0)));
    const int destination = static_cast<int>(state.range(1));
    Screen s;
    Scroll scroll;
    int rows = 0;
    for (auto _ : state) {
        choose(s.screen, destination);
        QAbstractItemView *list = listOf(s.screen.currentPage());
        scroll = scrollToEnd(list);
        // After the scroll: a list that loads in pages is complete by then.
        rows = list->model()->rowCount();
    }
    state.counters["rows"] = rows;
    state.counters["pages"] = scroll.pages;
    state.counters["longest_turn_ms"] = static_cast<double>(scroll.longestTurnUs) / 1000.0;
}

void BM_SearchTwoLetters(benchmark::State &state)
{
    openStore(static_cast<int>(state.range(0)));
    Screen s;
    choose(s.screen, Search);
    auto *search = qobject_cast<SearchFrame *>(s.screen.currentPage());
    const QString texts[] = {QStringLiteral("re"), QStringLiteral("an")};
    int i = 0;
    int rows = 0;
    for (auto _ : state) {
        search->_performSearch(texts[i++ % 2]);
        search->repaint();
        rows = search->resultsModel()->rowCount();
    }
    state.counters["rows"] = rows;
}

// Every destination chosen and every list scrolled to its end, with one
// card expanded in each; then the process's peak memory.
void BM_VisitEverything(benchmark::State &state)
{
    openStore(static_cast<int>(state.range(0)));
    Screen s;
    qint64 longestTurnUs = 0;
    for (auto _ : state) {
        for (int destination : std::initializer_list<int>{0, Search, People, Orgs, Tasks, Projects}) {
            choose(s.screen, destination);
            QWidget *page = s.screen.currentPage();
            if (auto *letters = qobject_cast<LetterGroupFrame *>(page)) {
                for (int group = 0; group < LetterGroupFrame::letterGroups().size(); ++group) {
                    letters->selectGroup(group);
                    if (group == 0 && letters->list()->model()->rowCount() > 0)
                        letters->list()->setRowExpanded(0, true);
                    longestTurnUs = std::max(longestTurnUs, scrollToEnd(letters->list()).longestTurnUs);
                }
                continue;
            }
            if (auto *completable = qobject_cast<CompletableListFrame *>(page)) {
                if (completable->list()->model()->rowCount() > 0)
                    completable->list()->setRowExpanded(0, true);
                longestTurnUs = std::max(longestTurnUs, scrollToEnd(completable->list()).longestTurnUs);
                completable->_toggleShowCompleted();
                longestTurnUs = std::max(longestTurnUs, scrollToEnd(completable->list()).longestTurnUs);
                continue;
            }
            if (auto *search = qobject_cast<SearchFrame *>(page)) {
                if (search->resultsModel()->rowCount() > 0)
                    search->_selectRecordView(search->resultsModel()->recordRow(0).id);
                longestTurnUs = std::max(longestTurnUs, scrollToEnd(search->resultsView()).longestTurnUs);
            }
        }
    }
    state.counters["longest_turn_ms"] = static_cast<double>(longestTurnUs) / 1000.0;
    state.counters["peak_rss_mb"] = peakMemoryMb();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    // The size only names the benchmarks of a given set.
    const int n = qEnvironmentVariableIsEmpty("TESSARY_BENCH_SET") ? 10000
                  : qEnvironmentVariableIsEmpty("TESSARY_BENCH_SET_RECORDS")
                      ? 100000
                      : qEnvironmentVariableIntValue("TESSARY_BENCH_SET_RECORDS");
    const std::pair<const char *, int> destinations[] = {
        {"People", People}, {"Tasks", Tasks}, {"Projects", Projects}, {"Search", Search}};
    for (const auto &[name, destination] : destinations) {
        benchmark::RegisterBenchmark((std::string("BM_ChooseDestination/") + name).c_str(),
                                     BM_ChooseDestination)
            ->Args({n, destination})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    }
    for (const auto &[name, destination] : destinations) {
        benchmark::RegisterBenchmark((std::string("BM_ScrollToEnd/") + name).c_str(), BM_ScrollToEnd)
            ->Args({n, destination})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("BM_SearchTwoLetters", BM_SearchTwoLetters)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    // Last, so that its peak is that of the whole run.
    benchmark::RegisterBenchmark("BM_VisitEverything", BM_VisitEverything)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
