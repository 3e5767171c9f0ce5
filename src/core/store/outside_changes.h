#pragma once

#include "store/index.h"
#include "util/file_stamp.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <vector>

class IndexRecord;

// Finding the record files that other programs (a sync tool, the
// command-line tool, the user) added, replaced or removed, by comparing the
// type folders and their files with the versions the index holds. Nothing
// here touches the index: callers pass in what it holds and apply what comes
// back, so the listing and the reading can run on any thread.
namespace OutsideChanges {

// A conflict file that a sync tool leaves beside a record file, holding the
// other computer's version: "<id>.sync-conflict-20261217-101500-ABCDEFG.dat".
bool isConflictFileName(QStringView name);
// A name a record file may have: "<name>.dat", not hidden (sync tools write
// ".name.tmp"-like temporary names) and not a conflict file.
bool isRecordFileName(QStringView name);

struct FolderScan
{
    QString type;
    // The folder as it was before its listing: a later change makes it
    // differ again.
    FileStamp folder;
    // Record files that are new or differ from their stored version: path
    // below the record directory, and the file's stamp.
    std::vector<std::pair<QString, FileStamp>> changed;
    // Stored files that are gone.
    QStringList removed;
    // Conflict files found in the folder.
    QStringList conflicts;
};

// Lists the type folder of recordDir and compares each record file with
// stored (Index::storedFilesIn). A missing folder has no files.
FolderScan scanFolder(const QString &recordDir, const QString &type,
                      const std::unordered_map<QString, Index::StoredFile> &stored);

// How a type folder compares with what the index last saw of it.
enum class FolderLook {
    // As the index last saw it: no file was added, removed or renamed into
    // it since.
    Unchanged,
    Changed,
    // Never seen whole: an index made before it kept the files' versions.
    NeverSeen,
};
FolderLook lookAtFolder(Index &index, const QString &recordDir, const QString &type);

// For a folder the index never saw whole: takes the files scan found as the
// ones the index holds, without reading them, and remembers the folder.
void adopt(Index &index, const FolderScan &scan);
// Remembers the folder as scan saw it, once every change it found is in the
// index: its conflict files, and its state before the listing.
void noteScanned(Index &index, const FolderScan &scan);

// One record file as it is now.
struct FileChange
{
    QString relativePath;
    FileStamp stamp; // does not exist when the file was removed
    // The index row read from the file (with its full text); null when the
    // file was removed or could not be read.
    std::shared_ptr<IndexRecord> row;
    // Why the file could not be read.
    QString error;

    bool removed() const { return !stamp.exists(); }
};

// What taking in other programs' changes to the record files did.
struct TakenIn
{
    // Records whose rows were written anew, and records whose file went.
    QStringList changedIds;
    QStringList removedIds;
    // Files that could not be read; their rows stay as they were.
    int unreadable = 0;
    // Records whose changed file the index already held: written by a
    // program that shares the index (the command-line tool), or by this
    // one.
    QStringList indexedIds;

    bool empty() const { return changedIds.isEmpty() && removedIds.isEmpty(); }
    void add(const TakenIn &other)
    {
        changedIds += other.changedIds;
        removedIds += other.removedIds;
        unreadable += other.unreadable;
        indexedIds += other.indexedIds;
    }
};

// Writes changes into index, in the caller's batch or one of its own: a
// file whose version the index already holds is passed over; others have
// their rows and versions written or, for a removed file, deleted. The
// names of a record's attached files come from the set's "attachments"
// folder (setPath). With recheck, a file that changed again since it was
// read is passed over too: its newer version comes with its own change.
// Any thread may call it with its own connection.
TakenIn apply(Index &index, const QString &recordDir, const QString &setPath,
              const std::vector<FileChange> &changes, bool recheck);

// Reads the record file at relativePath below recordDir. The stamp is taken
// before the reading, so that a file replaced meanwhile differs from it
// again.
FileChange readFile(const QString &recordDir, const QString &relativePath);

} // namespace OutsideChanges
