#pragma once

#include <QByteArray>
#include <QString>

#include <unordered_set>

// Small text rules shared by the export writers: content lines of vCard and
// iCalendar files, and file names that every common file system accepts.
namespace exporttext {

// A content line of a vCard (RFC 6350) or iCalendar (RFC 5545) file, in
// UTF-8, folded so that no line is longer than 75 octets (a continuation line
// starts with one blank, which counts), never inside a UTF-8 sequence, and
// ended with CRLF.
QByteArray foldLine(const QByteArray &line);

// Text for a TEXT value of either format: backslash, comma, semicolon and
// line breaks escaped as "\\", "\,", "\;" and "\n". A CR LF pair or a lone CR
// counts as one line break.
QString escapeText(const QString &text);

// The longest start of text that takes at most maxBytes bytes in UTF-8,
// never splitting a character (nor a surrogate pair).
QString cutUtf8(const QString &text, int maxBytes);

// A name for a file or folder that Windows, macOS and Linux all accept:
// "/ \ : * ? " < > |" and control characters become "_", the end loses dots
// and blanks, a reserved Windows device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, with or without an extension) gets a leading "_", and the UTF-8
// length is at most maxBytes. An empty result becomes "_".
QString safeFileName(const QString &text, int maxBytes = 120);

// Hands out file names that are unique within one folder, also where the file
// system ignores case: a name already taken gets " (2)", " (3)" ... before its
// extension, still within maxBytes. Keeps only a hash of each name.
class UniqueNames
{
public:
    explicit UniqueNames(int maxBytes = 120) : _maxBytes(maxBytes) {}
    // name must already be safe (safeFileName).
    QString take(const QString &name);

private:
    bool _taken(const QString &name) const;
    int _maxBytes;
    std::unordered_set<size_t> _hashes;
};

} // namespace exporttext
