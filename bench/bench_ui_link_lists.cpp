// How long a card takes to open when its record holds a very large number of
// links, and what it costs in memory: a project with that many "Member"
// links, a meeting with that many attendees, an organisation with that many
// members. Most targets are ids the index does not know, as a record set
// grown over years and trimmed by hand would hold; a few are stored people.
// Also how quickly the "Show all" list opens and scrolls to its end.
//
// Times are wall-clock per iteration (manual time): the card is made, shown
// and the event loop run until nothing is pending. rss_delta_mb is the growth
// of the resident set over the first iteration, while the card is open.
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "bench_common.h"
#include "records/meeting.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "store/store.h"
#include "views/card_parts.h"
#include "views/link_target_model.h"
#include "views/linked_records_dialog.h"
#include "views/record_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QToolButton>
#include <QUuid>

#include <functional>
#include <memory>

namespace {

// The resident set of this process, in bytes.
double residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024.0;
    }
    return 0;
}

Store &store()
{
    static std::shared_ptr<Store> opened = [] {
        const QString dir = bench::scratchDir(QStringLiteral("link-lists"));
        auto s = std::make_shared<Store>(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"));
        s->init();
        AppState::instance().setStore(s);
        applyTheme(themeData(QStringLiteral("blue")));
        return s;
    }();
    return *opened;
}

// A stored record of type T with `count` links tagged `tag`; one in a
// thousand goes to a stored person.
template <typename T> std::shared_ptr<T> busyRecord(int count, const QString &tag)
{
    Store &s = store();
    auto record = std::make_shared<T>();
    record->assignTitle(QStringLiteral("Busy"));
    std::vector<KSRecordLinkPtr> links;
    links.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto link = std::make_shared<KSRecordLink>();
        if (i % 1000 == 0) {
            auto person = std::make_shared<Person>();
            person->setFirstName(QStringLiteral("Person %1").arg(i));
            s.storeRecord(*person);
            link->setRecordId(person->id());
        } else {
            link->setRecordId(QUuid::createUuid().toString(QUuid::WithoutBraces));
        }
        link->setRecordType(QStringLiteral("person"));
        link->addTag(tag);
        links.push_back(std::move(link));
    }
    record->assignLinks(std::move(links));
    s.storeRecord(*record);
    return record;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct Case
{
    const char *name;
    std::function<std::shared_ptr<KSRecord>(int)> make;
};

void BM_CardOpenWithManyLinks(benchmark::State &state, const Case &c)
{
    const int count = static_cast<int>(state.range(0));
    // Read back through the store, as a list that opens the card would.
    const QString id = c.make(count)->id();
    std::shared_ptr<KSRecord> record = store().getRecord(id);
    double rssDelta = 0;
    int widgets = 0;
    bool first = true;
    for (auto _ : state) {
        const double before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        QWidget window;
        window.resize(1100, 640);
        RecordView *card = createRecordView(record, true, &window);
        card->setGeometry(0, 0, 1100, RecordView::expandedHeight);
        window.show();
        settle();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (first) {
            rssDelta = residentBytes() - before;
            widgets = static_cast<int>(card->findChildren<QWidget *>().size());
            first = false;
        }
    }
    state.counters["links"] = count;
    // Every widget of the open card, lists and all.
    state.counters["widgets"] = widgets;
    state.counters["rss_delta_mb"] = rssDelta / (1024.0 * 1024.0);
}

// Opening the full list of a project's members and scrolling to its end.
void BM_ShowAllOpenAndScroll(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::shared_ptr<Project> project = busyRecord<Project>(count, LinkTag::Member);
    QWidget window;
    window.resize(1100, 800);
    window.show();
    int lookedUp = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QStringList ids;
        for (const KSRecordLinkPtr &link : project->getLinksByTag(LinkTag::Member))
            ids.append(link->recordId());
        LinkedRecordsDialog *dialog = LinkedRecordsDialog::show(QStringLiteral("Members"), ids, &window);
        settle();
        dialog->list()->scrollToBottom();
        dialog->list()->viewport()->repaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        lookedUp = dialog->model()->lookedUp();
        delete dialog;
    }
    state.counters["links"] = count;
    state.counters["rows_looked_up"] = lookedUp;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    store();
    static const Case cases[] = {
        {"Project/Member", [](int n) { return busyRecord<Project>(n, LinkTag::Member); }},
        {"Meeting/Attendee", [](int n) { return busyRecord<Meeting>(n, LinkTag::Attendee); }},
        {"Org/Member", [](int n) { return busyRecord<Organization>(n, LinkTag::Member); }},
    };
    for (const Case &c : cases) {
        benchmark::RegisterBenchmark((std::string("BM_CardOpenWithManyLinks/") + c.name).c_str(),
                                     [&c](benchmark::State &s) { BM_CardOpenWithManyLinks(s, c); })
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
    }
    benchmark::RegisterBenchmark("BM_ShowAllOpenAndScroll", BM_ShowAllOpenAndScroll)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
