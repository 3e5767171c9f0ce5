/*
 * Runs one file import in stages that hand off to each other. start creates the job, parents it to
 * the application and calls _read, which parses the file on a worker thread. _onRead takes the
 * items back on the job's thread and either ends at once with a single error or begins _step.
 * _step writes sliceSize items per turn through the importer and reschedules itself until every
 * item is written. _finish logs the report, notifies the application state only if its store is
 * the one written, emits finished and schedules its own deletion.
 */
#include "app/import_job.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "store/store.h"
#include "util/guard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace {

const QString &loggerName()
{
    static const QString name = QStringLiteral("Main");
    return name;
}

// Carries the worker's outcome back to the job's thread: the parsed items, or the exception text
// when reading threw.
struct ReadResult
{
    std::vector<exchange::ReadItem> items;
    QString failure;
};

} // namespace

ImportJob::ImportJob(const QString &path, std::shared_ptr<Store> store)
    : _path(path), _store(std::move(store)), _importer(std::make_unique<exchange::Importer>(_store))
{
}

ImportJob *ImportJob::start(const QString &path, std::shared_ptr<Store> store)
{
    auto *job = new ImportJob(path, std::move(store));
    // The import belongs to the application: closing the dialog that
    // started it does not stop it.
    job->setParent(QCoreApplication::instance());
    // Runs after setParent, so the watcher created in _read is a child of a job the application
    // already owns.
    job->_read();
    return job;
}

QString ImportJob::finishedMessage(const QString &fileName, const exchange::ImportReport &report)
{
    QString text = tr("Imported %1: %2 records created, %3 updated")
                       .arg(fileName)
                       .arg(report.created)
                       .arg(report.updated);
    if (report.failed())
        text += tr("; %n items failed", nullptr, static_cast<int>(report.errors.size()));
    return text;
}

void ImportJob::_read()
{
    // Reading and parsing touch only the file: safe off the UI thread.
    auto *watcher = new QFutureWatcher<ReadResult>(this);
    // With this as the receiver, the lambda runs on the job's thread, not the worker's.
    connect(watcher, &QFutureWatcher<ReadResult>::finished, this, [this, watcher] {
        ReadResult result = watcher->result();
        // deleteLater rather than delete: the watcher is still emitting the signal that called
        // this lambda.
        watcher->deleteLater();
        _onRead(std::move(result.items), result.failure);
    });
    // Captures a copy of the path, so the worker reads no member of the job.
    watcher->setFuture(QtConcurrent::run([path = _path] {
        ReadResult result;
        try {
            result.items = exchange::readImportFile(path);
        } catch (const std::exception &e) {
            result.failure = QString::fromUtf8(e.what());
        }
        return result;
    }));
    // A total of 0 marks the reading stage, before the item count is known.
    Q_EMIT progress(0, 0);
}

void ImportJob::_onRead(std::vector<exchange::ReadItem> items, const QString &failure)
{
    if (!failure.isEmpty()) {
        exchange::ImportReport report;
        report.errors.append(failure);
        getLogger(loggerName()).error(failure);
        Q_EMIT finished(report);
        deleteLater();
        return;
    }
    _items = std::move(items);
    Q_EMIT progress(0, static_cast<int>(_items.size()));
    _step();
}

void ImportJob::_step()
{
    // With 60 items, the slices are 0..25 and 25..50, then 50..60; progress reports 25/60, 50/60
    // and 60/60, then _finish runs. With no items, progress(0, 0) is emitted and _finish runs
    // directly.
    const std::size_t end = std::min(_items.size(), _next + sliceSize);
    for (; _next < end; ++_next)
        _importer->importItem(_items[_next]);
    Q_EMIT progress(static_cast<int>(_next), static_cast<int>(_items.size()));
    if (_next < _items.size()) {
        // A zero-delay timer lets the event loop handle input and repaint between slices; with
        // this as context, the call is dropped if the job is destroyed first.
        QTimer::singleShot(0, this, guard(loggerName(), [this] { _step(); }));
        return;
    }
    _finish();
}

void ImportJob::_finish()
{
    const exchange::ImportReport &report = _importer->report();
    const QString fileName = QFileInfo(_path).fileName();
    // The error banner shows each item that failed, with its line.
    for (const QString &error : report.errors)
        getLogger(loggerName()).error(fileName + QStringLiteral(": ") + error);
    getLogger(loggerName()).info(finishedMessage(fileName, report));
    // The lists of the window show the new records.
    if (AppState::instance().storePtr() == _store)
        AppState::instance().storeContentsReplaced();
    Q_EMIT finished(report);
    // report refers into the importer the job owns; deleteLater keeps it alive while directly
    // connected receivers handle finished.
    deleteLater();
}
