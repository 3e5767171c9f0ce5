// How quickly the busiest project's card opens and how its Tasks and
// Meetings tabs fill and scroll, on generated record sets whose busiest
// project holds hundreds of tasks and meetings.
//
// Times are wall-clock per iteration (manual time): the card is made, shown
// and the event loop run until nothing is pending. The counters give the
// longest single turn of the event loop, which is what a user would feel as
// a stutter.
#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "bench_common.h"
#include "record_set_generator.h"
#include "records/project.h"
#include "store/store.h"
#include "views/card_parts.h"
#include "views/nested_task_list.h"
#include "views/project_view.h"
#include "widgets/views/record_tabs.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <map>

namespace {

const bench::RecordSetInfo &fixture(int n)
{
    static std::map<int, bench::RecordSetInfo> fixtures;
    auto it = fixtures.find(n);
    if (it != fixtures.end())
        return it->second;
    bench::RecordSetInfo info;
    // A set generated earlier can be named instead of making one here:
    // TESSARY_BENCH_SET (directory), TESSARY_BENCH_INDEX (index database)
    // and TESSARY_BENCH_PROJECT (its busiest project, as the generator
    // prints it).
    if (qEnvironmentVariableIsSet("TESSARY_BENCH_SET")) {
        info.dir = qEnvironmentVariable("TESSARY_BENCH_SET");
        info.indexDbPath = qEnvironmentVariable("TESSARY_BENCH_INDEX");
        info.busyProjectId = qEnvironmentVariable("TESSARY_BENCH_PROJECT");
    } else {
        const QString dir = bench::scratchDir(QStringLiteral("project-%1").arg(n));
        info =
            bench::generateRecordSet(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"), n, 7);
    }
    auto store = std::make_shared<Store>(info.dir, info.indexDbPath);
    store->init();
    AppState::instance().setStore(store);
    // What the busiest project holds, as the card will find it.
    if (auto project = store->getRecord(info.busyProjectId)) {
        info.busyProjectTasks = static_cast<int>(project->getLinksByTag(LinkTag::ProjectTask).size());
        info.busyProjectMeetings =
            static_cast<int>(store->getLinksByTargetIdAndTags(info.busyProjectId, {LinkTag::Project}).size());
    }
    return fixtures.emplace(n, info).first->second;
}

// Whether a nested task list below widget still has cards to make.
bool filling(QWidget *widget)
{
    if (!widget)
        return false;
    for (NestedTaskList *list : widget->findChildren<NestedTaskList *>()) {
        if (list->isFilling())
            return true;
    }
    return false;
}

// Runs the event loop (layouts, paints, card slices) until the lists below
// widget have made their cards and a few turns passed idle; returns the
// longest turn in microseconds.
qint64 settle(QWidget *widget)
{
    qint64 longest = 0;
    QElapsedTimer turn;
    for (int i = 0; i < 5 || filling(widget); ++i) {
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.nsecsElapsed() / 1000);
    }
    return longest;
}

struct Card
{
    std::unique_ptr<QWidget> window;
    // The card scrolls in here, as in a list of cards: its Tasks tab makes
    // it as tall as the task cards it holds.
    QScrollArea *scroll = nullptr;
    ProjectView *view = nullptr;
};

Card openCard(const QString &projectId)
{
    Card card;
    card.window = std::make_unique<QWidget>();
    card.window->resize(1100, 640);
    auto *layout = new QVBoxLayout(card.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    card.scroll = new QScrollArea(card.window.get());
    card.scroll->setWidgetResizable(true);
    layout->addWidget(card.scroll);
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    auto project = std::dynamic_pointer_cast<Project>(AppState::instance().store().getRecord(projectId));
    card.view = new ProjectView(true, project, host);
    column->addWidget(card.view);
    column->addStretch(1);
    card.scroll->setWidget(host);
    card.window->show();
    return card;
}

QWidget *openTab(ProjectView *view, const QString &label)
{
    QTabWidget *tabs = view->tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == label) {
            tabs->setCurrentIndex(i);
            return qobject_cast<LazyTab *>(tabs->widget(i))->content();
        }
    }
    return nullptr;
}

void BM_ProjectCardOpen(benchmark::State &state)
{
    const bench::RecordSetInfo &info = fixture(static_cast<int>(state.range(0)));
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Card card = openCard(info.busyProjectId);
        longest = std::max(longest, settle(card.window.get()));
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["tasks"] = info.busyProjectTasks;
    state.counters["meetings"] = info.busyProjectMeetings;
    state.counters["longest_turn_ms"] = static_cast<double>(longest) / 1000.0;
}

// The time from choosing the tab until its cards in and near view are made
// and painted; each turn of the event loop on the way is timed too.
void BM_ProjectTabFirstScreen(benchmark::State &state, const QString &label)
{
    const bench::RecordSetInfo &info = fixture(static_cast<int>(state.range(0)));
    qint64 longest = 0;
    double shown = 0;
    for (auto _ : state) {
        Card card = openCard(info.busyProjectId);
        settle(card.window.get());
        QElapsedTimer timer;
        timer.start();
        QWidget *tab = openTab(card.view, label);
        // Until every slice is made and the tab painted: an upper bound of
        // the first screenful, which the first slices make.
        longest = std::max(longest, settle(card.window.get()));
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (auto *tasks = qobject_cast<NestedTasksTab *>(tab))
            shown = static_cast<double>(tasks->list()->cards().size());
        else if (auto *meetings = qobject_cast<ProjectMeetingsTab *>(tab))
            shown = meetings->model() ? meetings->model()->rowCount() : 0;
    }
    state.counters["shown"] = shown;
    state.counters["longest_turn_ms"] = static_cast<double>(longest) / 1000.0;
}

// Pages through the whole list, top to bottom; the iteration time is the
// whole pass, longest_turn_ms the worst single turn of the event loop.
void BM_ProjectTabScroll(benchmark::State &state, const QString &label)
{
    const bench::RecordSetInfo &info = fixture(static_cast<int>(state.range(0)));
    qint64 longest = 0;
    int pages = 0;
    for (auto _ : state) {
        Card card = openCard(info.busyProjectId);
        settle(card.window.get());
        QWidget *tab = openTab(card.view, label);
        settle(card.window.get());
        QAbstractScrollArea *area = nullptr;
        if (qobject_cast<NestedTasksTab *>(tab))
            area = card.scroll;
        else if (auto *meetings = qobject_cast<ProjectMeetingsTab *>(tab))
            area = meetings->listView();
        QElapsedTimer pass;
        pass.start();
        QScrollBar *bar = area->verticalScrollBar();
        pages = 0;
        while (bar->value() < bar->maximum()) {
            QElapsedTimer turn;
            turn.start();
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
            longest = std::max(longest, turn.nsecsElapsed() / 1000);
            longest = std::max(longest, settle(card.window.get()));
            ++pages;
        }
        state.SetIterationTime(static_cast<double>(pass.nsecsElapsed()) / 1e9);
    }
    state.counters["pages"] = pages;
    state.counters["longest_turn_ms"] = static_cast<double>(longest) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    const auto sizes = [](benchmark::internal::Benchmark *b) {
        b->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    };
    sizes(benchmark::RegisterBenchmark("BM_ProjectCardOpen", BM_ProjectCardOpen));
    for (const QString &label : {QStringLiteral("Tasks"), QStringLiteral("Meetings")}) {
        const std::string name = label.toStdString();
        sizes(benchmark::RegisterBenchmark(
            ("BM_ProjectTabFirstScreen/" + name).c_str(),
            [label](benchmark::State &s) { BM_ProjectTabFirstScreen(s, label); }));
        sizes(benchmark::RegisterBenchmark(("BM_ProjectTabScroll/" + name).c_str(),
                                           [label](benchmark::State &s) { BM_ProjectTabScroll(s, label); }));
    }
    return bench::runSpecifiedBenchmarks(argc, argv);
}
