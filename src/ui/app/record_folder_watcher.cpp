#include "record_folder_watcher.h"

#include "app/app_logger.h"
#include "records/ks_record.h"
#include "store/index.h"
#include "util/guard.h"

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
constexpr uint32_t fileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
} // namespace

RecordFolderWatcher::RecordFolderWatcher(std::shared_ptr<Store> store, QObject *parent)
    : QObject(parent), _store(store), _recordDir(store->recordDir()), _dbPath(store->indexDbPath())
{
    _settle = new QTimer(this);
    _settle->setSingleShot(true);
    _settle->setInterval(settleMs);
    connect(_settle, &QTimer::timeout, this, guard(loggerName, [this] { _run(); }));
}

RecordFolderWatcher::~RecordFolderWatcher()
{
    if (_fd >= 0)
        ::close(_fd);
}

void RecordFolderWatcher::start()
{
    _fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_fd < 0) {
        log().warning(QStringLiteral("Cannot watch the record folder %1 for changes by other programs")
                          .arg(_recordDir));
    } else {
        // New type folders appear in the record folder when their first
        // record is written.
        const int wd = ::inotify_add_watch(_fd, QFile::encodeName(_recordDir).constData(),
                                           IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        if (wd >= 0)
            _watches.insert(wd, QString());
        for (const QString &type : RecordType::all())
            _watchFolder(type);
        _notifier = new QSocketNotifier(_fd, QSocketNotifier::Read, this);
        connect(_notifier, &QSocketNotifier::activated, this, guard(loggerName, [this] { _readEvents(); }));
    }
    for (const QString &type : RecordType::all())
        _pendingScans.insert(type);
    _schedule();
}

bool RecordFolderWatcher::busy() const
{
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
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t length = ::read(_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every folder is listed again.
                for (const QString &type : RecordType::all())
                    _pendingScans.insert(type);
                _forceScan = true;
                continue;
            }
            const auto watched = _watches.constFind(event->wd);
            if (watched == _watches.constEnd() || event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            if (watched->isEmpty()) {
                if ((event->mask & IN_ISDIR) && RecordType::isKnown(name)) {
                    _watchFolder(name);
                    _pendingScans.insert(name);
                    _forceScan = true;
                }
                continue;
            }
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
    if (!_working && (!_pendingNames.isEmpty() || !_pendingScans.isEmpty()))
        _settle->start();
}

void RecordFolderWatcher::_run()
{
    if (_working || _store.expired())
        return;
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
    connect(watcher, &QFutureWatcher<Work>::finished, this, guard(loggerName, [this, watcher] {
                watcher->deleteLater();
                _workDone(watcher->result());
            }));
    watcher->setFuture(
        QtConcurrent::run(&RecordFolderWatcher::_collect, _recordDir, _dbPath, scans, force, names));
}

RecordFolderWatcher::Work RecordFolderWatcher::_collect(const QString &recordDir, const QString &dbPath,
                                                        const QStringList &scanTypes, bool forceScan,
                                                        const QStringList &names)
{
    Work work;
    QSet<QString> read;
    if (!scanTypes.isEmpty()) {
        // The worker reads what the index holds through a connection of its
        // own; only the window's connection writes.
        Index index;
        IndexTuning tuning;
        tuning.mmapBytes = 0;
        tuning.cacheSizeKiB = 4096;
        index.init(dbPath, tuning);
        for (const QString &type : scanTypes) {
            const std::optional<FileStamp> stored = index.storedFolder(type);
            if (!forceScan && stored && *stored == FileStamp::ofFolder(recordDir + QLatin1Char('/') + type))
                continue;
            OutsideChanges::FolderScan scan =
                OutsideChanges::scanFolder(recordDir, type, index.storedFilesIn(type));
            if (!stored) {
                work.adopted.push_back(std::move(scan));
                continue;
            }
            for (const auto &[relative, stamp] : scan.changed) {
                work.changes.push_back(OutsideChanges::readFile(recordDir, relative));
                read.insert(relative);
            }
            for (const QString &relative : scan.removed) {
                work.changes.push_back(OutsideChanges::FileChange{relative, {}, nullptr, QString()});
                read.insert(relative);
            }
            work.scans.push_back(std::move(scan));
        }
    }
    for (const QString &relative : names) {
        if (!read.contains(relative))
            work.changes.push_back(OutsideChanges::readFile(recordDir, relative));
    }
    return work;
}

void RecordFolderWatcher::_workDone(Work work)
{
    _work = std::move(work);
    _applied = 0;
    _taken = {};
    _applySlice();
}

void RecordFolderWatcher::_applySlice()
{
    const std::shared_ptr<Store> store = _store.lock();
    if (!store) {
        _working = false;
        return;
    }
    const size_t total = _work.changes.size();
    const size_t end = std::min(total, _applied + sliceSize);
    if (_applied < end) {
        const std::vector<OutsideChanges::FileChange> slice(
            _work.changes.begin() + static_cast<qsizetype>(_applied),
            _work.changes.begin() + static_cast<qsizetype>(end));
        _taken.add(store->takeIn(slice));
        _applied = end;
        if (total > static_cast<size_t>(sliceSize))
            Q_EMIT progress(static_cast<int>(_applied), static_cast<int>(total));
    }
    if (_applied < total) {
        QTimer::singleShot(0, this, guard(loggerName, [this] { _applySlice(); }));
        return;
    }
    for (const OutsideChanges::FolderScan &scan : _work.adopted)
        store->adoptFolder(scan);
    for (const OutsideChanges::FolderScan &scan : _work.scans)
        store->noteFolderScanned(scan);
    // Conflict files are counted again whenever a folder was listed.
    const bool listed = !_work.scans.empty() || !_work.adopted.empty();
    _work = {};
    _working = false;
    if (!_taken.empty())
        Q_EMIT takenIn(_taken);
    if (listed)
        Q_EMIT conflictFilesChanged(static_cast<int>(store->index().conflictFiles().size()));
    _schedule();
}
