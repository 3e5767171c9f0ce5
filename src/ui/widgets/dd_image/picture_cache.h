#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// Pictures decoded for display. A picture is decoded once per display size,
// straight to that size where the format allows (JPEG decodes at a fraction
// of its resolution), and kept, so that a card opened again shows its
// picture without decoding it again.
namespace PictureCache {

// Decodes bytes to fit inside box (device pixels), keeping the aspect ratio
// and never enlarging. A null image when the bytes are not a picture the
// platform can decode. Safe to call from any thread; touches no cache.
QImage decode(const QByteArray &bytes, QSize box);

// The cached result of decode(bytes, box), if there is one. UI thread only.
std::optional<QImage> find(const QByteArray &bytes, QSize box);
// Keeps the result of decode(bytes, box). UI thread only.
void insert(const QByteArray &bytes, QSize box, const QImage &image);
// Empties the cache (benchmarks measure the first decode with it).
void clear();

} // namespace PictureCache
