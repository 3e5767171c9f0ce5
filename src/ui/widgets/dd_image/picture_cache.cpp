#include "widgets/dd_image/picture_cache.h"

#include <QBuffer>
#include <QCache>
#include <QHash>
#include <QImageReader>

#include <algorithm>

namespace {

struct Key
{
    size_t hash;
    qsizetype length;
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

struct Entry
{
    // Kept to tell two pictures with the same hash apart.
    QByteArray bytes;
    QImage image;
};

// About 96 MB of pictures; a 300 by 300 picture decoded costs 360 kB.
QCache<Key, Entry> &cache()
{
    static QCache<Key, Entry> pictures(96 * 1024 * 1024);
    return pictures;
}

Key keyOf(const QByteArray &bytes, QSize box)
{
    return Key{qHash(bytes), bytes.size(), box};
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
    const Entry *entry = cache().object(keyOf(bytes, box));
    if (!entry || entry->bytes != bytes)
        return std::nullopt;
    return entry->image;
}

void insert(const QByteArray &bytes, QSize box, const QImage &image)
{
    // The bytes are shared with whoever holds the picture, but count them:
    // once that holder lets go, the cache is what keeps them.
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() + bytes.size());
    cache().insert(keyOf(bytes, box), new Entry{bytes, image}, cost);
}

void clear()
{
    cache().clear();
}

} // namespace PictureCache
