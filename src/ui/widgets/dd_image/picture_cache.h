#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

class QThreadPool;

// Pictures decoded for display. A picture is decoded once per display size,
// straight to that size where the format allows (JPEG decodes at a fraction
// of its resolution), and kept, so that a card opened again shows its
// picture without decoding it again. A stored picture's Base64 text is
// likewise decoded once: the same text finds its bytes again. Everything
// here is safe to call from any thread.
namespace PictureCache {

// Decodes bytes to fit inside box (device pixels), keeping the aspect ratio
// and never enlarging. A null image when the bytes are not a picture the
// platform can decode. Touches no cache.
QImage decode(const QByteArray &bytes, QSize box);

// The cached result of decode(bytes, box), if there is one.
std::optional<QImage> find(const QByteArray &bytes, QSize box);
// Keeps the result of decode(bytes, box).
void insert(const QByteArray &bytes, QSize box, const QImage &image);

// The bytes of a stored picture's Base64 text (as stored: ASCII, so also
// UTF-8), or nothing when the text is not valid Base64; and the picture
// decoded for box, ready for find(). Both come from the cache when this text
// was seen before; the text is compared whole, so a changed picture is never
// taken for the old one. For a worker thread: a large picture takes longer
// than a frame to decode. With known, the picture for box is known already
// (from the cache on disk) and is not decoded again.
std::optional<QByteArray> decodeStored(const QByteArray &text, QSize box,
                                       const std::optional<QImage> &known = std::nullopt);

// The threads that read and decode pictures: their own pool, so that a few
// large pictures neither wait behind nor hold up other work of the global
// pool (which Qt also uses to scale images while painting).
QThreadPool *pool();

// Empties the cache, and what PictureDiskCache keeps in memory, as a new
// session finds them (benchmarks measure the first decode with it).
void clear();

} // namespace PictureCache
