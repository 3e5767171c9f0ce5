/*
 * Builds the plain text that full-text search indexes for a record, and turns search text typed by
 * the user into an FTS5 match expression. bodyOfRecord joins with line breaks the plain text of
 * the notes document, the record's string fields, the strings in the objects of its arrays, link
 * descriptions and link tags; the names of the files in an attachment folder can be appended.
 * plainSnippet strips the highlight marker characters from a snippet.
 */
#include "store/full_text.h"

#include "util/file_copy_queue.h"

#include <QDir>
#include <QStringList>

namespace fulltext {

namespace {

// Empty text is skipped and a line break goes only between two parts, so the body has no blank
// lines.
void append(QString &body, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!body.isEmpty())
        body += u'\n';
    body += text;
}

void appendString(QString &body, const Json &value)
{
    if (value.is_string())
        append(body, toQString(value.get_ref<const std::string &>()));
}

// Keys of a record that hold no typed words: machine values, or the
// document that is read as plain text apart.
bool isTypedText(const std::string &key)
{
    // Excludes an empty key, keys starting with an underscore, notes (which is read apart as a
    // document) and the two date fields.
    return !key.empty() && key[0] != '_' && key != "notes" && key != "dueDate" && key != "completedDate";
}

bool hasWordCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

} // namespace

// Concatenates the string inserts; embeds, whose insert is not a string, add nothing. Example:
// [{"insert":"Hi\n"}] gives "Hi".
QString plainTextOfDocument(const QString &json)
{
    if (json.isEmpty())
        return {};
    Json document;
    try {
        const QByteArray bytes = json.toUtf8();
        document = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception &) {
        // Text that is not JSON, or JSON that is not an array, is indexed as it is.
        return json;
    }
    if (!document.is_array())
        return json;
    QString text;
    for (const Json &op : document) {
        if (!op.is_object())
            continue;
        const auto insert = op.find("insert");
        if (insert != op.end() && insert->is_string())
            text += toQString(insert->get_ref<const std::string &>());
    }
    // The document always ends with the line break that closes its last line;
    // toPlainText has none there.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QString bodyOfRecord(const Json &record)
{
    QString body;
    if (!record.is_object())
        return body;
    // The notes come first, then the other fields in the order the object iterates them.
    if (const auto notes = record.find("notes"); notes != record.end() && notes->is_string())
        append(body, plainTextOfDocument(toQString(notes->get_ref<const std::string &>())));
    for (const auto &[key, value] : record.items()) {
        if (!isTypedText(key))
            continue;
        if (value.is_string()) {
            appendString(body, value);
        } else if (value.is_array()) {
            // Items of meetings and projects: their names.
            for (const Json &item : value) {
                if (!item.is_object())
                    continue;
                for (const auto &[itemKey, itemValue] : item.items()) {
                    // Every string of an item is taken except its id.
                    if (itemKey != "id")
                        appendString(body, itemValue);
                }
            }
        }
    }
    // Tags are gathered over all links without duplicates and appended once, separated by spaces,
    // after all the descriptions.
    if (const auto links = record.find("_links"); links != record.end() && links->is_array()) {
        QStringList tags;
        for (const Json &link : *links) {
            if (!link.is_object())
                continue;
            if (const auto linkTags = link.find("_tags"); linkTags != link.end() && linkTags->is_array()) {
                for (const Json &tag : *linkTags) {
                    if (tag.is_string()) {
                        const QString name = toQString(tag.get_ref<const std::string &>());
                        if (!tags.contains(name))
                            tags.append(name);
                    }
                }
            }
            if (const auto description = link.find("_description"); description != link.end())
                appendString(body, *description);
        }
        append(body, tags.join(u' '));
    }
    return body;
}

// Sorted by name, with hidden and system files included; names that FileCopy marks as partial are
// left out.
QString attachmentNames(const QString &folder)
{
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([](const QString &name) { return FileCopy::isPartialName(name); });
    return names.join(u'\n');
}

QString withAttachmentNames(QString body, const QString &folder)
{
    append(body, attachmentNames(folder));
    return body;
}

QString bodyOfRecordJson(const QString &json)
{
    return bodyOfRecordJson(json.toUtf8());
}

QString bodyOfRecordJson(const QByteArray &bytes)
{
    try {
        return bodyOfRecord(Json::parse(bytes.constData(), bytes.constData() + bytes.size()));
    } catch (const Json::exception &) {
        return {};
    }
}

// Splits the text at whitespace and at double quotes; a pair of quotes makes a phrase. Terms with
// no letter or digit are dropped, each term is quoted, and the last one gets * as a prefix match
// unless it is a phrase. Example: ab "c  d" e gives "ab" "c d" "e"*; empty input gives an empty
// expression.
QString matchExpression(const QString &text)
{
    struct Term
    {
        QString text;
        bool phrase;
    };
    std::vector<Term> terms;
    const auto add = [&terms](const QString &term, bool phrase) {
        if (hasWordCharacter(term))
            terms.push_back({term, phrase});
    };
    // A double quote opens a phrase only when another one closes it; a lone
    // one is a separator.
    QString word;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            add(word, false);
            word.clear();
            if (close < 0)
                continue;
            // Whitespace in the phrase is collapsed to single spaces and trimmed.
            add(text.mid(i + 1, close - i - 1).simplified(), true);
            // The loop's increment then moves past the closing quote.
            i = close;
        } else if (c.isSpace()) {
            add(word, false);
            word.clear();
        } else {
            word += c;
        }
    }
    add(word, false);

    QString expression;
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i > 0)
            expression += QLatin1Char(' ');
        // Inside an FTS5 string every character is text; no double quote
        // is left in a term to end it.
        expression += QLatin1Char('"');
        expression += terms[i].text;
        expression += QLatin1Char('"');
        if (i + 1 == terms.size() && !terms[i].phrase)
            expression += QLatin1Char('*');
    }
    return expression;
}

// Removes every highlight marker, leaving the snippet's plain text.
QString plainSnippet(const QString &snippet)
{
    QString plain = snippet;
    plain.remove(QChar(highlightStart));
    plain.remove(QChar(highlightEnd));
    return plain;
}

} // namespace fulltext
