#pragma once

#include <QString>

#include <vector>

class KSRecord;

// The Markdown form of records: YAML front matter with the record's fields
// and links, then its body, with the rich-text notes turned into Markdown
// (CommonMark with the GitHub extensions for strike-through, check lists and
// tables).
namespace markdown {

// The notes document (the stored rich-text JSON) as Markdown. Headings,
// bold, italic, underline (<u>), strike-through (~~), inline code, sub- and
// superscript (<sub>, <sup>), links, bullet, numbered and check lists nested
// by their indent (four blanks a level), code blocks and quotes; colours are
// dropped. Text is escaped so that it reads back as the same text. A text
// that is not such a document comes out as one escaped paragraph of itself.
QString fromRichText(const QString &json);

// The plain text of a notes document, lines joined with "\n", without the
// final line break; a text that is not a document comes back as it is.
QString plainText(const QString &json);

// Text escaped for a Markdown paragraph or table cell.
QString escapeInline(const QString &text);

// A YAML double-quoted scalar holding text exactly.
QString yamlString(const QString &text);

// A relative link target: each path segment percent-encoded where it holds
// blanks or characters that end or confuse a link.
QString linkTarget(const QString &relativePath);

// One attached file as the record's Markdown links it.
struct Attachment
{
    QString name;
    // Relative to the Markdown file.
    QString relativePath;
};

// The whole Markdown file of a record.
QString recordFile(const KSRecord &record, const std::vector<Attachment> &attachments);

} // namespace markdown
