#include "widgets/dd_image/picture_cache.h"

#include "widgets/dd_image/drag_and_drop_image_controller.h"
#include "widgets/dd_image/picture_disk_cache.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>

namespace {

struct Key
{
    size_t hash;
    qsizetype length;
    // Invalid for the entry of a stored text.
    QSize box;
    bool operator==(const Key &other) const
    {
        return hash == other.hash && length == other.length && box == other.box;
    }
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.hash, key.length, key.box.width(), key.box.height());
}

// A picture decoded for one box, or the bytes of one stored text.
struct Entry
{
    // The bytes decoded (for a stored text: the bytes it decodes to).
    QByteArray bytes;
    // For a stored text: the text, to tell two texts with the same hash
    // apart.
    QByteArray text;
    QImage image;
};

// About 96 MB of pictures; a 300 by 300 picture decoded costs 360 kB.
QCache<Key, Entry> &cache()
{
    static QCache<Key, Entry> pictures(96 * 1024 * 1024);
    return pictures;
}

QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

Key keyOf(const QByteArray &bytes, QSize box)
{
    return Key{qHash(bytes), bytes.size(), box};
}

Key keyOfText(const QByteArray &text)
{
    return Key{qHash(text), text.size(), QSize()};
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // The same shared copy is the common case: no need to compare megabytes.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

namespace PictureCache {

QImage decode(const QByteArray &bytes, QSize box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && box.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Readers that cannot scale while decoding leave it to us.
    if (box.isValid() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<QImage> find(const QByteArray &bytes, QSize box)
{
    const Key key = keyOf(bytes, box);
    QMutexLocker lock(&cacheMutex());
    const Entry *entry = cache().object(key);
    if (!entry || !sameBytes(entry->bytes, bytes))
        return std::nullopt;
    return entry->image;
}

void insert(const QByteArray &bytes, QSize box, const QImage &image)
{
    const Key key = keyOf(bytes, box);
    // The bytes are shared with whoever holds the picture, but count them:
    // once that holder lets go, the cache is what keeps them.
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() + bytes.size());
    QMutexLocker lock(&cacheMutex());
    cache().insert(key, new Entry{bytes, {}, image}, cost);
}

std::optional<QByteArray> decodeStored(const QByteArray &text, QSize box, const std::optional<QImage> &known)
{
    const Key key = keyOfText(text);
    std::optional<QByteArray> bytes;
    {
        QMutexLocker lock(&cacheMutex());
        if (const Entry *entry = cache().object(key); entry && sameBytes(entry->text, text))
            bytes = entry->bytes;
    }
    if (!bytes) {
        bytes = DragAndDropImageController::decodeBase64(QByteArrayView(text));
        if (!bytes)
            return std::nullopt;
        const qsizetype cost = std::max<qsizetype>(1, bytes->size() + text.size());
        QMutexLocker lock(&cacheMutex());
        cache().insert(key, new Entry{*bytes, text, {}}, cost);
    }
    if (!find(*bytes, box))
        insert(*bytes, box, known ? *known : decode(*bytes, box));
    return bytes;
}

QThreadPool *pool()
{
    static QThreadPool *threads = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setObjectName(QStringLiteral("PictureThreads"));
        p->setMaxThreadCount(2);
        return p;
    }();
    return threads;
}

void clear()
{
    {
        QMutexLocker lock(&cacheMutex());
        cache().clear();
    }
    PictureDiskCache::clearMemory();
}

} // namespace PictureCache
