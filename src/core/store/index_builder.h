#pragma once

#include "store/index.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IndexRecord;

// What a rebuild did: the files it found, the records it indexed and the
// files it skipped, each with the reason.
struct IndexBuildReport
{
    struct Skipped
    {
        QString path; // relative to the record directory
        QString reason;
    };
    int filesFound = 0;
    int indexed = 0;
    std::vector<Skipped> skipped;
    // Set when the rebuild did not put a new index in force, and why: the walk
    // could not go on (the index failed), it was stopped, or most files could
    // not be read. The old index then stays as it was.
    QString failure;
    // Whether the new index replaced the old one.
    bool replaced = false;
    bool finished() const { return failure.isEmpty(); }
};

// Fills an index from the record files below a record directory.
class IndexBuilder
{
public:
    using Progress = std::function<void(int done, int total)>;

    struct RecordFile
    {
        QString fullPath;
        QString relativePath; // below the record directory, with "/" separators
    };
    // Every *.dat file below recordDir (links followed), in path order: the
    // files a rebuild indexes and a check reads.
    // Folders that cannot be listed are skipped; when unreadable is given,
    // they are added to it. Conflict files that a sync tool left beside
    // record files are never among them: they are added to conflicts (paths
    // below recordDir) when it is given.
    static std::vector<RecordFile> listRecordFiles(const QString &recordDir,
                                                   QStringList *unreadable = nullptr,
                                                   QStringList *conflicts = nullptr);

    // The index row of one record file, with its path; throws when the file
    // cannot be read or holds no valid record.
    static std::shared_ptr<IndexRecord> readIndexRow(const RecordFile &file);

    // Walks recordDir and inserts one row per readable record file, in
    // batches. A file that cannot be read or parsed is skipped and reported;
    // the walk goes on. Throws only when the index itself fails. The files
    // are read by `readers` threads (0: as many as the cores allow) and
    // inserted in the order of their paths, so a record id found in two files
    // is indexed with the later one, however the threads run.
    static IndexBuildReport buildIndex(const QString &recordDir, Index &index, const Progress &progress = {},
                                       const std::atomic<bool> *cancel = nullptr, int readers = 0);
    // Records buildIndex inserts per transaction. A rebuild's new index has
    // no journal, so a batch only bounds how much a failed insert undoes, and
    // each commit writes the pages of the randomly filled trees again: one
    // commit for 100,000 records took a quarter off the writer's time.
    static constexpr int batchSize = 100000;
    // How rebuild() opens the new database it fills.
    static IndexTuning newIndexTuning();

    // The whole rebuild of the index database at dbPath: fills a temporary
    // database beside it, and only when the walk has finished and read most
    // files, makes its contents the index's in one transaction, so that every
    // connection open on the index sees the new contents. Until then, and
    // whenever the rebuild fails or is stopped, the old index stays in force.
    // Failures are reported, not thrown.
    static IndexBuildReport rebuild(const QString &recordDir, const QString &dbPath,
                                    const Progress &progress = {}, const std::atomic<bool> *cancel = nullptr);
    // Where rebuild() builds the new index for dbPath.
    static QString rebuildPath(const QString &dbPath);

private:
    static void _putInForce(const QString &newPath, const QString &dbPath);
};

// IndexBuilder::rebuild running on a worker thread with its own connections.
// Signals are delivered on the thread that created the job.
class IndexBuildJob : public QObject
{
    Q_OBJECT
public:
    IndexBuildJob(const QString &recordDir, const QString &indexDbPath, QObject *parent = nullptr);
    ~IndexBuildJob() override;

    void start();
    // Blocks until the worker has ended (tests, shutdown).
    void wait();
    bool isRunning() const;
    const IndexBuildReport &report() const { return _report; }

Q_SIGNALS:
    void progress(int done, int total);
    void finished(const IndexBuildReport &report);

private:
    QString _recordDir;
    QString _indexDbPath;
    IndexBuildReport _report;
    std::atomic<bool> _cancel{false};
    struct Worker;
    std::unique_ptr<Worker> _worker;
};
