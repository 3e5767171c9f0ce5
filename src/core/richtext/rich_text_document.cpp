/*
 * Loads and saves a rich-text document stored as a JSON array of insert operations. Loading first
 * parses and checks the whole JSON into styles, runs and lines, and only then rebuilds the
 * QTextDocument in one edit block, so a FormatError leaves the document as it was. Each
 * operation's attributes are split into char and line parts: the part the editor can show becomes
 * formatting, and the rest is kept as compact JSON in user properties so it can be written back.
 * Saving walks blocks and fragments, turns each distinct format into an interned attributes string
 * once, and lets OperationWriter merge neighbouring text with equal attributes. After each block
 * it writes a "\n" operation that carries the line attributes.
 */
#include "richtext/rich_text_document.h"

#include "richtext/rich_text_attributes.h"
#include "util/errors.h"
#include "util/json.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <array>
#include <string_view>
#include <vector>

namespace richtext {

namespace {

// The attribute keys in the order they are written; unknown keys follow.
constexpr std::array<std::string_view, 14> attributeKeys = {
    "bold",       "italic", "underline", "strike", "code",       "script",     "color",
    "background", "link",   "header",    "list",   "code-block", "blockquote", "indent",
};
// The values must match the positions in attributeKeys; renderAttributes indexes its slots with
// them.
enum KeyIndex {
    BoldKey,
    ItalicKey,
    UnderlineKey,
    StrikeKey,
    CodeKey,
    ScriptKey,
    ColorKey,
    BackgroundKey,
    LinkKey,
    HeaderKey,
    ListKey,
    CodeBlockKey,
    BlockquoteKey,
    IndentKey,
};

// A linear search over 14 keys; -1 marks an unknown key, which both take functions reject, so it
// ends up in the extras.
int keyIndex(std::string_view key)
{
    for (std::size_t i = 0; i < attributeKeys.size(); ++i)
        if (attributeKeys[i] == key)
            return int(i);
    return -1;
}

// These two arrays run in parallel: entry i of one names entry i of the other.
constexpr std::array<std::string_view, 4> listValues = {"ordered", "bullet", "unchecked", "checked"};
constexpr std::array<ListKind, 4> listKinds = {ListKind::Ordered, ListKind::Bullet, ListKind::Unchecked,
                                               ListKind::Checked};

// ------------------------------------------------------------------ reading

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "#AARRGGBB", or "#RRGGBB" for an opaque colour; anything else is not a colour of ours.
QColor parseColor(const Json &value)
{
    if (!value.is_string())
        return {};
    const std::string &text = value.get_ref<const std::string &>();
    // Accepts 7 or 9 characters only, so "#FFF" or a missing "#" gives an invalid colour and the
    // value is kept as an extra.
    if ((text.size() != 9 && text.size() != 7) || text[0] != '#')
        return {};
    quint32 argb = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return {};
        // Each digit shifts in four bits: "#102030" builds 0x102030, and the next step forces
        // alpha to 0xFF, giving 0xFF102030 for fromRgba.
        argb = argb << 4 | quint32(digit);
    }
    if (text.size() == 7)
        argb |= 0xFF000000u;
    return QColor::fromRgba(argb);
}

// Flags are only ever true; false is not a value of ours.
bool setFlag(const Json &value, bool &flag)
{
    // A false or non-boolean value returns false, so the caller keeps it unchanged as an extra.
    if (!value.is_boolean() || !value.get<bool>())
        return false;
    flag = true;
    return true;
}

bool setNumber(const Json &value, int max, int &number)
{
    if (!value.is_number_integer())
        return false;
    const auto given = value.get<std::int64_t>();
    // Zero, negatives and values above max are not shown: with maxHeader 3, "header":4 is kept as
    // an extra and the line shows no heading.
    if (given < 1 || given > max)
        return false;
    number = int(given);
    return true;
}

// Sets the attribute when the value is one the editor shows on text.
bool takeCharAttribute(int key, const Json &value, CharAttributes &chars)
{
    switch (key) {
    case BoldKey:
        return setFlag(value, chars.bold);
    case ItalicKey:
        return setFlag(value, chars.italic);
    case UnderlineKey:
        return setFlag(value, chars.underline);
    case StrikeKey:
        return setFlag(value, chars.strike);
    case CodeKey:
        return setFlag(value, chars.code);
    case ScriptKey:
        // Compares the JSON value with the string, so non-string values fall through to false.
        if (value == "sub")
            chars.script = Script::Sub;
        else if (value == "super")
            chars.script = Script::Super;
        else
            return false;
        return true;
    case ColorKey:
    case BackgroundKey: {
        const QColor color = parseColor(value);
        if (!color.isValid())
            return false;
        (key == ColorKey ? chars.color : chars.background) = color;
        return true;
    }
    case LinkKey:
        // An empty link string is not a link and is kept as an extra.
        if (!value.is_string() || value.get_ref<const std::string &>().empty())
            return false;
        chars.link = toQString(value.get_ref<const std::string &>());
        return true;
    default:
        return false;
    }
}

// Sets the attribute when the value is one the editor shows on a line.
bool takeLineAttribute(int key, const Json &value, LineAttributes &line)
{
    switch (key) {
    case HeaderKey:
        return setNumber(value, maxHeader, line.header);
    case ListKey:
        for (std::size_t i = 0; i < listValues.size(); ++i) {
            if (value == listValues[i]) {
                line.list = listKinds[i];
                return true;
            }
        }
        return false;
    case CodeBlockKey:
        return setFlag(value, line.codeBlock);
    case BlockquoteKey:
        return setFlag(value, line.blockquote);
    case IndentKey:
        return setNumber(value, maxIndent, line.indent);
    default:
        return false;
    }
}

// One operation's attributes, as they apply to its text and to its line breaks.
// What does not show on one of them is kept there as extras, except that a
// line attribute on text only repeats what its line break says.
struct Style
{
    CharAttributes chars;
    QString charExtras;
    LineAttributes line;
    QString lineExtras;
};

// Each key belongs to at most one of the two take functions. Keys neither one takes become char
// extras; any key that is not a line attribute becomes a line extra. For
// {"bold":true,"header":2,"x":1}: chars.bold is set, line.header is 2, char extras are {"x":1} and
// line extras are {"bold":true,"x":1}.
Style splitAttributes(const Json &attributes)
{
    Style style;
    Json charExtras = Json::object();
    Json lineExtras = Json::object();
    for (const auto &[key, value] : attributes.items()) {
        const int index = keyIndex(key);
        const bool onText = takeCharAttribute(index, value, style.chars);
        const bool onLine = takeLineAttribute(index, value, style.line);
        if (!onText && !onLine)
            charExtras[key] = value;
        if (!onLine)
            lineExtras[key] = value;
    }
    // Empty objects leave the strings empty, so no extras property is set later.
    if (!charExtras.empty())
        style.charExtras = toQString(charExtras.dump());
    if (!lineExtras.empty())
        style.lineExtras = toQString(lineExtras.dump());
    return style;
}

struct Run
{
    // Points at the insert object inside Parsed::json; text is empty for such a run.
    QString text; // empty for an embedded item
    const Json *embed = nullptr;
    std::size_t style = 0;
};

struct Line
{
    // The index in runs one past this line's last run.
    std::size_t runEnd = 0; // the line's runs end here and start where the previous line's end
    std::size_t style = 0;
};

// The document checked and cut into lines, before anything touches the QTextDocument.
struct Parsed
{
    Json json;
    // Index 0 is shared by every operation whose attributes are missing or empty.
    std::vector<Style> styles{Style{}}; // styles[0]: no attributes
    std::vector<Run> runs;
    std::vector<Line> lines;
};

[[noreturn]] void invalidOperation(const Json &element)
{
    throw FormatError(QStringLiteral("Invalid operation data: ") + toQString(element.dump()));
}

// A QTextDocument knows no carriage return and no paragraph separator inside
// a line (its cursor would break the line there), and keeps frame markers for
// itself: line breaks become "\n", frame markers become replacement characters.
QString normalisedText(const std::string &utf8)
{
    // Returns the converted text as is when none of the special characters occurs, which skips
    // both passes.
    QString text = toQString(utf8);
    const auto special = [](QChar c) {
        return c == u'\r' || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
    };
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    // CRLF is collapsed first so it makes one line break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : text) {
        if (c == u'\r' || c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

Parsed parse(const QString &text)
{
    Parsed parsed;
    const QByteArray utf8 = text.toUtf8();
    try {
        parsed.json = Json::parse(utf8.cbegin(), utf8.cend());
    } catch (const Json::parse_error &error) {
        throw FormatError(QStringLiteral("Document is not valid JSON: ") + QString::fromUtf8(error.what()));
    }
    if (!parsed.json.is_array())
        throw FormatError(QStringLiteral("Document must be a JSON array"));
    // An empty array is rejected rather than loaded as an empty document.
    if (parsed.json.empty())
        throw FormatError(QStringLiteral("Document is empty"));

    for (const Json &element : parsed.json) {
        if (!element.is_object())
            invalidOperation(element);
        const auto insert = element.find("insert");
        if (insert == element.end()) {
            if (element.contains("retain"))
                throw FormatError(QStringLiteral("Only insert operations are allowed, found \"retain\""));
            if (element.contains("delete"))
                throw FormatError(QStringLiteral("Only insert operations are allowed, found \"delete\""));
            invalidOperation(element);
        }
        if (!insert->is_string() && !insert->is_object())
            invalidOperation(element);
        std::size_t style = 0;
        if (const auto attributes = element.find("attributes"); attributes != element.end()) {
            if (!attributes->is_object())
                invalidOperation(element);
            // An empty attributes object uses style 0 instead of adding a new style.
            if (!attributes->empty()) {
                parsed.styles.push_back(splitAttributes(*attributes));
                style = parsed.styles.size() - 1;
            }
        }
        if (insert->is_object()) {
            // An object insert is one embedded item; it is never split into lines.
            parsed.runs.push_back({QString(), &*insert, style});
            continue;
        }
        const QString inserted = normalisedText(insert->get_ref<const std::string &>());
        qsizetype start = 0;
        // Each "\n" ends a line that takes this operation's style, and the text between breaks
        // becomes runs. Empty pieces add no run. For "a\n\nb": runs "a" and "b", and lines ending
        // at run 1 and again at run 1, the second being empty.
        while (start <= inserted.size()) {
            qsizetype end = inserted.indexOf(u'\n', start);
            const bool lineEnds = end >= 0;
            if (!lineEnds)
                end = inserted.size();
            if (end > start)
                parsed.runs.push_back({inserted.mid(start, end - start), nullptr, style});
            if (!lineEnds)
                break;
            parsed.lines.push_back({parsed.runs.size(), style});
            start = end + 1;
        }
    }
    // A reader is lenient about the final line break.
    if (parsed.lines.empty() || parsed.lines.back().runEnd != parsed.runs.size())
        parsed.lines.push_back({parsed.runs.size(), 0});
    return parsed;
}

QTextCharFormat runFormat(const Run &run, const Style &style, const LineLook &look)
{
    QTextCharFormat base;
    if (run.embed) {
        // An image shows as itself; any other item as the placeholder of an
        // image that cannot be loaded, visible and inert.
        QTextImageFormat image;
        // An "image" string names the image to load; other items keep an empty name.
        if (const auto source = run.embed->find("image"); source != run.embed->end() && source->is_string())
            image.setName(toQString(source->get_ref<const std::string &>()));
        // The whole item is stored so that it is written back exactly as it was read.
        image.setProperty(property::embed, toQString(run.embed->dump()));
        if (!style.charExtras.isEmpty())
            image.setProperty(property::embedExtras, style.charExtras);
        base = image;
    } else if (!style.charExtras.isEmpty()) {
        base.setProperty(property::charExtras, style.charExtras);
    }
    // The run's look properties come from its own chars but the line's look, so heading size and
    // code-block monospace apply to every run on the line.
    return styledCharFormat(base, style.chars, look);
}

void build(QTextDocument &doc, const Parsed &parsed)
{
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    // Clearing leaves one empty block, whose format the first line replaces instead of inserting a
    // new one.
    cursor.removeSelectedText();

    ListNesting lists;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < parsed.lines.size(); ++i) {
        const Line &line = parsed.lines[i];
        const Style &lineStyle = parsed.styles[line.style];
        const LineAttributes &attributes = lineStyle.line;
        const LineLook look = lineLook(attributes);

        QTextBlockFormat blockFormat = styledBlockFormat(QTextBlockFormat(), attributes);
        if (!lineStyle.lineExtras.isEmpty())
            blockFormat.setProperty(property::lineExtras, lineStyle.lineExtras);
        bool startsList = false;
        if (attributes.list == ListKind::None) {
            // A non-list line closes every open list, so a list after it starts numbering afresh.
            lists.interrupt();
        } else if (QTextList *list = lists.continued(attributes.list, attributes.indent)) {
            // styledBlockFormat cleared ObjectIndex, so setting it here is what joins the block to
            // the continued list.
            blockFormat.setObjectIndex(list->objectIndex());
        } else {
            startsList = true;
        }
        // What typing into the empty line looks like.
        const QTextCharFormat blockCharFormat =
            look == LineLook{} ? QTextCharFormat() : styledCharFormat(QTextCharFormat(), {}, look);
        if (i == 0) {
            // Replaces the remaining block's format, and with it any list it was in.
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(blockCharFormat);
        } else {
            cursor.insertBlock(blockFormat, blockCharFormat);
        }
        if (startsList)
            lists.started(cursor.createList(listFormat(attributes.list, attributes.indent)), attributes.list,
                          attributes.indent);

        for (std::size_t r = runStart; r < line.runEnd; ++r) {
            const Run &run = parsed.runs[r];
            const QTextCharFormat format = runFormat(run, parsed.styles[run.style], look);
            // An embedded item is inserted as one U+FFFC carrying its image format.
            cursor.insertText(run.embed ? QString(QChar::ObjectReplacementCharacter) : run.text, format);
        }
        runStart = line.runEnd;
    }
    cursor.endEditBlock();
}

// ------------------------------------------------------------------ writing

void appendEscaped(QString &out, QStringView text)
{
    // Copies unescaped stretches in chunks and escapes only quote, backslash and characters below
    // 0x20. Non-ASCII characters pass through as they are.
    static constexpr char16_t hex[] = u"0123456789abcdef";
    qsizetype chunk = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out.append(text.mid(chunk, i - chunk));
        chunk = i + 1;
        switch (c) {
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\\':
            out.append(u"\\\\");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        case u'\b':
            out.append(u"\\b");
            break;
        case u'\f':
            out.append(u"\\f");
            break;
        default: {
            const char16_t escape[] = {u'\\', u'u', u'0', u'0', hex[c >> 4], hex[c & 0xF]};
            out.append(QStringView(escape, 6));
        }
        }
    }
    out.append(text.mid(chunk));
}

QString quoted(QStringView text)
{
    QString out = QStringLiteral("\"");
    appendEscaped(out, text);
    out += u'"';
    return out;
}

QString colorText(const QColor &color)
{
    // rgba() is AARRGGBB, padded to eight hex digits; opaque red becomes "#FFFF0000". A colour
    // read as "#RRGGBB" is always written back in the 9-character form.
    return u'"' + QStringLiteral("#%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper() + u'"';
}

QString listText(ListKind kind)
{
    // Returns an empty string for None; callers only ask for a set list kind.
    for (std::size_t i = 0; i < listKinds.size(); ++i)
        if (listKinds[i] == kind)
            return u'"' + QLatin1StringView(listValues[i].data(), qsizetype(listValues[i].size())) + u'"';
    return {};
}

// The "attributes" object, or an empty text when there is nothing to write.
// Shown attributes come first, in the table's order, with kept ones filling
// the gaps; unknown keys follow in the order they were read.
QString renderAttributes(const CharAttributes *chars, const LineAttributes *line, const QString &extras)
{
    std::array<QString, attributeKeys.size()> values;
    const QString yes = QStringLiteral("true");
    if (chars) {
        if (chars->bold)
            values[BoldKey] = yes;
        if (chars->italic)
            values[ItalicKey] = yes;
        if (chars->underline)
            values[UnderlineKey] = yes;
        if (chars->strike)
            values[StrikeKey] = yes;
        if (chars->code)
            values[CodeKey] = yes;
        if (chars->script != Script::None)
            values[ScriptKey] =
                chars->script == Script::Sub ? QStringLiteral("\"sub\"") : QStringLiteral("\"super\"");
        if (chars->color.isValid())
            values[ColorKey] = colorText(chars->color);
        if (chars->background.isValid())
            values[BackgroundKey] = colorText(chars->background);
        if (!chars->link.isEmpty())
            values[LinkKey] = quoted(chars->link);
    }
    if (line) {
        if (line->header > 0)
            values[HeaderKey] = QString::number(line->header);
        if (line->list != ListKind::None)
            values[ListKey] = listText(line->list);
        if (line->codeBlock)
            values[CodeBlockKey] = yes;
        if (line->blockquote)
            values[BlockquoteKey] = yes;
        if (line->indent > 0)
            values[IndentKey] = QString::number(line->indent);
    }
    Json kept;
    if (!extras.isEmpty())
        kept = Json::parse(extras.toStdString(), nullptr, false);
    std::vector<std::pair<std::string, const Json *>> unknown;
    if (kept.is_object()) {
        for (const auto &[key, value] : kept.items()) {
            const int index = keyIndex(key);
            if (index < 0)
                unknown.emplace_back(key, &value);
            else if (values[std::size_t(index)].isEmpty())
                values[std::size_t(index)] = toQString(value.dump());
        }
    }
    QString out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].isEmpty())
            continue;
        // The first entry opens the object; later ones are separated by commas.
        out += out.isEmpty() ? u'{' : u',';
        out += u'"' + QLatin1StringView(attributeKeys[i].data(), qsizetype(attributeKeys[i].size())) +
               u"\":" + values[i];
    }
    for (const auto &[key, value] : unknown) {
        out += out.isEmpty() ? u'{' : u',';
        // The key goes through Json so that it is escaped the same way it was read.
        out += toQString(Json(key).dump()) + u':' + toQString(value->dump());
    }
    if (!out.isEmpty())
        out += u'}';
    return out;
}

// Writes the operations, merging neighbouring text with the same attributes.
// Attribute objects are interned, so comparing them is comparing numbers.
class OperationWriter
{
public:
    // Id 0 is the empty attributes string, so interning "" gives 0 and endOperation then writes no
    // attributes member.
    explicit OperationWriter(qsizetype sizeHint)
    {
        _out.reserve(sizeHint);
        _out += u'[';
        _attributes.push_back(QString());
        _ids.insert(QString(), 0);
    }

    // Equal attribute strings get the same id, which lets text() compare ids instead of strings.
    int intern(const QString &attributes)
    {
        const auto found = _ids.constFind(attributes);
        if (found != _ids.constEnd())
            return *found;
        _attributes.push_back(attributes);
        const int id = int(_attributes.size() - 1);
        _ids.insert(attributes, id);
        return id;
    }

    void text(QStringView text, int attributes)
    {
        // Text whose id matches the open string operation is appended to it: bold "ab" then bold
        // "cd" give one insert "abcd".
        if (!_open || attributes != _openAttributes) {
            close();
            startOperation();
            _out += u"\"";
            _open = true;
            _openAttributes = attributes;
        }
        appendEscaped(_out, text);
    }

    void embed(const QString &item, int attributes)
    {
        // An embed always gets its own operation, so any open text operation is closed first.
        close();
        startOperation();
        _out += item;
        endOperation(attributes);
    }

    QString finish()
    {
        close();
        _out += u']';
        return std::move(_out);
    }

private:
    void startOperation()
    {
        // Anything beyond the opening '[' means an earlier operation needs a comma.
        if (_out.size() > 1)
            _out += u',';
        _out += u"{\"insert\":";
    }

    void endOperation(int attributes)
    {
        if (attributes != 0)
            _out += u",\"attributes\":" + _attributes[std::size_t(attributes)];
        _out += u'}';
    }

    void close()
    {
        if (!_open)
            return;
        _out += u'"';
        endOperation(_openAttributes);
        _open = false;
    }

    QString _out;
    std::vector<QString> _attributes;
    QHash<QString, int> _ids;
    bool _open = false;
    int _openAttributes = 0;
};

// Dropped is an unnamed pasted image; its U+FFFC is not written at all.
enum class CharKind { Text, Embed, Dropped };

struct CharInfo
{
    int attributes = 0;
    // Text means a U+FFFC in this format is written as ordinary text.
    CharKind kind = CharKind::Text; // what a U+FFFC in this format is
    QString embed;
    int embedAttributes = 0;
};

struct LineInfo
{
    LineLook look;
    int attributes = 0;
};

int lookKey(const LineLook &look)
{
    // Header 0 to 3 times two plus the code-block bit gives 0 to 7, which stays under the 16 used
    // in charInfo's key; header 2 in a code block gives 5.
    return look.header * 2 + (look.codeBlock ? 1 : 0);
}

// Formats repeat throughout a document, so each is turned into attributes once.
class Serializer
{
public:
    // Reserves about a tenth more than the character count for quoting and markup, plus 64.
    explicit Serializer(const QTextDocument &doc) : _doc(doc), _writer(doc.characterCount() * 11 / 10 + 64) {}

    QString run()
    {
        for (QTextBlock block = _doc.begin(); block.isValid(); block = block.next()) {
            const LineInfo &line = lineInfo(block);
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                writeFragment(it.fragment(), line.look);
            // Every block ends with its line-break operation, including the last, so output always
            // ends with a break. The break merges with the preceding text when their attribute ids
            // match.
            _writer.text(u"\n", line.attributes);
        }
        return _writer.finish();
    }

private:
    const LineInfo &lineInfo(const QTextBlock &block)
    {
        // Whether an unfenced block is code depends on its text's font.
        const int index = block.blockFormatIndex();
        // An unfenced block with unbreakable lines may or may not be code depending on its font,
        // so it is never cached by format index.
        const bool cacheable = !block.blockFormat().nonBreakableLines();
        if (cacheable) {
            const auto found = _lines.constFind(index);
            if (found != _lines.constEnd())
                return *found;
        }
        const LineAttributes attributes = readLineAttributes(block);
        LineInfo info;
        info.look = lineLook(attributes);
        info.attributes = _writer.intern(
            renderAttributes(nullptr, &attributes, block.blockFormat().stringProperty(property::lineExtras)));
        if (cacheable)
            return *_lines.insert(index, info);
        // _uncached is overwritten by the next uncached block, so the returned reference only
        // lasts for the current block.
        _uncached = info;
        return _uncached;
    }

    const CharInfo &charInfo(const QTextFragment &fragment, const LineLook &look)
    {
        // The same char format reads differently under a different line look, so the key pairs the
        // format index with lookKey.
        const qint64 key = qint64(fragment.charFormatIndex()) * 16 + lookKey(look);
        const auto found = _chars.constFind(key);
        if (found != _chars.constEnd())
            return *found;
        const QTextCharFormat format = fragment.charFormat();
        const CharAttributes attributes = readCharAttributes(format, look);
        CharInfo info;
        info.attributes = _writer.intern(
            renderAttributes(&attributes, nullptr, format.stringProperty(property::charExtras)));
        // The item's own attributes come from embedExtras, while text sharing its format uses
        // charExtras.
        if (format.hasProperty(property::embed)) {
            info.kind = CharKind::Embed;
            info.embed = format.stringProperty(property::embed);
            info.embedAttributes = _writer.intern(
                renderAttributes(&attributes, nullptr, format.stringProperty(property::embedExtras)));
        } else if (format.isImageFormat()) {
            // An image pasted from elsewhere.
            const QString name = format.toImageFormat().name();
            // A named pasted image becomes an {"image": name} item with the fragment's attributes;
            // an unnamed one is dropped.
            info.kind = name.isEmpty() ? CharKind::Dropped : CharKind::Embed;
            info.embed = toQString(Json{{"image", toStd(name)}}.dump());
            info.embedAttributes = info.attributes;
        }
        return *_chars.insert(key, info);
    }

    void writeFragment(const QTextFragment &fragment, const LineLook &look)
    {
        const CharInfo &info = charInfo(fragment, look);
        const QString text = fragment.text();
        // A text-kind fragment is written whole, any U+FFFC in it included.
        if (info.kind == CharKind::Text) {
            _writer.text(text, info.attributes);
            return;
        }
        qsizetype start = 0;
        // Text around each U+FFFC is written as usual; the character itself becomes an embed or is
        // skipped when dropped.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QChar::ObjectReplacementCharacter)
                continue;
            if (i > start)
                _writer.text(QStringView(text).mid(start, i - start), info.attributes);
            if (info.kind == CharKind::Embed)
                _writer.embed(info.embed, info.embedAttributes);
            start = i + 1;
        }
        if (start < text.size())
            _writer.text(QStringView(text).mid(start), info.attributes);
    }

    const QTextDocument &_doc;
    OperationWriter _writer;
    QHash<int, LineInfo> _lines;
    LineInfo _uncached;
    QHash<qint64, CharInfo> _chars;
};

} // namespace

void loadDocument(QTextDocument &doc, const QString &json)
{
    // Parsing finishes, or throws FormatError, before the document is touched.
    const Parsed parsed = parse(json);
    build(doc, parsed);
}

QString toJson(const QTextDocument &doc)
{
    return Serializer(doc).run();
}

} // namespace richtext
