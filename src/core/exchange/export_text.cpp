/*
 * Prepares exported text. foldLine breaks a UTF-8 content line into pieces of at most 75 octets,
 * and escapeText escapes a text value. cutUtf8, safeFileName and UniqueNames turn record names
 * into file names that Windows accepts and that fit a byte limit. UniqueNames also keeps them from
 * repeating among the names one instance has handed out.
 */
#include "export_text.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace exporttext {

namespace {

// The limit per physical line, CRLF not counted.
constexpr int maxLineOctets = 75;

// Continuation bytes have the bit pattern 10xxxxxx; every other byte starts a character.
bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool isForbiddenInName(QChar c)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Control characters and the characters Windows forbids in file names become '_' in
    // safeFileName.
    return c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c);
}

bool isReservedDeviceName(const QString &name)
{
    // Windows reserves these names whatever follows the first dot, and also
    // with blanks before it.
    QString base = name.section(QLatin1Char('.'), 0, 0);
    // Example: "com1 .txt" gives the base "COM1", which counts as reserved.
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const std::array<const char *, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (const char *reserved : plain) {
        if (base == QLatin1String(reserved))
            return true;
    }
    if (base.size() == 4 &&
        (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        const QChar digit = base.at(3);
        // Windows also reserves the superscript digits 1, 2 and 3.
        return (digit >= QLatin1Char('0') && digit <= QLatin1Char('9')) || digit == QChar(0x00B9) ||
               digit == QChar(0x00B2) || digit == QChar(0x00B3);
    }
    return false;
}

QString trimEnd(QString name)
{
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        name.chop(1);
    return name;
}

} // namespace

QByteArray foldLine(const QByteArray &line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    qsizetype start = 0;
    int room = maxLineOctets;
    // The first piece may hold 75 octets and each later piece 74, because its leading blank makes
    // 75. Example: 160 ASCII bytes become 75, 74 and 11, each ended by CRLF.
    while (line.size() - start > room) {
        qsizetype cut = start + room;
        // Step back to the first byte of the character that would be split.
        while (cut > start && isUtf8Continuation(line.at(cut)))
            --cut;
        out.append(line.constData() + start, cut - start);
        // CRLF plus one blank folds the line; a reader removes that blank when unfolding.
        out.append("\r\n ");
        start = cut;
        room = maxLineOctets - 1;
    }
    out.append(line.constData() + start, line.size() - start);
    out.append("\r\n");
    return out;
}

QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case ',':
            out += QLatin1String("\\,");
            break;
        case ';':
            out += QLatin1String("\\;");
            break;
        // CRLF, a lone CR and a lone LF all become the two characters "\n"; a colon is left as it
        // is.
        case '\r':
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\\n");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            // Other control characters are not allowed in a content line.
            if (c.unicode() < 0x20 && c.unicode() != '\t')
                break;
            out += c;
        }
    }
    return out;
}

QString cutUtf8(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        int width = 1;
        qsizetype units = 1;
        // Widths follow UTF-8: a surrogate pair is 4 bytes, U+0800 and above 3, U+0080 and above
        // 2, the rest 1, and a lone surrogate counts as 3. Example: "aé€" with maxBytes 5 stops
        // before € (1 + 2 + 3 = 6) and gives "aé".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            width = 4;
            units = 2;
        } else if (c.unicode() >= 0x800) {
            width = 3;
        } else if (c.unicode() >= 0x80) {
            width = 2;
        }
        // A character that does not fit ends the text there and is never split, so the result may
        // be shorter than maxBytes.
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += units;
    }
    return text.left(i);
}

QString safeFileName(const QString &text, int maxBytes)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone surrogate cannot be written in UTF-8.
        if (c.isSurrogate() &&
            !(c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) &&
            !(c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())) {
            name += QLatin1Char('_');
            continue;
        }
        name += isForbiddenInName(c) ? QLatin1Char('_') : c;
    }
    // Order matters. Leading blanks go before the reserved-name test, so " nul" gives "_nul". The
    // cut and the end trim come last, so the byte limit holds and no name ends in a dot or blank.
    // Example: "CON.txt" becomes "_CON.txt", and " a:b. " becomes "a_b".
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    if (isReservedDeviceName(name))
        name.prepend(QLatin1Char('_'));
    name = trimEnd(cutUtf8(name, maxBytes));
    // A name left empty, as from "...", becomes "_".
    if (name.isEmpty())
        return QStringLiteral("_");
    return name;
}

bool UniqueNames::_taken(const QString &name) const
{
    // Only the hash of the case-folded name is kept, so "Anna.vcf" and "ANNA.VCF" count as the
    // same name.
    return _hashes.count(qHash(name.toCaseFolded())) > 0;
}

QString UniqueNames::take(const QString &name)
{
    QString chosen = name;
    if (_taken(chosen)) {
        // The number goes before the last dot, which counts as an extension only past the first
        // character: a taken "Anna.vcf" gives "Anna (2).vcf", then "Anna (3).vcf", while ".vcf"
        // gives ".vcf (2)".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 ? name.mid(dot) : QString();
        const QString stem = dot > 0 ? name.left(dot) : name;
        for (int n = 2;; ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n) + extension;
            // The stem is cut so that stem and suffix together fit in _maxBytes, and a dot or
            // blank left at its end is trimmed.
            const int room = _maxBytes - static_cast<int>(suffix.toUtf8().size());
            chosen = trimEnd(cutUtf8(stem, room)) + suffix;
            if (!_taken(chosen))
                break;
        }
    }
    // The chosen name is recorded, so a later take of the same name gets the next free number.
    _hashes.insert(qHash(chosen.toCaseFolded()));
    return chosen;
}

} // namespace exporttext
