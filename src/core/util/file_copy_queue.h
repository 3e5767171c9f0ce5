#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class QThread;

// How one file is copied into a folder. The copy is written under a hidden
// temporary name in the folder and renamed over the target only once it is
// whole, so a file of the same name is replaced only by a complete copy and a
// failed copy leaves neither a half file nor a changed target.
namespace FileCopy {

// Temporary copies in a folder start with this; listings leave them out.
inline const QString partialPrefix = QStringLiteral(".tessary-copy-");

struct Tuning
{
    qint64 chunkBytes = 1 << 20;
    // Tests: a pause after each chunk, to make a copy last.
    int chunkDelayMs = 0;
    // Tests: writing fails, as on a full disk, once this many bytes are written.
    qint64 failAfterBytes = -1;
};

struct Result
{
    bool ok = false;
    bool cancelled = false;
    // Why the copy failed, in words for the user ("it is a folder").
    QString error;
    QString target;
};

// Copies the regular file at source into folder under its own base name.
// progress is called with the bytes copied so far and the total; cancel is
// polled between chunks. Runs on any thread; touches nothing but the files.
Result copyIntoFolder(const QString &source, const QString &folder, const Tuning &tuning,
                      const std::function<void(qint64, qint64)> &progress, const std::atomic_bool &cancel);

} // namespace FileCopy

// Copies dropped files into a folder on a worker thread, strictly one after
// another, and reports on the thread that made it. Each drop is a batch: a
// failure ends its batch at the failing item, the files before it stay, the
// rest are not copied; later batches go ahead.
class FileCopyQueue : public QObject
{
    Q_OBJECT
public:
    explicit FileCopyQueue(QObject *parent = nullptr);
    // Stops the copy under way (its temporary file is removed) and waits for
    // the worker; queued copies are dropped.
    ~FileCopyQueue() override;

    // Queues the files of one drop for copying into folder.
    void enqueue(const QStringList &sources, const QString &folder);
    bool isBusy() const { return _running || !_pending.empty(); }
    // The file being copied now; empty when idle.
    const QString &currentSource() const { return _currentSource; }

    void setTuning(const FileCopy::Tuning &tuning) { _tuning = tuning; }

Q_SIGNALS:
    // A copy started (on the worker).
    void started(const QString &source);
    // Bytes copied so far of the current file; sent at most every few milliseconds.
    void progress(const QString &source, qint64 done, qint64 total);
    void copied(const QString &source, const QString &target);
    // The copy failed; the rest of its drop was dropped.
    void failed(const QString &source, const QString &reason);
    // One drop is over, whether all its files were copied or not.
    void batchFinished();
    // Nothing is left to copy.
    void idle();

private:
    struct Job
    {
        quint64 batch;
        QString source;
        QString folder;
    };
    void _startNext();
    void _finishCurrent(const FileCopy::Result &result);

    std::deque<Job> _pending;
    quint64 _nextBatch = 1;
    quint64 _currentBatch = 0;
    bool _running = false;
    QString _currentSource;
    QThread *_thread = nullptr;
    std::shared_ptr<std::atomic_bool> _cancel;
    FileCopy::Tuning _tuning;
};
