// How long a task card takes to be on screen, expanded on its Details tab
// with its owner's name looked up in the index, on a large record set: the
// read of the task's file, the making of the card and its four tabs, the
// layout and the first paint.
//
// The record set is generated into a scratch folder, unless
// TESSARY_BENCH_SET (a record set directory) and TESSARY_BENCH_INDEX (its
// index database) name one that exists already, e.g. one written by
// generate_record_set.
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "bench_common.h"
#include "record_set_generator.h"
#include "records/index_record.h"
#include "records/task.h"
#include "store/store.h"
#include "views/task_details_tab.h"
#include "views/task_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

struct Fixture
{
    std::shared_ptr<Store> store;
    QString taskId;
    int records = 0;
};

// A task of the set that has an owner: one owned by the busiest person of a
// generated set, else the first owned task found among the people.
QString ownedTask(Store &store, const QStringList &people)
{
    for (const QString &person : people) {
        for (const std::shared_ptr<IndexRecord> &row :
             store.getLinksByTargetIdAndTags(person, {LinkTag::Owner})) {
            if (row->type() == RecordType::Task)
                return row->id();
        }
    }
    return {};
}

const Fixture &fixture()
{
    static Fixture f = [] {
        Fixture made;
        QString dir = qEnvironmentVariable("TESSARY_BENCH_SET");
        QString index = qEnvironmentVariable("TESSARY_BENCH_INDEX");
        QStringList people;
        if (dir.isEmpty() || index.isEmpty()) {
            const QString scratch = bench::scratchDir(QStringLiteral("task-card"));
            const bench::RecordSetInfo info = bench::generateRecordSet(
                scratch + QStringLiteral("/set"), scratch + QStringLiteral("/index.db"), 100000, 7);
            dir = info.dir;
            index = info.indexDbPath;
            made.records = info.records;
            people.append(info.busyPersonId);
        }
        made.store = std::make_shared<Store>(dir, index);
        made.store->init();
        if (people.isEmpty()) {
            for (const SearchRecord &row :
                 made.store->getRecordsByTypeAndTitle(QStringLiteral("%"), RecordType::Person))
                people.append(row.id);
        }
        made.taskId = ownedTask(*made.store, people);
        return made;
    }();
    return f;
}

void BM_TaskCardOnScreen(benchmark::State &state)
{
    const Fixture &f = fixture();
    if (f.taskId.isEmpty()) {
        state.SkipWithError("no task with an owner in the record set");
        return;
    }
    AppState::instance().setStore(f.store);
    applyTheme(themeData(AppState::instance().themeName()));

    QWidget host;
    host.resize(1200, 700);
    auto *column = new QVBoxLayout(&host);
    host.show();
    QCoreApplication::processEvents();

    QString owner;
    for (auto _ : state) {
        // Nothing else holds the task, so it is read from its file.
        auto task = std::dynamic_pointer_cast<Task>(f.store->getRecord(f.taskId));
        if (!task) {
            state.SkipWithError("the task could not be read");
            return;
        }
        auto *card = new TaskView(true, task, &host);
        column->addWidget(card);
        card->show();
        // Laid out and painted once, as the user sees it.
        host.repaint();
        auto *tab = card->findChild<DetailsTab *>();
        owner = tab ? tab->ownerTitle()->text() : QString();

        state.PauseTiming();
        delete card;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (owner.isEmpty())
        state.SkipWithError("the owner was not shown");
    state.counters["records"] = f.records;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    setConsoleOutput(ConsoleOutput::None);
    benchmark::RegisterBenchmark("BM_TaskCardOnScreen", BM_TaskCardOnScreen)->Unit(benchmark::kMillisecond);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
