#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class IndexBuildJob;
struct IndexBuildReport;
class QWidget;

// The one rebuild of the open store's index that the window runs at a time,
// whoever started it: the settings dialog's "Build Index", or the window for
// an index that opening found new or damaged. A second rebuild must not start
// while one runs: it would delete the database the first is still writing.
// The rebuild belongs to the application: closing the window or dialog that
// started it neither stops it nor loses its report, and quitting waits for
// its worker.
class IndexRebuild : public QObject
{
    Q_OBJECT
public:
    // Where the end of a rebuild is reported, asked when it ends; null for
    // nowhere.
    using ReportHost = std::function<QWidget *()>;

    static IndexRebuild &instance();

    // The running rebuild, or null.
    static IndexBuildJob *running();
    // Starts a rebuild of the application state's store unless one runs, and
    // returns the running one. When the new index is in force the store
    // listeners are told; the end is reported in a message bar over the
    // widget reportHost names then.
    static IndexBuildJob *start(ReportHost reportHost);

    // "Index built: N records indexed, M files skipped", or why it failed.
    static QString finishedMessage(const IndexBuildReport &report);

Q_SIGNALS:
    // A rebuild started; followers connect to its progress and end.
    void started(IndexBuildJob *job);

private:
    IndexRebuild() = default;
    QPointer<IndexBuildJob> _job;
};
