/*
 * Keeps one picture's bytes and converts them to and from Base64 text. Decoding is one strict
 * pass, shared by the UTF-16 and byte views, that checks length, alphabet and padding while it
 * writes the bytes. Both setters end in changed().
 */
#include "widgets/dd_image/drag_and_drop_image_controller.h"

#include "util/errors.h"

#include <array>

namespace {

// A value with either of the top two bits set means the character is not in the alphabet, so one
// `& 0xc0` test covers all four sextets at once.
constexpr quint8 notInAlphabet = 0xff;

constexpr std::array<quint8, 128> makeDecodeTable()
{
    std::array<quint8, 128> table{};
    // Every entry starts out of the alphabet, so '=' and all other characters are rejected unless
    // the loop below maps them.
    table.fill(notInAlphabet);
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (quint8 i = 0; i < 64; ++i)
        table[static_cast<size_t>(alphabet[i])] = i;
    return table;
}

constexpr std::array<quint8, 128> decodeTable = makeDecodeTable();

// The six bits of c, or notInAlphabet.
inline quint8 sextet(char16_t c)
{
    // Characters at 128 and above are refused before indexing, so the 128-entry table is never
    // read out of range.
    return c < 128 ? decodeTable[c] : notInAlphabet;
}

// Chars are uchar (Latin-1 or UTF-8 bytes) or char16_t (UTF-16).
template <typename Char> std::optional<QByteArray> decodeBase64Of(const Char *in, qsizetype n)
{
    // Only padded text is accepted: a length of 5, for example, fails here.
    if (n % 4 != 0)
        return std::nullopt;
    if (n == 0)
        return QByteArray();
    // Padding only closes the text, at most two characters of it.
    const qsizetype padding = in[n - 1] != Char('=') ? 0 : in[n - 2] != Char('=') ? 1 : 2;
    // Example: 8 characters ending in one '=' give 8 / 4 * 3 - 1 = 5 bytes.
    QByteArray bytes(n / 4 * 3 - padding, Qt::Uninitialized);
    auto *out = reinterpret_cast<quint8 *>(bytes.data());
    // The padded last quad is left to the block below, because '=' would fail the alphabet check.
    // A '=' anywhere else, as in "AB=C", fails in the loop.
    const qsizetype whole = padding ? n - 4 : n;
    for (qsizetype i = 0; i < whole; i += 4) {
        const quint8 a = sextet(in[i]), b = sextet(in[i + 1]), c = sextet(in[i + 2]), d = sextet(in[i + 3]);
        if (((a | b | c | d) & 0xc0) != 0)
            return std::nullopt;
        *out++ = static_cast<quint8>(a << 2 | b >> 4);
        *out++ = static_cast<quint8>(b << 4 | c >> 2);
        *out++ = static_cast<quint8>(c << 6 | d);
    }
    if (padding) {
        const Char *last = in + n - 4;
        const quint8 a = sextet(last[0]), b = sextet(last[1]);
        // With two '=' the third character is padding and counts as zero, so "A===" still fails on
        // its second character.
        const quint8 c = padding == 1 ? sextet(last[2]) : 0;
        if (((a | b | c) & 0xc0) != 0)
            return std::nullopt;
        *out++ = static_cast<quint8>(a << 2 | b >> 4);
        if (padding == 1)
            *out++ = static_cast<quint8>(b << 4 | c >> 2);
    }
    return bytes;
}

} // namespace

DragAndDropImageController::DragAndDropImageController(QObject *parent) : QObject(parent) {}

void DragAndDropImageController::setImageData(const QByteArray &bytes)
{
    _imageData = bytes;
    Q_EMIT changed();
}

std::optional<QString> DragAndDropImageController::value() const
{
    // No bytes gives nothing, while empty bytes give an empty string.
    if (!_imageData)
        return std::nullopt;
    return QString::fromLatin1(_imageData->toBase64());
}

std::optional<QByteArray> DragAndDropImageController::decodeBase64(QStringView text)
{
    return decodeBase64Of(text.utf16(), text.size());
}

std::optional<QByteArray> DragAndDropImageController::decodeBase64(QByteArrayView text)
{
    // Cast to unsigned so that bytes above 127 reach sextet() as 128 and up, not as negative
    // values.
    return decodeBase64Of(reinterpret_cast<const uchar *>(text.data()), text.size());
}

void DragAndDropImageController::setValue(const QString &text)
{
    std::optional<QByteArray> bytes = decodeBase64(text);
    if (!bytes)
        throw FormatError(QStringLiteral("The picture is not valid Base64 text"));
    setImageData(*bytes);
}
