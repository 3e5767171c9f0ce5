#include "export_job.h"

#include "store/index.h"

#include <QThread>

#include <limits>

ExportJob::ExportJob(const QString &setPath, const QString &recordDir, const QString &indexDbPath,
                     const ExportOptions &options, const QString &out, QObject *parent)
    : QObject(parent), _setPath(setPath), _recordDir(recordDir), _indexDbPath(indexDbPath), _options(options),
      _out(out)
{
}

ExportJob::~ExportJob()
{
    if (_thread) {
        _cancel = true;
        _thread->wait();
    }
}

void ExportJob::start()
{
    if (_thread)
        return;
    _thread = QThread::create([this] { _work(); });
    _thread->setParent(this);
    // Queued to this object's thread: the report is complete when it is read.
    connect(_thread, &QThread::finished, this, &ExportJob::finished, Qt::QueuedConnection);
    _thread->start();
}

void ExportJob::wait()
{
    if (_thread)
        _thread->wait();
}

bool ExportJob::isRunning() const
{
    return _thread && _thread->isRunning();
}

void ExportJob::_work()
{
    try {
        // A reading connection of its own: the window's stays on its thread.
        IndexTuning tuning;
        tuning.mmapBytes = 0;
        tuning.cacheSizeKiB = 8192;
        Index index;
        index.init(_indexDbPath, tuning);
        Exporter exporter(index, _setPath, _recordDir);
        _report = exporter.run(_options, _out, [this](qint64 done, qint64 total) {
            // Counts beyond an int are shown scaled; the bar only needs the ratio.
            while (total > std::numeric_limits<int>::max()) {
                total /= 2;
                done /= 2;
            }
            Q_EMIT progress(static_cast<int>(done), static_cast<int>(total));
            return !_cancel.load();
        });
    } catch (const std::exception &e) {
        _report.failure = QString::fromUtf8(e.what());
    }
}
