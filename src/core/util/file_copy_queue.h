#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class QThread;

// How one file is copied into a folder of a record set. The copy is written
// under a hidden temporary name and renamed over the target only once it is
// whole, so a file of the same name is replaced only by a complete copy and a
// failed copy leaves neither a half file nor a changed target.
//
// Folders are given as a base (the record set's folder, which may itself be
// reached through a link) and a path relative to it ("attachments/note/<id>").
// Every folder of that relative path must be a real folder: a symbolic link
// there would send the files somewhere outside the set, so it is refused, and
// missing folders are made as real ones.
namespace FileCopy {

// Temporary copies are named partialPrefix + a UUID + partialSuffix.
inline const QString partialPrefix = QStringLiteral(".tessary-copy-");
inline const QString partialSuffix = QStringLiteral(".part");

// Whether name is exactly one of our temporary copies; a person's own file
// that merely starts the same way is not.
bool isPartialName(const QString &name);

struct Tuning
{
    qint64 chunkBytes = 1 << 20;
    // Tests: a pause after each chunk, to make a copy last.
    int chunkDelayMs = 0;
    // Tests: writing fails with failErrno once this many bytes are written,
    // as it would on a full disk.
    qint64 failAfterBytes = -1;
    int failErrno = 0;
};

struct Result
{
    bool ok = false;
    bool cancelled = false;
    // Why the copy failed, in words for the user ("it is a folder").
    QString error;
    QString target;
};

// Makes base/relative with the folders it lacks. Throws IoError, creating
// nothing below it, when a folder on the way is a symbolic link or not a
// folder at all, or when one cannot be made.
void makeRealFolder(const QString &base, const QString &relative);

// Whether base/relative exists and every folder of relative is a real one.
bool isRealFolder(const QString &base, const QString &relative);

// Deletes the entry name of base/relative (a folder only when empty), never
// through a symbolic link on the way. Returns why it could not, in words for
// the user ("the folder is not empty"), or an empty text when it is gone.
QString removeEntry(const QString &base, const QString &relative, const QString &name);

// Moves the entry name of base/relative, a folder with all it holds too, to
// the desktop's trash, where the user can restore it; checks as removeEntry
// does that no folder on the way is a symbolic link, and moves a link itself,
// never what it points to. Returns why it could not (then the entry stays as
// it was), or an empty text; inTrash, when given, receives where it went.
QString trashEntry(const QString &base, const QString &relative, const QString &name,
                   QString *inTrash = nullptr);

// Deletes the temporary copies that a copy stopped midway (a crash, a kill)
// left in base/relative: those no running copy writes and older than every
// copy running in this process. Makes nothing, and does nothing when the
// folder is missing or not a real folder. Returns how many it deleted.
int removeStaleParts(const QString &base, const QString &relative);

// Copies the regular file at source into base/relative under its own base
// name. The temporary copy is written in the first folder of relative
// ("attachments"), where removeStaleParts of an opening record set finds it
// after a kill. progress is called with the bytes copied so far and the
// total; cancel is polled between chunks. Runs on any thread; touches
// nothing but the files.
Result copyIntoFolder(const QString &source, const QString &base, const QString &relative,
                      const Tuning &tuning, const std::function<void(qint64, qint64)> &progress,
                      const std::atomic_bool &cancel);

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

    // Queues the files of one drop for copying into base/relative.
    void enqueue(const QStringList &sources, const QString &base, const QString &relative);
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
        QString base;
        QString relative;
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
