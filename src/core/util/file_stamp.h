#pragma once

#include <QString>

#include <cstdint>

struct stat;

// What tells one version of a file from another without reading it: its
// modification and status-change times, its size and its inode. A sync tool
// keeps the sending computer's modification time, so a replaced file may
// carry an older time than the one it replaces; the rename that puts it in
// place gives it another inode and a new status-change time, which no
// program can set back.
struct FileStamp
{
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    // -1 when there is no such file.
    int64_t size = -1;
    uint64_t inode = 0;

    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp &) const = default;

    // The stamp of the file or folder at path (links followed); one that
    // does not exist when nothing is there or it cannot be read.
    static FileStamp of(const QString &path);
    // The stamp of a folder, without its size, which says nothing of its
    // entries; as of() for a missing folder.
    static FileStamp ofFolder(const QString &path);
    // The stamp that a stat() call filled in.
    static FileStamp of(const struct stat &st);
};
