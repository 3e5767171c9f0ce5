#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Index;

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
    // Set when the walk itself could not go on (the index failed).
    QString failure;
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
    static std::vector<RecordFile> listRecordFiles(const QString &recordDir);

    // Walks recordDir and inserts one row per readable record file, in
    // batches. A file that cannot be read or parsed is skipped and reported;
    // the walk goes on. Throws only when the index itself fails.
    static IndexBuildReport buildIndex(const QString &recordDir, Index &index, const Progress &progress = {},
                                       const std::atomic<bool> *cancel = nullptr);
};

// A rebuild running on a worker thread with its own connection. Signals are
// delivered on the thread that created the job.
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
