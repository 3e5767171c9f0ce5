/*
 * Copies one regular file into a folder below a base, and also deletes, trashes and sweeps entries
 * there, walking every folder of the relative path by descriptor with openat and O_NOFOLLOW so
 * that no symbolic link on the way can redirect the work. A copy is written under a UUID temporary
 * name in the first folder of the relative path. While it is written, that name is registered in a
 * process-wide map and the file is held under an flock, which is how removeStaleParts tells
 * running copies from leftovers. The copy is fsynced and then renamed onto the target.
 * FileCopyQueue runs these copies one at a time on a fresh QThread: _startNext launches a job, and
 * the thread's finished signal calls _finishCurrent, which reports the outcome and calls
 * _startNext again until the queue is empty.
 */
#include "util/file_copy_queue.h"

#include "util/errors.h"
#include "util/os_error.h"
#include "util/uuid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace FileCopy {

namespace {

// Owns one file descriptor.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : _fd(fd) {}
    Fd(Fd &&other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        // The self-check matters because reset() would otherwise close the very descriptor about
        // to be taken over.
        if (this != &other) {
            reset();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }

    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }
    // Closes now; false with errno set when the close reported an error.
    bool close()
    {
        // The descriptor is forgotten before ::close runs, so a failed close is never retried; an
        // already invalid Fd counts as a success.
        const int fd = std::exchange(_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }
    // Unlike close(), this ignores close errors; it serves the destructor and the paths that
    // abandon a copy anyway.
    void reset()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

private:
    int _fd = -1;
};

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// Gives ok and cancelled false, with only the reason filled in.
Result failure(const QString &reason)
{
    Result result;
    result.error = reason;
    return result;
}

QString because(const QString &what, int error)
{
    return what + QStringLiteral(" because ") + OsError::describe(error);
}

// The temporary copies being written by this process, by name, with the
// time each began (milliseconds since the epoch).
struct RunningCopies
{
    std::mutex mutex;
    std::map<QString, qint64> started;
};

RunningCopies &runningCopies()
{
    // A function-local static is built on first use with thread-safe initialisation, and every
    // thread of the process shares it.
    static RunningCopies copies;
    return copies;
}

qint64 nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Wall-clock time, so it can be compared with file modification times from modifiedMs; for
    // example, 12 s and 345678901 ns give 12345 ms.
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Registers a temporary name before its file exists, so no sweep can take
// it for a leftover, and forgets it once the file has gone or been renamed.
class RunningCopy
{
public:
    explicit RunningCopy(QString name) : _name(std::move(name))
    {
        RunningCopies &copies = runningCopies();
        const std::lock_guard lock(copies.mutex);
        // A second registration of the same name would overwrite the start time, but the UUID in
        // every name keeps names apart.
        copies.started[_name] = nowMs();
    }
    ~RunningCopy()
    {
        RunningCopies &copies = runningCopies();
        const std::lock_guard lock(copies.mutex);
        copies.started.erase(_name);
    }
    RunningCopy(const RunningCopy &) = delete;
    RunningCopy &operator=(const RunningCopy &) = delete;

private:
    QString _name;
};

QStringList folderParts(const QString &relative)
{
    // Empty parts are dropped: "a//b/" gives a and b, and an empty relative gives no parts, so the
    // base itself is opened.
    return relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Opens base/relative, every folder of relative opened without following a
// link, so that what is written through the result lands inside base. Made
// when missing and create is set. On failure returns an invalid Fd and says
// why in *why.
Fd openRealFolder(const QString &base, const QString &relative, bool create, QString *why)
{
    // The base itself may be a link and is followed here; only the parts below it are opened with
    // O_NOFOLLOW.
    Fd dir(::open(encoded(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        *why = because(QStringLiteral("the folder %1 cannot be opened").arg(base), errno);
        return {};
    }
    QString walked;
    for (const QString &part : folderParts(relative)) {
        if (!walked.isEmpty())
            walked += QLatin1Char('/');
        walked += part;
        // Each part is a single name because of the split on '/', so O_NOFOLLOW checks every step;
        // ".." would still climb out of the base, so it is refused along with ".".
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            *why = QStringLiteral("\"%1\" leads out of the folder %2").arg(walked, base);
            return {};
        }
        const QByteArray name = encoded(part);
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(dir.get(), name.constData(), flags);
        if (fd < 0 && errno == ENOENT && create) {
            // EEXIST is tolerated because another thread or process may make the folder between
            // the failed openat and mkdirat; the openat that follows then picks it up. The 0777
            // mode is narrowed by the umask.
            if (::mkdirat(dir.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
                *why = because(QStringLiteral("the folder \"%1\" cannot be made").arg(walked), errno);
                return {};
            }
            fd = ::openat(dir.get(), name.constData(), flags);
        }
        if (fd < 0) {
            // errno is saved first because the fstatat below, made only to choose the message, can
            // overwrite it.
            const int error = errno;
            struct stat st
            {
            };
            if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                *why =
                    QStringLiteral("\"%1\" is a symbolic link, and files are written only into real folders "
                                   "inside %2")
                        .arg(walked, base);
            else if (error == ENOTDIR)
                *why = QStringLiteral("\"%1\" is not a folder").arg(walked);
            else if (error == ENOENT)
                *why = QStringLiteral("the folder \"%1\" does not exist").arg(walked);
            else
                *why = because(QStringLiteral("the folder \"%1\" cannot be opened").arg(walked), error);
            return {};
        }
        // The assignment closes the parent's descriptor, so the walk holds only one folder open at
        // a time.
        dir = Fd(fd);
    }
    return dir;
}

// Reads up to size bytes; -1 with errno set on failure.
qint64 readSome(int fd, char *data, qint64 size)
{
    for (;;) {
        // A read interrupted by a signal is retried; 0 means end of file.
        const ssize_t n = ::read(fd, data, static_cast<size_t>(size));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Writes all of data; false with errno set on failure.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        // Short writes are normal; the loop advances past what was written and writes the rest.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

qint64 modifiedMs(const struct stat &st)
{
    return static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

} // namespace

bool isPartialName(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(partialPrefix) +
                                            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                                           "[0-9a-f]{12}") +
                                            QRegularExpression::escape(partialSuffix)));
    // The startsWith test is a cheap filter before the anchored pattern, which admits only
    // lowercase hex UUIDs.
    return name.startsWith(partialPrefix) && pattern.match(name).hasMatch();
}

void makeRealFolder(const QString &base, const QString &relative)
{
    QString why;
    // The descriptor is closed at once; only the folders made on the way are kept.
    if (!openRealFolder(base, relative, true, &why).valid())
        throw IoError(QStringLiteral("Cannot use the folder %1/%2: %3").arg(base, relative, why));
}

bool isRealFolder(const QString &base, const QString &relative)
{
    QString why;
    return openRealFolder(base, relative, false, &why).valid();
}

namespace {

// Opens base/relative, a real folder all the way, and finds the entry name
// in it (a link as itself). Returns why it could not, or an empty text.
QString findEntry(const QString &base, const QString &relative, const QString &name, Fd &dir, struct stat &st)
{
    // The name must be exactly one entry: a slash would reach deeper, and a NUL would cut the
    // encoded C string short.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return QStringLiteral("it is not an entry of the folder");
    QString why;
    dir = openRealFolder(base, relative, false, &why);
    if (!dir.valid())
        return why;
    // AT_SYMLINK_NOFOLLOW reports a link as itself, so callers can remove or trash the link and
    // not its target.
    if (::fstatat(dir.get(), encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return OsError::describe(errno);
    return {};
}

} // namespace

QString removeEntry(const QString &base, const QString &relative, const QString &name)
{
    Fd dir;
    struct stat st
    {
    };
    if (QString why = findEntry(base, relative, name, dir, st); !why.isEmpty())
        return why;
    // A folder goes only when empty; a link is removed, never what it points to.
    if (::unlinkat(dir.get(), encoded(name).constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
        return OsError::describe(errno == EEXIST ? ENOTEMPTY : errno);
    return {};
}

QString trashEntry(const QString &base, const QString &relative, const QString &name, QString *inTrash)
{
    Fd dir;
    struct stat st
    {
    };
    if (QString why = findEntry(base, relative, name, dir, st); !why.isEmpty())
        return why;
    QString moved;
    // The move itself goes by the joined path; findEntry's checks come first, and if they fail
    // nothing is moved.
    if (!QFile::moveToTrash(base + QLatin1Char('/') + relative + QLatin1Char('/') + name, &moved))
        return QStringLiteral("the desktop's trash did not take it");
    if (inTrash)
        *inTrash = moved;
    return {};
}

int removeStaleParts(const QString &base, const QString &relative)
{
    QString why;
    Fd dir = openRealFolder(base, relative, false, &why);
    if (!dir.valid())
        return 0;
    // The listing gets its own descriptor: closedir closes it.
    DIR *listing = ::fdopendir(::dup(dir.get()));
    if (!listing)
        return 0;
    // Names are collected first and handled only after the listing is closed, so unlinking never
    // happens while readdir is still walking the folder.
    std::vector<QString> candidates;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (isPartialName(name))
            candidates.push_back(name);
    }
    ::closedir(listing);

    int removed = 0;
    for (const QString &name : candidates) {
        std::optional<qint64> oldestRunning;
        {
            RunningCopies &copies = runningCopies();
            const std::lock_guard lock(copies.mutex);
            // A name this process is still writing is skipped outright; the map is read under its
            // mutex because copies on worker threads add and erase names.
            if (copies.started.count(name))
                continue;
            for (const auto &copy : copies.started)
                oldestRunning = std::min(oldestRunning.value_or(copy.second), copy.second);
        }
        const QByteArray entry = encoded(name);
        // O_NOFOLLOW makes a link of a partial name fail to open, so it is skipped, and O_NONBLOCK
        // keeps the open of a FIFO from hanging.
        const Fd file(::openat(dir.get(), entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st
        {
        };
        if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Only files last modified before the oldest copy running here can go. For example, with
        // the oldest start at 5000 ms, a file modified at 5200 ms is kept and one modified at 4000
        // ms may be removed.
        if (oldestRunning && modifiedMs(st) >= *oldestRunning)
            continue;
        // A copy still running, in another process too, holds its lock.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat now
        {
        };
        // Device and inode are compared again after the lock is taken, so the unlink removes only
        // the file that was checked, not another file that has since taken the name.
        if (::fstatat(dir.get(), entry.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != st.st_dev || now.st_ino != st.st_ino)
            continue;
        if (::unlinkat(dir.get(), entry.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

Result copyIntoFolder(const QString &source, const QString &base, const QString &relative,
                      const Tuning &tuning, const std::function<void(qint64, qint64)> &progress,
                      const std::atomic_bool &cancel)
{
    const QFileInfo info(source);
    // QFileInfo follows links, so a dangling link reports no existence but isSymLink true; the
    // order of the checks picks the message: missing, folder, dangling link, not regular.
    if (!info.exists() && !info.isSymLink())
        return failure(QStringLiteral("it does not exist"));
    if (info.isDir())
        return failure(QStringLiteral("it is a folder"));
    if (!info.exists())
        return failure(QStringLiteral("it is a link to nothing"));
    if (!info.isFile())
        return failure(QStringLiteral("it is not a regular file"));

    const Fd in(::open(encoded(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return failure(because(QStringLiteral("it cannot be read"), errno));
    struct stat sourceStat
    {
    };
    // The type is checked again on the opened descriptor, because the path may have changed since
    // the QFileInfo check.
    if (::fstat(in.get(), &sourceStat) != 0)
        return failure(because(QStringLiteral("it cannot be read"), errno));
    if (!S_ISREG(sourceStat.st_mode))
        return failure(QStringLiteral("it is not a regular file"));

    QString why;
    const Fd folder = openRealFolder(base, relative, true, &why);
    if (!folder.valid())
        return failure(why);
    const QStringList parts = folderParts(relative);
    // The staging folder is the first part of relative, or the base when relative is empty; it
    // already exists because the call above made the whole path.
    const Fd staging = openRealFolder(base, parts.isEmpty() ? QString() : parts.first(), false, &why);
    if (!staging.valid())
        return failure(why);

    const QString partialName = partialPrefix + newUuid() + partialSuffix;
    const QByteArray partial = encoded(partialName);
    // The name is registered before openat creates the file, so a sweep in this process can never
    // see the file unregistered.
    const RunningCopy running(partialName);
    // O_EXCL ensures this call creates a fresh file and never opens one that is already there.
    Fd out(::openat(staging.get(), partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666));
    if (!out.valid())
        return failure(because(QStringLiteral("the copy cannot be written"), errno));
    // Tells a sweep in another process that this file is in use.
    ::flock(out.get(), LOCK_EX | LOCK_NB);
    // The descriptor is closed before the unlink. The cancelled flag reads the cancel request at
    // that moment, so a write error that comes after a stop request also counts as cancelled.
    const auto abandon = [&](const QString &reason) {
        out.reset();
        ::unlinkat(staging.get(), partial.constData(), 0);
        Result result = failure(reason);
        result.cancelled = cancel.load();
        return result;
    };
    const auto writeFailed = [&](int error) {
        return abandon(because(QStringLiteral("the copy cannot be written"), error));
    };

    const qint64 total = sourceStat.st_size;
    // A chunk size below 4096, zero included, is raised to 4096.
    const qint64 chunkBytes = std::max<qint64>(tuning.chunkBytes, 4096);
    QByteArray buffer(static_cast<qsizetype>(chunkBytes), Qt::Uninitialized);
    qint64 done = 0;
    QElapsedTimer sinceReport;
    sinceReport.start();
    if (progress)
        progress(0, total);
    for (;;) {
        if (cancel.load())
            return abandon(QStringLiteral("the copy was stopped"));
        const qint64 read = readSome(in.get(), buffer.data(), chunkBytes);
        if (read < 0)
            return abandon(because(QStringLiteral("reading it stopped"), errno));
        if (read == 0)
            break;
        // The simulated failure comes before writing, so at most failAfterBytes reach the file.
        // For example, with a limit of 3 MiB and 1 MiB chunks, the fourth chunk fails with ENOSPC
        // when failErrno is 0.
        if (tuning.failAfterBytes >= 0 && done + read > tuning.failAfterBytes)
            return writeFailed(tuning.failErrno ? tuning.failErrno : ENOSPC);
        if (!writeAll(out.get(), buffer.constData(), read))
            return writeFailed(errno);
        done += read;
        // Reports are throttled to one every 40 ms or more. total comes from the stat at open, so
        // a source that grows can make done exceed it.
        if (progress && sinceReport.elapsed() >= 40) {
            progress(done, total);
            sinceReport.restart();
        }
        if (tuning.chunkDelayMs > 0)
            QThread::msleep(static_cast<unsigned long>(tuning.chunkDelayMs));
    }
    // The rename must not reach the disk before the data it names.
    if (::fsync(out.get()) != 0)
        return writeFailed(errno);
    // A close can report a write error that was deferred, so its failure fails the copy.
    if (!out.close())
        return writeFailed(errno);

    // Replaces a file of the same name in one step; a link of that name is
    // replaced itself, never written through.
    const QString targetName = info.fileName();
    // renameat replaces the target name atomically; if it fails, the temporary file is removed and
    // the old target stays.
    if (::renameat(staging.get(), partial.constData(), folder.get(), encoded(targetName).constData()) != 0) {
        const int error = errno;
        ::unlinkat(staging.get(), partial.constData(), 0);
        return failure(because(QStringLiteral("the copy cannot take its name"), error));
    }
    if (progress)
        progress(done, total);
    Result result;
    result.ok = true;
    result.target = base + QLatin1Char('/') + relative + QLatin1Char('/') + targetName;
    return result;
}

} // namespace FileCopy

FileCopyQueue::FileCopyQueue(QObject *parent) : QObject(parent) {}

// The pending jobs are cleared first, and finished is disconnected, so no handler runs
// _finishCurrent or _startNext on an object being destroyed; the cancel flag makes the worker
// abandon its copy before wait returns.
FileCopyQueue::~FileCopyQueue()
{
    _pending.clear();
    if (_thread) {
        if (_cancel)
            _cancel->store(true);
        disconnect(_thread, nullptr, this, nullptr);
        _thread->wait();
        delete _thread;
        _thread = nullptr;
    }
}

void FileCopyQueue::enqueue(const QStringList &sources, const QString &base, const QString &relative)
{
    if (sources.isEmpty())
        return;
    // Each non-empty drop takes the next batch number; that number is how a failure finds the rest
    // of its drop.
    const quint64 batch = _nextBatch++;
    for (const QString &source : sources)
        _pending.push_back(Job{batch, source, base, relative});
    // While a copy runs, _finishCurrent will reach the new jobs through _startNext.
    if (!_running)
        _startNext();
}

void FileCopyQueue::_startNext()
{
    if (_pending.empty()) {
        _running = false;
        _currentSource.clear();
        Q_EMIT idle();
        return;
    }
    const Job job = _pending.front();
    _pending.pop_front();
    _running = true;
    _currentBatch = job.batch;
    _currentSource = job.source;
    // Each job gets a fresh flag, and the shared_ptr keeps it alive for the worker even after
    // _cancel is replaced.
    _cancel = std::make_shared<std::atomic_bool>(false);
    auto result = std::make_shared<FileCopy::Result>();
    // Copying the tuning here means a setTuning call during a copy affects only later jobs.
    const FileCopy::Tuning tuning = _tuning;
    const std::shared_ptr<std::atomic_bool> cancel = _cancel;
    const QString source = job.source;
    const QString base = job.base;
    const QString relative = job.relative;
    // Reports cross to this object's thread as queued calls; calls still
    // queued when it is destroyed are dropped by Qt.
    _thread = QThread::create([this, result, tuning, cancel, source, base, relative] {
        *result = FileCopy::copyIntoFolder(
            source, base, relative, tuning,
            [this, source](qint64 done, qint64 total) {
                QMetaObject::invokeMethod(
                    this, [this, source, done, total] { Q_EMIT progress(source, done, total); },
                    Qt::QueuedConnection);
            },
            *cancel);
    });
    // With this object as context, the handler runs on this object's thread. deleteLater is used
    // because the thread object is the one emitting the signal.
    connect(_thread, &QThread::finished, this, [this, result] {
        _thread->deleteLater();
        _thread = nullptr;
        _finishCurrent(*result);
    });
    Q_EMIT started(source);
    _thread->start();
}

void FileCopyQueue::_finishCurrent(const FileCopy::Result &result)
{
    const QString source = _currentSource;
    const quint64 batch = _currentBatch;
    bool batchOver = true;
    if (result.ok) {
        Q_EMIT copied(source, result.target);
        // For example, with batch 1 holding a and b: after a succeeds, b is next, so the batch is
        // not over; after b, nothing is pending and batchFinished is emitted.
        batchOver = _pending.empty() || _pending.front().batch != batch;
    } else {
        // The rest of this drop is not copied.
        while (!_pending.empty() && _pending.front().batch == batch)
            _pending.pop_front();
        Q_EMIT failed(source, result.error);
    }
    if (batchOver)
        Q_EMIT batchFinished();
    // Chains to the next job, or emits idle when nothing is left.
    _startNext();
}
