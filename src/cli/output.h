#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace cli {

// One line of a record listing.
struct ListedRecord
{
    QString id;
    QString type;
    QString title;
};

// Standard output gets exactly these bytes: record JSON is shown as stored.
void writeOut(const QByteArray &bytes);
void writeOutLine(const QString &line);
void writeErrLine(const QString &line);
// "tessary-cli: " + message on standard error.
void reportError(const QString &message);

// A field of a tab-separated line: tabs and line breaks inside it would
// split the line, so they become blanks; other control characters become
// "\xNN".
QString lineField(const QString &text);
// Control characters (C0, DEL, C1) as "\xNN", so that text from a file never
// drives the terminal; line breaks and tabs stay when keepLineBreaks is set.
QString escapeControls(const QString &text, bool keepLineBreaks = false);

// id TAB type TAB title per record, or a JSON array of {"id","type","title"}.
void printRecords(const std::vector<ListedRecord> &records, bool json);

// Prints what printRecords prints, byte for byte, one record at a time, so
// that a listing of any length is shown as it is read and never held whole.
class RecordPrinter
{
public:
    explicit RecordPrinter(bool json) : _json(json) {}

    void print(const ListedRecord &record);
    // Ends the listing (the JSON array's closing bracket).
    void finish();
    bool empty() const { return _printed == 0; }

private:
    bool _json;
    qint64 _printed = 0;
};

} // namespace cli
