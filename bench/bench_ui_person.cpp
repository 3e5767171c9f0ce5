// How fast a person card opens and how its Meetings tab behaves on the
// busiest attendee of a generated record set: the card on its form with the
// manager's name and a large picture in place, the first screenful of the
// Meetings tab, and the longest turn of the event loop while scrolling it.
#include "app/app_logger.h"
#include "app/app_state.h"
#include "bench_common.h"
#include "record_set_generator.h"
#include "records/person.h"
#include "store/store.h"
#include "store/store_file.h"
#include "views/meetings_view.h"
#include "views/person_form.h"
#include "views/person_view.h"
#include "widgets/dd_image/drag_and_drop_image.h"
#include "widgets/dd_image/picture_cache.h"
#include "widgets/dd_image/picture_disk_cache.h"
#include "widgets/views/record_tabs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <map>

namespace {

struct Fixture
{
    bench::RecordSetInfo info;
    std::shared_ptr<Store> store;
    qsizetype pictureBytes = 0;
};

// A photograph-like JPEG of about the size asked: noise compresses badly,
// as the fine detail of a real photo does.
QByteArray largeJpeg(qsizetype wanted)
{
    QImage image(3000, 2200, QImage::Format_RGB32);
    QRandomGenerator rng(11);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x / 7 + y / 5) % 256, static_cast<int>(rng.bounded(256)), (x * y / 97) % 256);
    }
    QByteArray bytes;
    for (int quality = 95; quality >= 40; quality -= 5) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", quality);
        if (bytes.size() <= wanted)
            break;
    }
    return bytes;
}

Fixture &fixture(int n)
{
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(n);
    if (it != fixtures.end())
        return it->second;
    const QString dir = bench::scratchDir(QStringLiteral("person-%1").arg(n));
    Fixture f;
    f.info = bench::generateRecordSet(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"), n, 7);
    f.store = std::make_shared<Store>(f.info.dir, f.info.indexDbPath);
    f.store->init();
    AppState::instance().setStore(f.store);

    // The busiest attendee gets a manager, when the set gave none, and a
    // picture of about 5 MB.
    auto person = std::dynamic_pointer_cast<Person>(f.store->getRecord(f.info.busiestAttendeeId));
    if (person && person->getLinkByTag(LinkTag::Manager)->recordId().isEmpty()) {
        const auto people = f.store->getRecordsByTypeAndTitle(QStringLiteral("%"), RecordType::Person);
        for (const SearchRecord &row : people) {
            if (row.id == person->id())
                continue;
            auto link = std::make_shared<KSRecordLink>();
            link->setRecordId(row.id);
            link->setRecordType(row.type);
            link->addTag(LinkTag::Manager);
            person->assignLinks({link});
            f.store->storeRecord(*person);
            break;
        }
    }
    const QByteArray picture = largeJpeg(5 * 1024 * 1024);
    f.pictureBytes = picture.size();
    f.store->storeAttachment(f.info.busiestAttendeeId, QString::fromLatin1(picture.toBase64()));
    return fixtures.emplace(n, f).first->second;
}

// Runs the event loop until condition holds, waking as soon as an event
// arrives (QTest::qWaitFor sleeps in steps of 10 ms, too coarse here).
bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(2);
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

PersonForm *formOf(PersonView *card)
{
    auto *tabs = qobject_cast<QTabWidget *>(card->body());
    auto *scroll = tabs ? qobject_cast<QScrollArea *>(tabs->widget(0)) : nullptr;
    return scroll ? qobject_cast<PersonForm *>(scroll->widget()) : nullptr;
}

// From making the card to its form drawn with the manager's name and the
// picture shown (the picture is read and decoded on a worker; the time
// includes the wait for it). range(1) says what the session has seen:
// 0 the first open ever (nothing kept in memory or on disk), 1 a new session
// (the picture kept on disk by an earlier one, nothing in memory), 2 the
// card opened before in this session.
void BM_PersonCardOpen(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    AppState::instance().setStore(f.store);
    const int seen = static_cast<int>(state.range(1));
    auto person = std::dynamic_pointer_cast<Person>(f.store->getRecord(f.info.busiestAttendeeId));
    if (!person) {
        state.SkipWithError("no busiest attendee");
        return;
    }
    QWidget window;
    window.resize(1000, 800);
    auto *column = new QVBoxLayout(&window);
    window.show();
    bool managerShown = true;
    qint64 formUsTotal = 0;
    qint64 pictureUsTotal = 0;
    qint64 loadedUsTotal = 0;
    int opened = 0;
    const auto open = [&](bool timed) {
        QElapsedTimer clock;
        clock.start();
        auto *card = new PersonView(true, person, &window);
        column->addWidget(card);
        PersonForm *form = nullptr;
        qint64 formUs = -1;
        qint64 pictureUs = -1;
        const bool ready = spinUntil([&] {
            form = form ? form : formOf(card);
            if (formUs < 0 && form && form->isVisible() && !form->manager()->text().isEmpty())
                formUs = clock.nsecsElapsed() / 1000;
            if (pictureUs < 0 && form && form->picture()->shows() == DragAndDropImage::Shows::Picture) {
                // Drawn, not only handed to the field.
                window.repaint();
                pictureUs = clock.nsecsElapsed() / 1000;
            }
            return formUs >= 0 && pictureUs >= 0 && form->loaded();
        });
        const qint64 loadedUs = clock.nsecsElapsed() / 1000;
        if (timed)
            state.PauseTiming();
        if (!ready) {
            state.SkipWithError("the card did not finish loading");
            return false;
        }
        managerShown = managerShown && form && !form->manager()->text().isEmpty();
        if (timed) {
            formUsTotal += formUs;
            pictureUsTotal += pictureUs;
            loadedUsTotal += loadedUs;
            ++opened;
        }
        delete card;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Lets the worker finish keeping the picture before the next open.
        PictureCache::pool()->waitForDone();
        return true;
    };
    // Puts the picture on disk (and in memory) for the sessions that find it.
    if (seen > 0 && !open(false))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        if (seen < 2)
            PictureCache::clear();
        if (seen == 0)
            PictureDiskCache::clearFolder(PictureDiskCache::folder());
        state.ResumeTiming();
        if (!open(true))
            break;
        state.ResumeTiming();
    }
    state.counters["picture_mb"] = static_cast<double>(f.pictureBytes) / (1024.0 * 1024.0);
    state.counters["manager_shown"] = managerShown ? 1 : 0;
    // form_ms: the form up with the manager's name; picture_ms: the picture
    // drawn; loaded_ms: the picture's bytes in the form too (the time the
    // benchmark reports per iteration).
    if (opened > 0) {
        state.counters["form_ms"] = static_cast<double>(formUsTotal) / 1000.0 / opened;
        state.counters["picture_ms"] = static_cast<double>(pictureUsTotal) / 1000.0 / opened;
        state.counters["loaded_ms"] = static_cast<double>(loadedUsTotal) / 1000.0 / opened;
    }
}

// The worker's part of a new session's open: the record file's header and a
// few kilobytes of its picture read for the key, and the kept picture read
// from disk.
void BM_KeptPictureLookup(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    const std::optional<QString> path = f.store->attachmentFilePath(f.info.busiestAttendeeId);
    if (!path) {
        state.SkipWithError("no busiest attendee");
        return;
    }
    const QSize box(96, 96);
    const QString folder = PictureDiskCache::folder();
    const auto keyNow = [&] {
        const PictureDiskCache::Stamp stamp = PictureDiskCache::stampOf(*path);
        TextFileSystem file(*path, TextFileSystem::OpenMode::ReadOnly);
        auto key = PictureDiskCache::keyOf(file, stamp, f.info.dir, f.info.busiestAttendeeId, box);
        file.close();
        return key;
    };
    {
        const auto key = keyNow();
        const std::optional<QByteArray> text = Store::readAttachment(*path);
        const std::optional<QByteArray> bytes = text ? PictureCache::decodeStored(*text, box) : std::nullopt;
        if (!key || !bytes) {
            state.SkipWithError("no picture");
            return;
        }
        PictureDiskCache::insert(folder, *key, *PictureCache::find(*bytes, box),
                                 PictureDiskCache::textHash(*text));
    }
    for (auto _ : state) {
        state.PauseTiming();
        PictureDiskCache::clearMemory();
        state.ResumeTiming();
        const auto key = keyNow();
        const auto kept = key ? PictureDiskCache::find(folder, *key) : std::nullopt;
        if (!kept || !kept->current) {
            state.SkipWithError("the kept picture was not found");
            break;
        }
    }
}

// The worker's part of a first open: the stored picture's Base64 text read
// from the record file, decoded, and the picture decoded to the size shown.
void BM_StoredPictureDecode(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    const std::optional<QString> path = f.store->attachmentFilePath(f.info.busiestAttendeeId);
    if (!path) {
        state.SkipWithError("no busiest attendee");
        return;
    }
    const QSize box(96, 96);
    for (auto _ : state) {
        state.PauseTiming();
        PictureCache::clear();
        state.ResumeTiming();
        const std::optional<QByteArray> text = Store::readAttachment(*path);
        const std::optional<QByteArray> bytes = text ? PictureCache::decodeStored(*text, box) : std::nullopt;
        if (!bytes || !PictureCache::find(*bytes, box) || PictureCache::find(*bytes, box)->isNull()) {
            state.SkipWithError("the picture did not decode");
            break;
        }
    }
}

// From choosing the Meetings tab to its first screenful drawn, then the
// longest event-loop turn while paging through the whole table.
void BM_MeetingsTab(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    AppState::instance().setStore(f.store);
    auto person = std::dynamic_pointer_cast<Person>(f.store->getRecord(f.info.busiestAttendeeId));
    if (!person) {
        state.SkipWithError("no busiest attendee");
        return;
    }
    QWidget window;
    window.resize(1000, 800);
    auto *column = new QVBoxLayout(&window);
    window.show();
    qint64 longestScrollUs = 0;
    qint64 firstScreenUs = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto *card = new PersonView(true, person, &window);
        column->addWidget(card);
        spinUntil([&] { return formOf(card) && formOf(card)->loaded(); });
        auto *tabs = qobject_cast<QTabWidget *>(card->body());
        state.ResumeTiming();

        QElapsedTimer first;
        first.start();
        // The tab is built on its first show: its building counts.
        tabs->setCurrentIndex(2);
        auto *meetings = qobject_cast<MeetingsView *>(tabContent(tabs, 2));
        window.repaint();
        firstScreenUs = std::max(firstScreenUs, first.nsecsElapsed() / 1000);

        state.PauseTiming();
        rows = meetings->model()->rowCount();
        QScrollBar *bar = meetings->table()->verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            QElapsedTimer turn;
            turn.start();
            bar->setValue(bar->value() + bar->pageStep());
            meetings->table()->viewport()->repaint();
            QCoreApplication::processEvents();
            longestScrollUs = std::max(longestScrollUs, turn.nsecsElapsed() / 1000);
        }
        delete card;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["meetings"] = rows;
    state.counters["first_screen_ms"] = static_cast<double>(firstScreenUs) / 1000.0;
    state.counters["longest_scroll_turn_ms"] = static_cast<double>(longestScrollUs) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    setConsoleOutput(ConsoleOutput::None);
    // Pictures are kept on disk in a folder of the benchmark's own, never
    // in a user's profile.
    const QString pictureFolder = bench::scratchDir(QStringLiteral("picture-cache"));
    PictureDiskCache::setFolder(pictureFolder);
    benchmark::RegisterBenchmark("BM_PersonCardOpen", BM_PersonCardOpen)
        ->ArgNames({"records", "seen"})
        ->Args({100000, 0})
        ->Args({100000, 1})
        ->Args({100000, 2})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10);
    benchmark::RegisterBenchmark("BM_KeptPictureLookup", BM_KeptPictureLookup)
        ->ArgName("records")
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("BM_StoredPictureDecode", BM_StoredPictureDecode)
        ->ArgName("records")
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("BM_MeetingsTab", BM_MeetingsTab)
        ->ArgName("records")
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
