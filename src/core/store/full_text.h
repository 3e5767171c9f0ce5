#pragma once

#include "records/search_record.h"
#include "util/json.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The words a user typed into records, in a form the index can search: what
// goes into the full-text table, and how a user's text becomes a query that
// can never be read as query syntax.
namespace fulltext {

// The snippet of a hit marks each matched word with these two characters
// (from Unicode's private use area; they are removed from indexed text, so
// they never come from a record).
inline constexpr char16_t highlightStart = u'\uE000';
inline constexpr char16_t highlightEnd = u'\uE001';

// The plain text of a stored rich-text document: its text runs joined, as
// QTextDocument::toPlainText gives it, without embedded items. A text that
// is not a document is taken as it stands.
QString plainTextOfDocument(const QString &json);

// Every text of a record's JSON object that a user typed, apart from its
// title: the plain text of its notes, descriptions, a person's form fields,
// the names of meeting and project items and the tags of its links, one
// per line.
QString bodyOfRecord(const Json &record);
QString bodyOfRecordJson(const QString &json);
QString bodyOfRecordJson(const QByteArray &utf8);

// The names of the files attached to a record: the entries of its
// attachments folder, in name order, one a line (none when the folder is
// missing). Copies still under way are left out.
QString attachmentNames(const QString &folder);

// body with the attachment names added as lines of their own.
QString withAttachmentNames(QString body, const QString &folder);

// The FTS5 query for what a user typed: each word a quoted term, text
// between double quotes a quoted phrase, and the last word a prefix. Words
// without a letter or digit are left out, and so is a lone double quote.
// Empty when nothing searchable remains.
QString matchExpression(const QString &text);

// The snippet without its highlight marks.
QString plainSnippet(const QString &snippet);

} // namespace fulltext

// One record found by its text, with a line of the text around the matched
// words (highlighted with fulltext::highlightStart and highlightEnd).
struct FullTextHit
{
    SearchRecord record;
    QString snippet;
};
