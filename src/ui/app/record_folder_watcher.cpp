/*
 * Keeps the store's index in step with record files that change on disk outside the program.
 * start() opens a non-blocking inotify descriptor, watches the record folder and each type folder,
 * and queues a scan of every type. _readEvents turns the events into pending file names or folder
 * scans. _schedule restarts the single-shot settle timer, and when it fires, _run moves the
 * pending sets into one QtConcurrent task unless one is already running. _collect reads and
 * applies the changes on the worker in batches; _workDone, back on this thread, hands the result
 * to the store, emits the signals and schedules again for whatever gathered meanwhile.
 */
#include "record_folder_watcher.h"

#include "app/app_logger.h"
#include "records/ks_record.h"
#include "store/index.h"
#include "util/guard.h"

#include <QDir>
#include <QFutureWatcher>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrent>

#include <sys/inotify.h>
#include <unistd.h>

namespace {
const QString loggerName = QStringLiteral("Main");
Logger log()
{
    return getLogger(loggerName);
}
// A file that is only created and still open raises none of these; its IN_CLOSE_WRITE arrives when
// the writer closes it.
constexpr uint32_t fileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
} // namespace

RecordFolderWatcher::RecordFolderWatcher(std::shared_ptr<Store> store, QObject *parent)
    : QObject(parent), _store(store), _recordDir(store->recordDir()), _dbPath(store->indexDbPath()),
      _setPath(store->path())
{
    _settle = new QTimer(this);
    _settle->setSingleShot(true);
    _settle->setInterval(settleMs);
    connect(_settle, &QTimer::timeout, this, guard(loggerName, [this] { _run(); }));
}

RecordFolderWatcher::~RecordFolderWatcher()
{
    // _collect reads this object's paths and emits its progress signal, so the object must outlive
    // the worker's run.
    _future.waitForFinished();
    if (_fd >= 0)
        ::close(_fd);
}

void RecordFolderWatcher::start()
{
    // With IN_NONBLOCK, read() fails instead of blocking once the queue is drained, which ends the
    // loop in _readEvents.
    _fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without inotify the start-up scans still run; only later changes go unnoticed.
    if (_fd < 0) {
        log().warning(QStringLiteral("Cannot watch the record folder %1 for changes by other programs")
                          .arg(_recordDir));
    } else {
        // New type folders appear in the record folder when their first
        // record is written.
        const int wd = ::inotify_add_watch(_fd, QFile::encodeName(_recordDir).constData(),
                                           IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        // The empty type marks the record folder itself, which _readEvents treats apart from the
        // type folders.
        if (wd >= 0)
            _watches.insert(wd, QString());
        // Type folders that do not exist yet get no watch here; their IN_CREATE on the record
        // folder adds one later.
        for (const QString &type : RecordType::all())
            _watchFolder(type);
        _notifier = new QSocketNotifier(_fd, QSocketNotifier::Read, this);
        connect(_notifier, &QSocketNotifier::activated, this, guard(loggerName, [this] { _readEvents(); }));
    }
    // These scans are not forced, so _collect lists only the folders that lookAtFolder reports as
    // changed.
    for (const QString &type : RecordType::all())
        _pendingScans.insert(type);
    _schedule();
}

bool RecordFolderWatcher::busy() const
{
    // Also true between an event and the settle timer firing.
    return _working || !_pendingNames.isEmpty() || !_pendingScans.isEmpty();
}

void RecordFolderWatcher::_watchFolder(const QString &type)
{
    const QString path = _recordDir + QLatin1Char('/') + type;
    const int wd = ::inotify_add_watch(_fd, QFile::encodeName(path).constData(), fileEvents | IN_ONLYDIR);
    if (wd >= 0)
        _watches.insert(wd, type);
}

void RecordFolderWatcher::_readEvents()
{
    // Aligned because each event is read in place through an inotify_event pointer.
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t length = ::read(_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the header followed by len bytes of name, so the next record starts
            // right after them.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An overflow event carries no usable watch, so it is handled before the lookup. The
            // force flag makes even folders that look unchanged get listed.
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every folder is listed again.
                for (const QString &type : RecordType::all())
                    _pendingScans.insert(type);
                _forceScan = true;
                continue;
            }
            const auto watched = _watches.constFind(event->wd);
            // Events without a name, such as those about a watched folder itself, are ignored.
            if (watched == _watches.constEnd() || event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            if (watched->isEmpty()) {
                if ((event->mask & IN_ISDIR) && RecordType::isKnown(name)) {
                    _watchFolder(name);
                    _pendingScans.insert(name);
                    _forceScan = true;
                    // Files written before the watch began have no events
                    // of their own: each is looked at by name, so that one
                    // the index already holds (written by a program that
                    // shares it) still reaches the screens.
                    const QDir folder(_recordDir + QLatin1Char('/') + name);
                    for (const QString &file : folder.entryList(QDir::Files | QDir::Hidden)) {
                        if (OutsideChanges::isRecordFileName(file))
                            _pendingNames.insert(name + QLatin1Char('/') + file);
                    }
                }
                continue;
            }
            // Pending names are kept relative to the record folder, as "type/file".
            if (OutsideChanges::isRecordFileName(name))
                _pendingNames.insert(*watched + QLatin1Char('/') + name);
            else if (OutsideChanges::isConflictFileName(name)) {
                _pendingScans.insert(*watched);
                _forceScan = true;
            }
        }
    }
    _schedule();
}

void RecordFolderWatcher::_schedule()
{
    // While work runs, nothing is started; _workDone calls this again when the work ends.
    if (!_working && (!_pendingNames.isEmpty() || !_pendingScans.isEmpty()))
        _settle->start();
}

void RecordFolderWatcher::_run()
{
    // If the store is gone, the pending sets are left untouched and nothing runs.
    if (_working || _store.expired())
        return;
    // The sets are copied and cleared, so events arriving during the work gather for the next run.
    const QStringList scans(_pendingScans.begin(), _pendingScans.end());
    const QStringList names(_pendingNames.begin(), _pendingNames.end());
    const bool force = _forceScan;
    _pendingScans.clear();
    _pendingNames.clear();
    _forceScan = false;
    if (scans.isEmpty() && names.isEmpty())
        return;
    _working = true;
    auto *watcher = new QFutureWatcher<Work>(this);
    // The result is read on this thread when the worker finishes, and the watcher deletes itself
    // later.
    connect(watcher, &QFutureWatcher<Work>::finished, this, guard(loggerName, [this, watcher] {
                watcher->deleteLater();
                _workDone(watcher->result());
            }));
    // The lists are captured by value; this is used only for its paths and signals.
    _future = QtConcurrent::run([this, scans, force, names] { return _collect(scans, force, names); });
    watcher->setFuture(_future);
}

// Runs on the worker: touches only the files, its own connection and the
// paths, which never change.
RecordFolderWatcher::Work RecordFolderWatcher::_collect(const QStringList &scanTypes, bool forceScan,
                                                        const QStringList &names)
{
    Work work;
    try {
        // A separate Index on the same database file, so the worker never uses the store's
        // connection.
        Index index;
        IndexTuning tuning;
        tuning.mmapBytes = 0;
        tuning.cacheSizeKiB = 8192;
        index.init(_dbPath, tuning);
        std::vector<OutsideChanges::FileChange> changes;
        int done = 0;
        int total = 0;
        // Writes a batch once it holds batchSize changes, or whatever remains when last is true.
        // Example: 2500 files give three batches, and because total exceeds batchSize, progress is
        // emitted as (1000, 2500), (2000, 2500) and (2500, 2500).
        const auto flush = [&](bool last) {
            if (changes.empty() || (!last && changes.size() < static_cast<size_t>(batchSize)))
                return;
            work.taken.add(OutsideChanges::apply(index, _recordDir, _setPath, changes, true));
            done += static_cast<int>(changes.size());
            changes.clear();
            if (total > batchSize)
                Q_EMIT progress(done, total);
        };
        QSet<QString> read;
        std::vector<OutsideChanges::FolderScan> scans;
        for (const QString &type : scanTypes) {
            const OutsideChanges::FolderLook look = OutsideChanges::lookAtFolder(index, _recordDir, type);
            // Unforced scans skip folders that the index reports as unchanged.
            if (!forceScan && look == OutsideChanges::FolderLook::Unchanged)
                continue;
            OutsideChanges::FolderScan scan =
                OutsideChanges::scanFolder(_recordDir, type, index.storedFilesIn(type));
            work.listed = true;
            // An index made before it kept the files' versions takes them
            // as they are.
            if (look == OutsideChanges::FolderLook::NeverSeen) {
                OutsideChanges::adopt(index, scan);
                continue;
            }
            total += static_cast<int>(scan.changed.size() + scan.removed.size());
            scans.push_back(std::move(scan));
        }
        // Names that a listing also found are dropped, so each file is read only once. Example:
        // "type/a.dat" both named by an event and found in scan.changed is read in the listing
        // pass.
        for (const QString &relative : names)
            read.insert(relative);
        for (const OutsideChanges::FolderScan &scan : scans) {
            for (const auto &[relative, stamp] : scan.changed)
                read.remove(relative);
            for (const QString &relative : scan.removed)
                read.remove(relative);
        }
        total += static_cast<int>(read.size());
        for (const OutsideChanges::FolderScan &scan : scans) {
            for (const auto &[relative, stamp] : scan.changed) {
                changes.push_back(OutsideChanges::readFile(_recordDir, relative));
                flush(false);
            }
            for (const QString &relative : scan.removed) {
                // A removed file is sent as a change with no content.
                changes.push_back(OutsideChanges::FileChange{relative, {}, nullptr, QString()});
                flush(false);
            }
        }
        for (const QString &relative : std::as_const(read)) {
            changes.push_back(OutsideChanges::readFile(_recordDir, relative));
            flush(false);
        }
        flush(true);
        // Every change a listing found is in: the folders are known as they
        // were before their listings.
        for (const OutsideChanges::FolderScan &scan : scans)
            OutsideChanges::noteScanned(index, scan);
    } catch (const std::exception &e) {
        // Batches flushed before the exception stay in work.taken and are still handed on with the
        // failure.
        work.failure = QString::fromUtf8(e.what());
    }
    return work;
}

void RecordFolderWatcher::_workDone(const Work &work)
{
    // Cleared first, so the _schedule call at the end can start the next run.
    _working = false;
    const std::shared_ptr<Store> store = _store.lock();
    if (!store)
        return;
    if (!work.failure.isEmpty())
        log().error(
            QStringLiteral("Cannot take in the files changed in %1: %2").arg(_recordDir, work.failure));
    const Store::TakenIn taken = store->takenInElsewhere(work.taken);
    if (!taken.empty())
        Q_EMIT takenIn(taken);
    // The conflict count is sent only after a run that listed a folder.
    if (work.listed)
        Q_EMIT conflictFilesChanged(static_cast<int>(store->index().conflictFiles().size()));
    _schedule();
}
