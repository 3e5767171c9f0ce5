/*
 * Keeps the index in step with record files that changed on disk outside the program. scanFolder
 * lists one type's folder and sorts its files against the stamps the index holds into changed,
 * removed and conflict files. readFile turns one changed path into an index row or an error
 * message. apply then writes those rows and deletions in one batch, while adopt only stores the
 * stamps without reading anything. lookAtFolder compares the folder's own stamp with the stored
 * one, and noteScanned stores that stamp with the conflict list after a scan.
 */
#include "store/outside_changes.h"

#include "app/app_logger.h"
#include "records/index_record.h"
#include "store/full_text.h"
#include "store/index_builder.h"
#include "store/store.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace OutsideChanges {

namespace {
const QLatin1String datSuffix(".dat");
const QLatin1String conflictMark(".sync-conflict-");
} // namespace

bool isConflictFileName(QStringView name)
{
    // A conflict file still ends in ".dat", e.g. "a.sync-conflict-x.dat", which is why
    // isRecordFileName must exclude the mark too.
    return name.endsWith(datSuffix) && name.contains(conflictMark);
}

bool isRecordFileName(QStringView name)
{
    // The size check rejects a bare ".dat"; hidden and "~" names are never record files.
    return name.size() > datSuffix.size() && name.endsWith(datSuffix) && !name.startsWith(QLatin1Char('.')) &&
           !name.startsWith(QLatin1Char('~')) && !name.contains(conflictMark);
}

FolderScan scanFolder(const QString &recordDir, const QString &type,
                      const std::unordered_map<QString, Index::StoredFile> &stored)
{
    FolderScan scan;
    scan.type = type;
    const QString folderPath = recordDir + QLatin1Char('/') + type;
    scan.folder = FileStamp::ofFolder(folderPath);
    const QString prefix = type + QLatin1Char('/');
    std::unordered_map<QString, bool> seen;
    seen.reserve(stored.size());
    // If the folder cannot be opened, nothing is marked seen, so every stored path is reported
    // removed.
    if (DIR *dir = ::opendir(QFile::encodeName(folderPath).constData())) {
        const int fd = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            // Links and unknown types are kept here because their real type is only known after
            // fstatat.
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
                continue;
            if (isConflictFileName(name)) {
                scan.conflicts.append(prefix + name);
                continue;
            }
            if (!isRecordFileName(name))
                continue;
            struct stat st
            {
            };
            // Flag 0 makes fstatat follow links, so a link to a regular file counts and a broken
            // link or a folder is skipped.
            if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            const FileStamp stamp = FileStamp::of(st);
            QString path = prefix + name;
            const auto it = stored.find(path);
            if (it != stored.end())
                seen.emplace(path, true);
            // New files and files whose stamp differs are reported; known files with equal stamps
            // are only marked seen.
            if (it == stored.end() || !(it->second.stamp == stamp))
                scan.changed.emplace_back(std::move(path), stamp);
        }
        ::closedir(dir);
    }
    for (const auto &[path, file] : stored) {
        if (!seen.count(path))
            scan.removed.append(path);
    }
    scan.conflicts.sort();
    return scan;
}

FileChange readFile(const QString &recordDir, const QString &relativePath)
{
    FileChange change;
    change.relativePath = relativePath;
    const QString fullPath = recordDir + QLatin1Char('/') + relativePath;
    change.stamp = FileStamp::of(fullPath);
    // A missing file gives neither row nor error, only the path and its stamp.
    if (!change.stamp.exists())
        return change;
    try {
        change.row = IndexBuilder::readIndexRow({fullPath, relativePath});
    } catch (const std::exception &e) {
        // The file is not rethrown: the message is kept and row stays empty, so apply counts it as
        // unreadable.
        change.error = QString::fromUtf8(e.what());
    }
    return change;
}

} // namespace OutsideChanges

namespace OutsideChanges {

FolderLook lookAtFolder(Index &index, const QString &recordDir, const QString &type)
{
    const std::optional<FileStamp> stored = index.storedFolder(type);
    // A folder with no stored stamp has never been scanned.
    if (!stored)
        return FolderLook::NeverSeen;
    return *stored == FileStamp::ofFolder(recordDir + QLatin1Char('/') + type) ? FolderLook::Unchanged
                                                                               : FolderLook::Changed;
}

void adopt(Index &index, const FolderScan &scan)
{
    Index::Batch batch(index, Index::BatchUndo::Whole);
    for (const auto &[relative, stamp] : scan.changed) {
        // E.g. "note/abc.dat" with type "note": mid(5) gives "abc.dat", chop(4) gives the id
        // "abc".
        QString id = relative.mid(scan.type.size() + 1);
        id.chop(datSuffix.size());
        index.setStoredFile(relative, id, stamp);
    }
    noteScanned(index, scan);
    batch.commit();
}

void noteScanned(Index &index, const FolderScan &scan)
{
    index.setConflictFiles(scan.type, scan.conflicts);
    index.setStoredFolder(scan.type, scan.folder);
}

TakenIn apply(Index &index, const QString &recordDir, const QString &setPath,
              const std::vector<FileChange> &changes, bool recheck)
{
    TakenIn taken;
    // Any failure drops the whole batch, versions of the files included, so
    // the next look takes all of them in again.
    std::optional<Index::Batch> batch;
    // When the caller already holds a batch, the changes join it and committing is left to the
    // caller.
    if (!index.inBatch())
        batch.emplace(index, Index::BatchUndo::Whole);
    for (const FileChange &change : changes) {
        // With recheck, a file whose stamp moved since it was read is skipped; the next scan
        // reports it again.
        if (recheck && !(FileStamp::of(recordDir + QLatin1Char('/') + change.relativePath) == change.stamp))
            continue;
        const std::optional<Index::StoredFile> stored = index.storedFile(change.relativePath);
        if (change.removed()) {
            if (!stored)
                continue;
            index.removeStoredFile(change.relativePath);
            // A copy of the record under another name leaves the record,
            // which stays in the index while its own file is there.
            const QString type = change.relativePath.section(QLatin1Char('/'), 0, 0);
            // E.g. removing "note/copy.dat" that held id "abc" keeps the record while
            // "note/abc.dat" exists.
            const QString own = type + QLatin1Char('/') + stored->id + QLatin1String(".dat");
            if (change.relativePath != own && FileStamp::of(recordDir + QLatin1Char('/') + own).exists())
                continue;
            index.deleteRecord(stored->id);
            taken.removedIds.append(stored->id);
            continue;
        }
        // Same stamp as stored: nothing is written, but the id still counts as indexed when a row
        // was read.
        if (stored && stored->stamp == change.stamp) {
            if (change.row)
                taken.indexedIds.append(change.row->id());
            continue;
        }
        if (!change.row) {
            ++taken.unreadable;
            getLogger(QStringLiteral("Store"))
                .warning(QStringLiteral("Skipped file: ") + change.relativePath + QStringLiteral(": ") +
                         change.error);
            continue;
        }
        IndexRecord &row = *change.row;
        // Attachment names are added from setPath/attachments/<type>/<id> only when the record has
        // non-empty full text.
        if (row.fullText() && !row.fullText()->isEmpty())
            row.assignFullText(
                fulltext::withAttachmentNames(*row.fullText(), setPath + QStringLiteral("/attachments/") +
                                                                   row.type() + QLatin1Char('/') + row.id()));
        index.insertRecord(row);
        index.setStoredFile(change.relativePath, row.id(), change.stamp);
        taken.changedIds.append(row.id());
    }
    if (batch)
        batch->commit();
    return taken;
}

} // namespace OutsideChanges
