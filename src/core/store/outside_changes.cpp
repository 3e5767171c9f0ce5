#include "store/outside_changes.h"

#include "records/index_record.h"
#include "store/index_builder.h"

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
    return name.endsWith(datSuffix) && name.contains(conflictMark);
}

bool isRecordFileName(QStringView name)
{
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
    if (DIR *dir = ::opendir(QFile::encodeName(folderPath).constData())) {
        const int fd = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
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
            if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            const FileStamp stamp = FileStamp::of(st);
            QString path = prefix + name;
            const auto it = stored.find(path);
            if (it != stored.end())
                seen.emplace(path, true);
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
    if (!change.stamp.exists())
        return change;
    try {
        change.row = IndexBuilder::readIndexRow({fullPath, relativePath});
    } catch (const std::exception &e) {
        change.error = QString::fromUtf8(e.what());
    }
    return change;
}

} // namespace OutsideChanges
