/*
 * Reads content lines. unfold joins folded physical lines into RawLines with their first line
 * numbers, and parseLine splits each into group, upper-cased name, parameters and raw value. The
 * value helpers then unescape text, split structured values, decode binary data and check UTF-8,
 * as the property being read requires. Errors carry the line number through LineError, whose
 * message is translated in the "Import" context.
 */
#include "content_line.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QUrl>

namespace contentline {

namespace {

bool isNameChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_';
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Import", text);
}

// RFC 6868: "^n" is a line break, "^'" a double quote, "^^" a caret; a
// caret before anything else stays as it is.
QString decodeCarets(const QString &value)
{
    // Without a caret nothing can change, so the input returns unchanged. Example: "a^'b^'^^"
    // becomes a"b"^, while a caret at the end, or before another character as in "^x", is copied
    // as it is.
    if (!value.contains(u'^'))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'^' && i + 1 < value.size()) {
            const QChar next = value[i + 1];
            if (next == u'n' || next == u'N') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u'\'') {
                out += u'"';
                ++i;
                continue;
            }
            if (next == u'^') {
                out += u'^';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

// what() carries the translated "Line N: " prefix; reason() keeps the message alone for callers
// that show the number themselves.
LineError::LineError(int lineNumber, const QString &message)
    : FormatError(QCoreApplication::translate("Import", "Line %1: %2").arg(lineNumber).arg(message)),
      _lineNumber(lineNumber), _reason(message)
{
}

std::optional<QString> ContentLine::parameter(const QString &wanted) const
{
    for (const Parameter &p : parameters) {
        // Stored names are upper-case, so the wanted name must be upper-case to match. Only the
        // first parameter of that name with at least one value counts.
        if (p.name == wanted && !p.values.isEmpty())
            return p.values.first();
    }
    return std::nullopt;
}

bool ContentLine::parameterHas(const QString &wanted, const QString &value) const
{
    // Every parameter of that name is searched, so repeated TYPE parameters and comma lists give
    // the same answer; only the value ignores case.
    for (const Parameter &p : parameters) {
        if (p.name != wanted)
            continue;
        for (const QString &v : p.values) {
            if (v.compare(value, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

std::vector<RawLine> unfold(const QString &text)
{
    std::vector<RawLine> lines;
    int number = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        // Every physical line is counted, blank or folded, so numbers match an editor's.
        ++number;
        QStringView line = QStringView(text).mid(start, end - start);
        // Lines end at LF and a CR before it is dropped, so CRLF and LF files read alike.
        if (line.endsWith(u'\r'))
            line.chop(1);
        start = end + 1;
        // Only the single leading blank goes: "NOTE:ab" followed by " cd" gives "NOTE:abcd"
        // numbered 1. A continuation before any kept line stays a line of its own, blank included.
        if (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t') && !lines.empty()) {
            lines.back().text += line.mid(1);
            continue;
        }
        // Blank or whitespace-only lines are skipped but still counted.
        if (line.trimmed().isEmpty())
            continue;
        lines.push_back({number, line.toString()});
    }
    return lines;
}

ContentLine parseLine(const RawLine &raw)
{
    const QString &text = raw.text;
    ContentLine line;
    line.lineNumber = raw.lineNumber;
    qsizetype i = 0;
    // readName moves the shared index i over letters, digits, '-' and '_' and returns what it
    // passed, empty when i is already on another character.
    const auto readName = [&]() {
        const qsizetype from = i;
        while (i < text.size() && isNameChar(text[i]))
            ++i;
        return text.mid(from, i - from);
    };

    QString name = readName();
    // A dot after the first name makes it the group: "item1.EMAIL" gives group "item1", kept in
    // its case, and name "EMAIL".
    if (i < text.size() && text[i] == u'.') {
        line.group = name;
        ++i;
        name = readName();
    }
    if (name.isEmpty())
        throw LineError(raw.lineNumber, tr("a property name is missing in \"%1\"").arg(text.left(40)));
    line.name = name.toUpper();

    // Each ';' starts a parameter; the loop stops at the first other character, which must be the
    // ':' before the value.
    while (i < text.size() && text[i] == u';') {
        ++i;
        Parameter parameter;
        const QString parameterName = readName();
        if (parameterName.isEmpty())
            throw LineError(raw.lineNumber, tr("a parameter of %1 has no name").arg(line.name));
        if (i < text.size() && text[i] == u'=') {
            parameter.name = parameterName.toUpper();
            ++i;
            while (true) {
                QString value;
                // A quoted value runs to the next double quote and may hold ';', ':' and ','; a
                // quote inside it can only be written as ^'.
                if (i < text.size() && text[i] == u'"') {
                    const qsizetype close = text.indexOf(u'"', i + 1);
                    if (close < 0)
                        throw LineError(
                            raw.lineNumber,
                            tr("the quoted value of parameter %1 has no closing quote").arg(parameter.name));
                    value = text.mid(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const qsizetype from = i;
                    // An unquoted value ends at ';', ':' or ','; a quote inside it is an error,
                    // not the start of a quoted part.
                    while (i < text.size() && text[i] != u';' && text[i] != u':' && text[i] != u',') {
                        if (text[i] == u'"')
                            throw LineError(
                                raw.lineNumber,
                                tr("a quote inside the value of parameter %1").arg(parameter.name));
                        ++i;
                    }
                    value = text.mid(from, i - from);
                }
                parameter.values.append(decodeCarets(value));
                // A comma starts the next value of the same parameter: TYPE=work,voice gives the
                // values work and voice.
                if (i < text.size() && text[i] == u',') {
                    ++i;
                    continue;
                }
                break;
            }
        } else {
            // vCard 2.1 names a type alone: ";HOME" stands for ";TYPE=HOME".
            parameter.name = QStringLiteral("TYPE");
            parameter.values.append(parameterName);
        }
        line.parameters.push_back(std::move(parameter));
    }
    if (i >= text.size() || text[i] != u':')
        throw LineError(raw.lineNumber, tr("%1 has no \":\" before its value").arg(line.name));
    line.value = text.mid(i + 1);
    return line;
}

QString unescapeText(const QString &value)
{
    if (!value.contains(u'\\'))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end is kept as it is.
        if (c != u'\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u'n' || next == u'N')
            out += u'\n';
        else if (next == u'\\' || next == u',' || next == u';' || next == u':')
            out += next;
        else {
            // For any other escape, the backslash and the character after it are both kept.
            out += c;
            out += next;
        }
    }
    return out;
}

QStringList splitEscaped(const QString &value, QChar separator, bool unescape)
{
    QStringList parts;
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash hides the next character from the split: with ';', "a\;b;c" gives "a;b" and
        // "c" when unescaping, or "a\;b" and "c" when not.
        if (value[i] == u'\\') {
            ++i;
            continue;
        }
        if (value[i] == separator) {
            const QString part = value.mid(from, i - from);
            parts.append(unescape ? unescapeText(part) : part);
            from = i + 1;
        }
    }
    // The text after the last separator is always added, so "a;" gives "a" and an empty part, and
    // a value with no separator gives one part.
    parts.append(unescape ? unescapeText(value.mid(from)) : value.mid(from));
    return parts;
}

std::optional<QByteArray> binaryValue(const ContentLine &line)
{
    const auto fromBase64 = [&line](QStringView text) {
        // Blanks and tabs that unfolding left inside the data are removed before decoding; any
        // invalid character makes the decoding fail.
        QByteArray ascii = text.toLatin1();
        ascii.replace(' ', "").replace('\t', "");
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw LineError(line.lineNumber, tr("the Base64 data of %1 cannot be decoded").arg(line.name));
        return *decoded;
    };
    const std::optional<QString> encoding = line.parameter(QStringLiteral("ENCODING"));
    // ENCODING=b or ENCODING=BASE64, compared without case, marks the whole value as Base64.
    if (encoding && (encoding->compare(u"b", Qt::CaseInsensitive) == 0 ||
                     encoding->compare(u"BASE64", Qt::CaseInsensitive) == 0))
        return fromBase64(line.value);
    if (line.value.startsWith(u"data:", Qt::CaseInsensitive)) {
        const qsizetype comma = line.value.indexOf(u',');
        if (comma < 0)
            throw LineError(line.lineNumber, tr("the data URI of %1 has no \",\"").arg(line.name));
        // The header is the text between "data:" and the first comma, such as "image/png;base64";
        // only its ";base64" ending decides the decoding, and the media type is not checked.
        const QStringView header = QStringView(line.value).mid(5, comma - 5);
        const QStringView data = QStringView(line.value).mid(comma + 1);
        if (header.endsWith(u";base64", Qt::CaseInsensitive))
            return fromBase64(data);
        // Without ";base64", the data is percent-decoded bytes.
        return QByteArray::fromPercentEncoding(data.toUtf8());
    }
    return std::nullopt;
}

QString decodeUtf8(const QByteArray &bytes)
{
    // The whole file is decoded in one stateless pass, and hasError reports any byte sequence that
    // is not UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DecodeError(tr("The file is not UTF-8 text"));
    // A byte order mark decodes to U+FEFF at the start and is removed.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace contentline
