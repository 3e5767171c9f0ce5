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
// gives other blocks: neither finds the old picture.
//
// Each kept picture also holds a hash of its whole text and the record
// file's size and modification time when it was kept. While the file keeps
// them, the picture is taken without reading its text; once the file has
// changed (the record edited, or another writer), the text is read and must
// hash the same. Editing the record's other entries thus costs one read of
// the text, not a decode, and no change of the text goes unseen.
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
    // The record file's size and modification time (milliseconds since the
    // epoch) while the key was read; -1 when they changed meanwhile. Not
    // part of the key's text.
    qint64 fileSize = -1;
    qint64 fileModified = -1;

    // The key as one line of text (without the file's size and time).
    QByteArray text() const;
    bool operator==(const Key &) const = default;
};

// A picture found for a key: current when the record file is as it was
// when the picture was kept; otherwise the picture stands only if textHash
// is that of the text now in the file.
struct Kept
{
    QImage image;
    bool current = false;
    QByteArray textHash;
};

// The fingerprint of a text of length bytes, whose parts read(from, count)
// returns.
QByteArray fingerprint(qint64 length, const std::function<QByteArray(qint64, qint64)> &read);
QByteArray fingerprint(const QByteArray &text);
// The hash of a whole text.
QByteArray textHash(const QByteArray &text);

// The key of the picture in the "image" entry of a record file, reading
// its header and a few kilobytes of the entry through file, which was
// opened after stamp was taken from the file's path; nothing when the file
// has no picture. Throws what reading the file throws.
struct Stamp
{
    qint64 size = -1;
    qint64 modified = -1;
    bool operator==(const Stamp &) const = default;
};
Stamp stampOf(const QString &path);
std::optional<Key> keyOf(TextFileSystem &file, Stamp stamp, const QString &recordSet, const QString &recordId,
                         QSize box);

// The cache folder: the one set with setFolder(), else "cache/pictures" in
// the profile folder; empty (no cache on disk) before a profile is loaded.
// Read it on the thread that loads profiles and hand it to the workers.
QString folder();
// Puts the cache in folder (an empty text keeps nothing on disk); nothing
// goes back to the profile's folder.
void setFolder(std::optional<QString> folder);

// The picture kept for key: from memory when it was seen in this session,
// else from the folder (empty: memory only).
std::optional<Kept> find(const QString &folder, const Key &key);
// The picture for key if it can be taken as it is, or if text (read when
// the kept one is not current) hashes as the kept one did; in the latter
// case it is kept anew with key's file size and time.
std::optional<QImage> confirm(const QString &folder, const Key &key, const Kept &kept,
                              const QByteArray &text);
// Keeps the picture of text (hash: textHash(text)) for key in memory and in
// the folder, written whole or not at all. Whether the file was written; a
// failure is logged once.
bool insert(const QString &folder, const Key &key, const QImage &image, const QByteArray &hash);

// The files are removed, oldest used first, when they grow past a bound:
// 48 MB unless set (tests).
qint64 maxFolderBytes();
void setMaxFolderBytes(qint64 bytes);

// Forgets what is kept in memory (a new session, for benchmarks and tests).
void clearMemory();
// Removes the cache files in folder.
void clearFolder(const QString &folder);
// The file that holds key's picture in folder.
QString filePath(const QString &folder, const Key &key);

} // namespace PictureDiskCache
