#pragma once

#include <QString>

class QTextDocument;

// The stored rich-text document: a compact JSON array of insert operations,
// character attributes on text runs and line attributes on the "\n" that ends
// each line. These functions convert it to and from a QTextDocument whose
// formats look right in a QTextEdit (see rich_text_attributes.h).
namespace richtext {

// The document with nothing in it.
inline QString emptyDocumentJson()
{
    return QStringLiteral("[{\"insert\":\"\\n\"}]");
}

// Replaces the content of doc with the document in json, as one edit block.
// Everything is checked before doc is touched: on any fault a FormatError
// names it and doc stays as it was. Runs may be split anywhere; a missing
// final "\n" is supplied. Attributes and embedded items that the editor does
// not show are kept in the formats and come back out of toJson() unchanged.
void loadDocument(QTextDocument &doc, const QString &json);

// The compact JSON text of doc: neighbouring runs with the same attributes
// merged, attribute keys in a fixed order, non-ASCII characters as they are.
// Lenient about formats that rich text pasted into the editor brings.
QString toJson(const QTextDocument &doc);

} // namespace richtext
