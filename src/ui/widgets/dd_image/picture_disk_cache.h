#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class TextFileSystem;

// Stored pictures decoded for display, kept in the profile's cache folder
// between sessions, so that a card opened after a restart shows its picture
// without reading megabytes of Base64 or decoding a large JPEG. Nothing here
// is ever written into a record set.
//
// A picture is known by its record, by where its text lies in the record
// file (the "image" entry's range, from the file's header), by a fingerprint
// of that text (its length and blocks read from its start, its end and
// evenly between) and by the size it was decoded for. A new picture is a
// new copy at a new range, and a record file written anew by another program
// gives other blocks: neither finds the old picture. Editing the record's
// other entries leaves the picture's range alone, so its picture stays found.
//
// A cache file that cannot be read, or that is damaged, is a miss; a cache
// that cannot be written is no cache. Safe to call from any thread.
namespace PictureDiskCache {

struct Key
{
    // The record set's folder, absolute.
    QString recordSet;
    QString recordId;
    // Where the picture's text (the entry's content) lies in the record file.
    qint64 offset = 0;
    qint64 length = 0;
    QByteArray fingerprint;
    // The size the picture is decoded for, in device pixels.
    QSize box;

    // The key as one line of text.
    QByteArray text() const;
    bool operator==(const Key &) const = default;
};

// The fingerprint of a text of length bytes, whose parts read(from, count)
// returns.
QByteArray fingerprint(qint64 length, const std::function<QByteArray(qint64, qint64)> &read);
QByteArray fingerprint(const QByteArray &text);

// The key of the picture in the "image" entry of an open record file,
// reading its header and a few kilobytes of the entry; nothing when the file
// has no picture. Throws what reading the file throws.
std::optional<Key> keyOf(TextFileSystem &file, const QString &recordSet, const QString &recordId, QSize box);

// The cache folder: the one set with setFolder(), else "cache/pictures" in
// the profile folder; empty (no cache on disk) before a profile is loaded.
// Read it on the thread that loads profiles and hand it to the workers.
QString folder();
// Puts the cache in folder (an empty text keeps nothing on disk); nothing
// goes back to the profile's folder.
void setFolder(std::optional<QString> folder);

// The picture kept for key: from memory when it was seen in this session,
// else from the folder (empty: memory only).
std::optional<QImage> find(const QString &folder, const Key &key);
// Keeps the picture for key in memory and in the folder, written whole or
// not at all. Whether the file was written; a failure is logged once.
bool insert(const QString &folder, const Key &key, const QImage &image);

// The files are removed, oldest used first, when they grow past this.
inline constexpr qint64 maxFolderBytes = 48LL * 1024 * 1024;

// Forgets what is kept in memory (a new session, for benchmarks and tests).
void clearMemory();
// Removes the cache files in folder.
void clearFolder(const QString &folder);
// The file that holds key's picture in folder.
QString filePath(const QString &folder, const Key &key);

} // namespace PictureDiskCache
