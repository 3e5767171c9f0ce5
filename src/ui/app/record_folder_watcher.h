#pragma once

#include "store/outside_changes.h"
#include "store/store.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

// Watches the type folders of the open record set for files that other
// programs (a sync tool, the command-line tool, the user) add, replace or
// remove, and takes them into the store: their index rows, and the live
// records that show them.
//
// The names come from inotify. Sync tools write a temporary name and rename
// it into place, so only a record file closed after writing or renamed into
// place counts, never a name that is not "<name>.dat". The files are listed,
// read and written into the index on a worker thread, with a connection of
// its own, a batch at a time: a burst of thousands of files never holds the
// window. This thread then has the live records of changed files take
// their new versions and tells the screens.
class RecordFolderWatcher : public QObject
{
    Q_OBJECT
public:
    // Rows the worker writes per transaction: a save of the window's waits
    // at most for one of them.
    static constexpr int batchSize = 1000;
    // How long names gather after the last event before they are read.
    static constexpr int settleMs = 100;

    explicit RecordFolderWatcher(std::shared_ptr<Store> store, QObject *parent = nullptr);
    ~RecordFolderWatcher() override;

    // Starts watching, and catches up with changes made while nobody
    // watched: the folders that differ from what the index last saw are
    // listed on the worker.
    void start();
    // Whether files wait to be read or taken in.
    bool busy() const;

Q_SIGNALS:
    // Records taken in: rows written anew or deleted.
    void takenIn(const Store::TakenIn &taken);
    // How far a burst of files is taken in; done == total at its end.
    void progress(int done, int total);
    // The conflict files that a sync tool left in the record folders.
    void conflictFilesChanged(int count);

private:
    struct Work
    {
        Store::TakenIn taken;
        bool listed = false;
        QString failure;
    };

    void _readEvents();
    void _watchFolder(const QString &type);
    void _schedule();
    void _run();
    void _workDone(const Work &work);
    Work _collect(const QStringList &scanTypes, bool forceScan, const QStringList &names);

    std::weak_ptr<Store> _store;
    QString _recordDir;
    QString _dbPath;
    QString _setPath;
    int _fd = -1;
    QSocketNotifier *_notifier = nullptr;
    QTimer *_settle = nullptr;
    // Watch descriptor to type folder ("" for the record folder itself).
    QHash<int, QString> _watches;
    QSet<QString> _pendingNames;
    QSet<QString> _pendingScans;
    bool _forceScan = false;
    bool _working = false;
    // The worker's run, which reads this object's paths: waited for before
    // the object goes.
    QFuture<Work> _future;
};
