/*
 * FileStamp values are built from a stat() call on a path, or from a buffer already filled; a
 * failed stat gives the default stamp, whose size of -1 means no file.
 */
#include "util/file_stamp.h"

#include <QFile>

#include <sys/stat.h>

FileStamp FileStamp::of(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return of(st);
}

FileStamp FileStamp::of(const struct stat &st)
{
    FileStamp stamp;
    // Whole seconds times 10^9 plus the nanosecond part: 3 s and 500 ns give 3000000500.
    stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    return stamp;
}

FileStamp FileStamp::ofFolder(const QString &path)
{
    FileStamp stamp = of(path);
    // Only an existing folder loses its size; a missing one keeps -1, so exists() still tells the
    // two apart.
    if (stamp.exists())
        stamp.size = 0;
    return stamp;
}
