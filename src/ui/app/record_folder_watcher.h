#pragma once

#include "store/outside_changes.h"
#include "store/store.h"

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
// place counts, never a name that is not "<name>.dat". The files are listed
// and read on a worker thread, with a connection of its own; the rows are
// written on this thread a slice at a time, so a burst of thousands of files
// never holds the window for long.
class RecordFolderWatcher : public QObject
{
    Q_OBJECT
public:
    // Rows written per turn of the event loop.
    static constexpr int sliceSize = 250;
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
        std::vector<OutsideChanges::FolderScan> scans;
        std::vector<OutsideChanges::FolderScan> adopted;
        std::vector<OutsideChanges::FileChange> changes;
    };

    void _readEvents();
    void _watchFolder(const QString &type);
    void _schedule();
    void _run();
    void _workDone(Work work);
    void _applySlice();
    static Work _collect(const QString &recordDir, const QString &dbPath, const QStringList &scanTypes,
                         bool forceScan, const QStringList &names);

    std::weak_ptr<Store> _store;
    QString _recordDir;
    QString _dbPath;
    int _fd = -1;
    QSocketNotifier *_notifier = nullptr;
    QTimer *_settle = nullptr;
    // Watch descriptor to type folder ("" for the record folder itself).
    QHash<int, QString> _watches;
    QSet<QString> _pendingNames;
    QSet<QString> _pendingScans;
    bool _forceScan = false;
    bool _working = false;
    // The work being written, a slice at a time.
    Work _work;
    size_t _applied = 0;
    Store::TakenIn _taken;
};
