#include "util/file_copy_queue.h"

#include "util/uuid.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace FileCopy {

namespace {

Result failure(const QString &reason)
{
    Result result;
    result.error = reason;
    return result;
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

Result copyIntoFolder(const QString &source, const QString &folder, const Tuning &tuning,
                      const std::function<void(qint64, qint64)> &progress, const std::atomic_bool &cancel)
{
    const QFileInfo info(source);
    if (!info.exists() && !info.isSymLink())
        return failure(QStringLiteral("it does not exist"));
    if (info.isDir())
        return failure(QStringLiteral("it is a folder"));
    if (!info.exists())
        return failure(QStringLiteral("it is a link to nothing"));
    if (!info.isFile())
        return failure(QStringLiteral("it is not a regular file"));

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("it cannot be read (%1)").arg(in.errorString()));

    const QString target = folder + QLatin1Char('/') + info.fileName();
    const QString partial = folder + QLatin1Char('/') + partialPrefix + newUuid() + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failure(QStringLiteral("the copy cannot be written (%1)").arg(out.errorString()));
    const auto abandon = [&](const QString &reason) {
        out.close();
        out.remove();
        Result result = failure(reason);
        result.cancelled = cancel.load();
        return result;
    };

    const qint64 total = in.size();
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
        const qint64 read = in.read(buffer.data(), chunkBytes);
        if (read < 0)
            return abandon(QStringLiteral("reading stopped (%1)").arg(in.errorString()));
        if (read == 0)
            break;
        if (tuning.failAfterBytes >= 0 && done + read > tuning.failAfterBytes)
            return abandon(QStringLiteral("writing the copy failed (No space left on device)"));
        if (out.write(buffer.constData(), read) != read)
            return abandon(QStringLiteral("writing the copy failed (%1)").arg(out.errorString()));
        done += read;
        if (progress && sinceReport.elapsed() >= 40) {
            progress(done, total);
            sinceReport.restart();
        }
        if (tuning.chunkDelayMs > 0)
            QThread::msleep(static_cast<unsigned long>(tuning.chunkDelayMs));
    }
    if (!out.flush())
        return abandon(QStringLiteral("writing the copy failed (%1)").arg(out.errorString()));
#ifdef Q_OS_UNIX
    // The rename must not reach the disk before the data it names.
    if (::fsync(out.handle()) != 0)
        return abandon(
            QStringLiteral("writing the copy failed (%1)").arg(QString::fromLocal8Bit(strerror(errno))));
#endif
    out.close();
    if (out.error() != QFileDevice::NoError)
        return abandon(QStringLiteral("writing the copy failed (%1)").arg(out.errorString()));

    // Replaces a file of the same name in one step.
    std::error_code ec;
    std::filesystem::rename(fsPath(partial), fsPath(target), ec);
    if (ec) {
        QFile::remove(partial);
        return failure(
            QStringLiteral("the copy cannot take its name (%1)").arg(QString::fromStdString(ec.message())));
    }
    if (progress)
        progress(done, total);
    Result result;
    result.ok = true;
    result.target = target;
    return result;
}

} // namespace FileCopy

FileCopyQueue::FileCopyQueue(QObject *parent) : QObject(parent) {}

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

void FileCopyQueue::enqueue(const QStringList &sources, const QString &folder)
{
    if (sources.isEmpty())
        return;
    const quint64 batch = _nextBatch++;
    for (const QString &source : sources)
        _pending.push_back(Job{batch, source, folder});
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
    _cancel = std::make_shared<std::atomic_bool>(false);
    auto result = std::make_shared<FileCopy::Result>();
    const FileCopy::Tuning tuning = _tuning;
    const std::shared_ptr<std::atomic_bool> cancel = _cancel;
    const QString source = job.source;
    const QString folder = job.folder;
    // Reports cross to this object's thread as queued calls; calls still
    // queued when it is destroyed are dropped by Qt.
    _thread = QThread::create([this, result, tuning, cancel, source, folder] {
        *result = FileCopy::copyIntoFolder(
            source, folder, tuning,
            [this, source](qint64 done, qint64 total) {
                QMetaObject::invokeMethod(
                    this, [this, source, done, total] { Q_EMIT progress(source, done, total); },
                    Qt::QueuedConnection);
            },
            *cancel);
    });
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
        batchOver = _pending.empty() || _pending.front().batch != batch;
    } else {
        // The rest of this drop is not copied.
        while (!_pending.empty() && _pending.front().batch == batch)
            _pending.pop_front();
        Q_EMIT failed(source, result.error);
    }
    if (batchOver)
        Q_EMIT batchFinished();
    _startNext();
}
