#pragma once

#include "exchange/exporter.h"

#include <QObject>
#include <QString>

#include <atomic>

class QThread;

// Runs an export on a worker thread with an index connection of its own, so
// that the window stays responsive; reports progress and its end through
// queued signals, and can be cancelled.
class ExportJob : public QObject
{
    Q_OBJECT
public:
    ExportJob(const QString &setPath, const QString &recordDir, const QString &indexDbPath,
              const ExportOptions &options, const QString &out, QObject *parent = nullptr);
    ~ExportJob() override;

    void start();
    // Asks the worker to stop after the record it is writing.
    void cancel() { _cancel = true; }
    // Blocks until the worker has ended (tests, shutdown).
    void wait();
    bool isRunning() const;
    const ExportReport &report() const { return _report; }

Q_SIGNALS:
    void progress(int done, int total);
    void finished();

private:
    void _work();

    QString _setPath;
    QString _recordDir;
    QString _indexDbPath;
    ExportOptions _options;
    QString _out;
    ExportReport _report;
    std::atomic<bool> _cancel{false};
    QThread *_thread = nullptr;
};
