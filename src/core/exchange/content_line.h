#pragma once

#include "util/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The line syntax that vCard (RFC 6350, and 3.0 of RFC 2426) and iCalendar
// (RFC 5545) share: "group.NAME;PARAM=value,value;PARAM="quoted":value",
// folded over several physical lines. Readers of both formats build on it.
namespace contentline {

// A line that cannot be read; lineNumber is the first physical line of the
// logical line (1-based), as an editor shows it.
class LineError : public FormatError
{
public:
    LineError(int lineNumber, const QString &message);
    int lineNumber() const { return _lineNumber; }
    // The message without the "Line N: " that what() begins with.
    const QString &reason() const { return _reason; }

private:
    int _lineNumber;
    QString _reason;
};

struct Parameter
{
    // Upper-case, as names compare without case.
    QString name;
    // Each value of a comma-separated list, quotes taken off and RFC 6868
    // caret escapes decoded.
    QStringList values;
};

// One logical line, unfolded.
struct ContentLine
{
    int lineNumber = 0;
    // "item1" of "item1.EMAIL"; empty when there is none.
    QString group;
    // Upper-case.
    QString name;
    std::vector<Parameter> parameters;
    // The value as written: still escaped, since only the property knows
    // whether it is text, a list or a structured value.
    QString value;

    // The first value of the parameter, none when absent.
    std::optional<QString> parameter(const QString &name) const;
    // Whether the parameter (such as TYPE) lists value, compared without case.
    // A value list written as "TYPE=work,voice" or as "TYPE=work;TYPE=voice"
    // counts the same.
    bool parameterHas(const QString &name, const QString &value) const;
};

// The logical lines of a text: CRLF or LF line ends; a line that begins with
// a space or a tab continues the one before it (the one blank is dropped).
// Empty lines are skipped. Each element is the unfolded text and the number
// of its first physical line.
struct RawLine
{
    int lineNumber = 0;
    QString text;
};
std::vector<RawLine> unfold(const QString &text);

// Parses one unfolded line. Throws LineError.
ContentLine parseLine(const RawLine &line);

// Undoes the escapes of a text value: "\\" "\," "\;" "\:" and "\n" or "\N"
// for a line break. A backslash before any other character is kept.
QString unescapeText(const QString &value);

// Splits a value at every separator not escaped by a backslash, and unescapes
// each part unless told not to (N, ADR, ORG use ";"; lists use ",").
QStringList splitEscaped(const QString &value, QChar separator, bool unescape = true);

// The bytes of a binary value: a "data:" URI (RFC 2397, Base64 or
// percent-encoded) or, with ENCODING=b or BASE64, Base64 text. None when the
// value is neither (a link to elsewhere). Throws LineError for bad Base64.
std::optional<QByteArray> binaryValue(const ContentLine &line);

// The text of a file in UTF-8, a byte order mark dropped. Throws FormatError
// for bytes that are not UTF-8.
QString decodeUtf8(const QByteArray &bytes);

} // namespace contentline
