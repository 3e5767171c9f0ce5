/*
 * Writes results to standard output as raw bytes and messages to standard error with control
 * characters escaped. It also makes text safe as a tab-separated field, and prints record listings
 * either as lines or as one JSON array built up record by record.
 */
#include "output.h"

#include "util/json.h"

#include <cstdio>

namespace cli {

void writeOut(const QByteArray &bytes)
{
    // No escaping here: record JSON reaches standard output byte for byte.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void writeOutLine(const QString &line)
{
    writeOut(line.toUtf8() + '\n');
}

void writeErrLine(const QString &line)
{
    // Line breaks and tabs stay so that multi-line messages keep their shape; other control
    // characters become \xNN.
    const QByteArray bytes = escapeControls(line, true).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

void reportError(const QString &message)
{
    writeErrLine(QStringLiteral("tessary-cli: ") + message);
}

namespace {

bool isControl(char16_t c)
{
    // C0 (below 0x20), DEL (0x7f) and C1 (0x80 to 0x9f).
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

QString escaped(char16_t c)
{
    // Upper-case hex padded to two digits: 0x1b gives "\x1B", 0x07 gives "\x07".
    return QStringLiteral("\\x") +
           QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(2, u'0');
}

} // namespace

QString escapeControls(const QString &text, bool keepLineBreaks)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Carriage return is kept along with line feed and tab only when keepLineBreaks is set.
        if (isControl(u) && !(keepLineBreaks && (u == u'\n' || u == u'\t' || u == u'\r')))
            result += escaped(u);
        else
            result += c;
    }
    return result;
}

QString lineField(const QString &text)
{
    QString field = text;
    for (QChar &c : field) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    // What is left of the control characters (escape, NUL, ...) would reach
    // the terminal as commands; they are shown as \xNN instead.
    return escapeControls(field);
}

void printRecords(const std::vector<ListedRecord> &records, bool json)
{
    RecordPrinter printer(json);
    for (const ListedRecord &record : records)
        printer.print(record);
    printer.finish();
}

void RecordPrinter::print(const ListedRecord &record)
{
    if (!_json) {
        writeOutLine(lineField(record.id) + u'\t' + lineField(record.type) + u'\t' + lineField(record.title));
        ++_printed;
        return;
    }
    Json object = Json::object();
    object["id"] = toStd(record.id);
    object["type"] = toStd(record.type);
    object["title"] = toStd(record.title);
    // An element of an array dumped with an indent of 2 is the element
    // dumped alone, every line indented by 2 more.
    QByteArray text = _printed == 0 ? QByteArrayLiteral("[\n  ") : QByteArrayLiteral(",\n  ");
    text += QByteArray::fromStdString(object.dump(2)).replace('\n', QByteArrayLiteral("\n  "));
    writeOut(text);
    ++_printed;
}

void RecordPrinter::finish()
{
    // With no records the output is "[]\n", the same as an empty array dumped whole; otherwise the
    // last element's line is ended and the bracket closed.
    if (_json)
        writeOut(_printed == 0 ? QByteArrayLiteral("[]\n") : QByteArrayLiteral("\n]\n"));
}

} // namespace cli
