/*
 * Keeps pictures decoded for display across sessions, both in a memory QCache and as one file per
 * key in the cache folder. find() looks in memory first; otherwise it reads the file, verifies and
 * parses it, and remembers the result. confirm() decides whether a found picture still stands,
 * either by comparing the record file's stamp or by rehashing the text. insert() remembers a
 * picture and writes it atomically, after which prune() trims the folder. keyOf() builds keys from
 * the entry's range, a sampled SHA-1 fingerprint and the box. stateMutex guards the folder
 * override and the memory cache, and pruneMutex serializes pruning.
 */
#include "widgets/dd_image/picture_disk_cache.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "store/store_file.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

namespace {

const QString loggerName = QStringLiteral("PictureDiskCache");
const QString imageEntry = QStringLiteral("image");
// Every cache file starts with this line; find() treats a file without it as damaged and removes
// it.
const QByteArray magic = "TessaryPicture 1\n";
const QString suffix = QStringLiteral(".pic");

// Blocks read for a fingerprint: the start and the end of the text, which
// hold a picture's header and its last scan, and blocks evenly between.
constexpr qint64 edgeBytes = 4096;
constexpr qint64 blockBytes = 256;
// 2 × 4096 + 16 × 256 = 12288, so texts up to 12288 bytes are hashed whole.
constexpr int blocks = 16;
// Texts up to this size are hashed whole.
constexpr qint64 wholeBytes = 2 * edgeBytes + blocks * blockBytes;

// Held only briefly and never across file I/O.
QMutex &stateMutex()
{
    static QMutex mutex;
    return mutex;
}

// The folder set by setFolder(), if any.
std::optional<QString> &folderOverride()
{
    static std::optional<QString> folder;
    return folder;
}

struct Remembered
{
    QImage image;
    qint64 fileSize;
    qint64 fileModified;
    QByteArray textHash;
};

// The pictures found or written in this session, by key.
QCache<QByteArray, Remembered> &memory()
{
    // The cost is counted in decoded image bytes, so this holds about 32 MB of pixels.
    static QCache<QByteArray, Remembered> pictures(32 * 1024 * 1024);
    return pictures;
}

std::atomic<qint64> &folderBound()
{
    // Atomic so that a test can change the bound while workers prune.
    static std::atomic<qint64> bytes{48LL * 1024 * 1024};
    return bytes;
}

// Serializes pruning, so that two writers never count and delete the same files at once.
QMutex &pruneMutex()
{
    static QMutex mutex;
    return mutex;
}

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

void remember(const QByteArray &keyText, const Remembered &entry)
{
    QMutexLocker lock(&stateMutex());
    // The cost is at least 1, so even an image of zero bytes is charged something.
    memory().insert(keyText, new Remembered(entry), std::max<qsizetype>(1, entry.image.sizeInBytes()));
}

PictureDiskCache::Kept kept(const Remembered &entry, const PictureDiskCache::Key &key)
{
    // Current only when the key carries a valid stamp equal to the kept one. A key with -1 never
    // matches, which forces confirm() to rehash the text.
    const bool current = key.fileSize >= 0 && key.fileModified >= 0 && entry.fileSize == key.fileSize &&
                         entry.fileModified == key.fileModified;
    return {entry.image, current, entry.textHash};
}

// Removes the files used longest ago until the folder is well under its
// bound.
void prune(const QString &folder)
{
    QMutexLocker lock(&pruneMutex());
    // Sorted oldest modification time first. find() refreshes that time on each hit, so the first
    // files are the ones used longest ago.
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &file : files)
        total += file.size();
    if (total <= PictureDiskCache::maxFolderBytes())
        return;
    // With the 48 MB bound, pruning starts past 48 MB and removes files down to 36 MB, so the next
    // few writes do not start another pass.
    const qint64 target = PictureDiskCache::maxFolderBytes() / 4 * 3;
    for (const QFileInfo &file : files) {
        if (total <= target)
            break;
        // A file that cannot be removed keeps its size in the total, and the loop goes on to the
        // next one.
        if (QFile::remove(file.absoluteFilePath()))
            total -= file.size();
    }
}

// The picture in a cache file's bytes, if they are whole and made for key.
std::optional<Remembered> parse(const QByteArray &bytes, const QByteArray &keyText, QSize box)
{
    // Layout: the magic line, the key text, the SHA-1 hex of the rest, then a body made of a "size
    // time hash" line followed by PNG bytes.
    if (!bytes.startsWith(magic))
        return std::nullopt;
    qsizetype at = magic.size();
    const auto line = [&]() -> std::optional<QByteArray> {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return std::nullopt;
        QByteArray text = bytes.mid(at, end - at);
        at = end + 1;
        return text;
    };
    const std::optional<QByteArray> keyLine = line();
    // A file whose name matches but was written for another key text is rejected.
    if (!keyLine || *keyLine != keyText)
        return std::nullopt;
    const std::optional<QByteArray> sum = line();
    // The checksum covers the stamp line and the PNG together, so a truncated or altered body
    // fails here.
    if (!sum || sha1(bytes.mid(at)).toHex() != *sum)
        return std::nullopt;
    const std::optional<QByteArray> stamp = line();
    if (!stamp)
        return std::nullopt;
    const QList<QByteArray> fields = stamp->split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    bool sizeOk = false;
    bool timeOk = false;
    Remembered entry{QImage(), fields[0].toLongLong(&sizeOk), fields[1].toLongLong(&timeOk),
                     QByteArray::fromHex(fields[2])};
    // An empty hash, from an empty or non-hex third field, makes the file unusable, since
    // confirm() compares against it.
    if (!sizeOk || !timeOk || entry.textHash.isEmpty())
        return std::nullopt;
    if (!entry.image.loadFromData(bytes.mid(at), "PNG") || entry.image.isNull())
        return std::nullopt;
    // A picture larger than the box cannot have been made for this key.
    if (entry.image.width() > box.width() || entry.image.height() > box.height())
        return std::nullopt;
    return entry;
}

bool write(const QString &folder, const PictureDiskCache::Key &key, const QByteArray &keyText,
           const Remembered &entry)
{
    // The body is built first so that its SHA-1 can go in the head.
    QByteArray body = QByteArray::number(entry.fileSize) + ' ' + QByteArray::number(entry.fileModified) +
                      ' ' + entry.textHash.toHex() + '\n';
    {
        QBuffer buffer(&body);
        // Append mode, so the PNG follows the stamp line in the same array.
        buffer.open(QIODevice::Append);
        // Little compression: these are small, and written on a worker.
        if (!entry.image.save(&buffer, "PNG", 80))
            return false;
    }
    // Static and shared across threads: only the first failure of the process is logged.
    static std::atomic<bool> failureLogged{false};
    const auto fail = [&](const QString &why) {
        if (!failureLogged.exchange(true))
            getLogger(loggerName)
                .warning(QStringLiteral("Cannot keep pictures in %1: %2 (pictures are decoded each time)")
                             .arg(folder, why));
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder cannot be made"));
    // QSaveFile writes to a temporary file and renames it on commit, so readers never see a
    // half-written file under this name.
    QSaveFile file(PictureDiskCache::filePath(folder, key));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray head = magic + keyText + '\n' + sha1(body).toHex() + '\n';
    if (file.write(head) != head.size() || file.write(body) != body.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    prune(folder);
    return true;
}

} // namespace

namespace PictureDiskCache {

// Percent-encoding keeps spaces and line breaks out of the names, so the space-separated fields
// stay apart and parse() can still read the key as a single line.
QByteArray Key::text() const
{
    // The record set and id are file names; the rest are numbers and hex.
    return recordSet.toUtf8().toPercentEncoding("/") + ' ' + recordId.toUtf8().toPercentEncoding() + ' ' +
           QByteArray::number(offset) + ' ' + QByteArray::number(length) + ' ' + fingerprint.toHex() + ' ' +
           QByteArray::number(box.width()) + 'x' + QByteArray::number(box.height());
}

QByteArray fingerprint(qint64 length, const std::function<QByteArray(qint64, qint64)> &read)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The length goes in first, so texts that share their sampled blocks but differ in length
    // still differ.
    hash.addData(QByteArray(QByteArray::number(length) + "\n"));
    if (length <= wholeBytes) {
        hash.addData(read(0, length));
        return hash.result();
    }
    hash.addData(read(0, edgeBytes));
    // The span over which block starts are spread. Example: length 20000 gives 20000 - 8192 - 256
    // = 11552; the blocks start at 4096 + 11552 × i / 15, and the last one ends at 15904, where
    // the final edge begins.
    const qint64 middle = length - 2 * edgeBytes - blockBytes;
    for (int i = 0; i < blocks; ++i)
        hash.addData(read(edgeBytes + middle * i / (blocks - 1), blockBytes));
    hash.addData(read(length - edgeBytes, edgeBytes));
    return hash.result();
}

QByteArray fingerprint(const QByteArray &text)
{
    return fingerprint(text.size(), [&text](qint64 from, qint64 count) { return text.mid(from, count); });
}

Stamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gives the -1 stamp, which keyOf() treats as unknown.
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QByteArray textHash(const QByteArray &text)
{
    // Two 64-bit hashes of different seeds: fast enough for megabytes.
    QByteArray hash;
    // Two different seeds give 128 bits; each value is appended as raw bytes in host order.
    for (size_t seed : {size_t(0x9e3779b9), size_t(0x85ebca6b)}) {
        const quint64 value = qHashBits(text.constData(), static_cast<size_t>(text.size()), seed);
        hash.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    return hash;
}

std::optional<Key> keyOf(TextFileSystem &file, Stamp stamp, const QString &recordSet, const QString &recordId,
                         QSize box)
{
    const std::optional<TextFileSystem::Entry> range = file.contentRange(imageEntry);
    // A file without an image entry gets no key.
    if (!range)
        return std::nullopt;
    Key key;
    key.recordSet = recordSet;
    key.recordId = recordId;
    key.offset = range->offset;
    key.length = range->length;
    key.fingerprint = fingerprint(
        range->length, [&](qint64 from, qint64 count) { return file.readContent(*range, from, count); });
    key.box = box;
    // The file read is the one stamped only if the path still shows the
    // same file once it has been read.
    if (stamp.size >= 0 && stampOf(file.path()) == stamp) {
        // Otherwise the stamp stays -1, so a picture found later is never taken as current and its
        // text is always rehashed.
        key.fileSize = stamp.size;
        key.fileModified = stamp.modified;
    }
    return key;
}

QString folder()
{
    {
        QMutexLocker lock(&stateMutex());
        // An override of an empty text wins too, which means no cache on disk.
        if (folderOverride())
            return *folderOverride();
    }
    const QString profile = AppConfig::configPath();
    return profile.isEmpty() ? QString() : profile + QStringLiteral("/cache/pictures");
}

void setFolder(std::optional<QString> folder)
{
    QMutexLocker lock(&stateMutex());
    folderOverride() = std::move(folder);
}

QString filePath(const QString &folder, const Key &key)
{
    return folder + QLatin1Char('/') + QString::fromLatin1(sha1(key.text()).toHex()) + suffix;
}

std::optional<Kept> find(const QString &folder, const Key &key)
{
    const QByteArray keyText = key.text();
    {
        QMutexLocker lock(&stateMutex());
        // A memory hit does not touch the file, so its time is not refreshed for pruning.
        if (const Remembered *entry = memory().object(keyText))
            return kept(*entry, key);
    }
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = filePath(folder, key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A picture for a card is tens of kilobytes; anything far larger is not
    // one of ours.
    const QByteArray bytes = file.read(16 * 1024 * 1024);
    file.close();
    const std::optional<Remembered> entry = parse(bytes, keyText, key.box);
    if (!entry) {
        getLogger(loggerName).info(QStringLiteral("Ignoring the damaged picture cache file ") + path);
        QFile::remove(path);
        return std::nullopt;
    }
    // Marks the file as used, for the pruning: the oldest used go first.
    std::error_code ignored;
    // Errors are ignored: a file that cannot be touched only looks older to prune().
    std::filesystem::last_write_time(std::filesystem::path(path.toStdString()),
                                     std::filesystem::file_time_type::clock::now(), ignored);
    // Later lookups in this session come from memory.
    remember(keyText, *entry);
    return kept(*entry, key);
}

std::optional<QImage> confirm(const QString &folder, const Key &key, const Kept &found,
                              const QByteArray &text)
{
    if (found.current)
        return found.image;
    // The whole text is hashed only when the stamp differs. It is kept anew only when the key has
    // a real stamp, because an entry with -1 could never be current.
    const QByteArray hash = textHash(text);
    if (hash != found.textHash)
        return std::nullopt;
    // The same text in a changed file: kept anew for the file as it is now.
    if (key.fileSize >= 0)
        insert(folder, key, found.image, hash);
    return found.image;
}

bool insert(const QString &folder, const Key &key, const QImage &image, const QByteArray &hash)
{
    // A null image is not kept, so a picture that failed to decode is decoded again next time.
    if (image.isNull())
        return false;
    const QByteArray keyText = key.text();
    const Remembered entry{image, key.fileSize, key.fileModified, hash};
    // Remembered in memory even when there is no folder or the write fails.
    remember(keyText, entry);
    if (folder.isEmpty())
        return false;
    return write(folder, key, keyText, entry);
}

qint64 maxFolderBytes()
{
    return folderBound().load();
}

void setMaxFolderBytes(qint64 bytes)
{
    folderBound().store(bytes);
}

void clearMemory()
{
    QMutexLocker lock(&stateMutex());
    memory().clear();
}

void clearFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    // Only the .pic files are removed; other files and the folder itself stay.
    for (const QString &name : dir.entryList({QStringLiteral("*") + suffix}, QDir::Files))
        dir.remove(name);
}

} // namespace PictureDiskCache
