/*
 * Turns a record into one Markdown file: YAML front matter with its fields and links, then a
 * level-one title, a person's field table, the notes and an attachment list. The notes are a JSON
 * array of insert operations. parseDocument splits them into lines of runs, putting character
 * attributes on runs and line attributes on lines. fromLines groups consecutive lines into code,
 * list, quote, heading or paragraph blocks. InlineWriter renders a line's runs with a stack of
 * open marks, and escaping helpers keep user text from being read as Markdown, YAML or link
 * syntax.
 */
#include "markdown_writer.h"

#include "records/ks_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "util/json.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace markdown {

namespace {

// One run of text of a line, or one embedded item, with its character
// attributes.
struct Run
{
    // Empty for an embedded item; the attributes hold only character formatting, because line
    // formatting is split off into Line.
    QString text;
    Json attributes = Json::object();
    // The address of an embedded picture; embedded items of other kinds
    // have no Markdown form and are left out.
    std::optional<QString> image;
};

// One line of the document: its runs in order, plus the attributes carried by the line break that
// ends it.
struct Line
{
    std::vector<Run> runs;
    // Copied from the attributes of the insert holding the break that closes this line, so a
    // heading mark sits on the newline, not on the text.
    Json attributes = Json::object();
};

// parseDocument uses this to decide, key by key, whether an attribute goes to the line or to the
// run; any key not among these seven is treated as character formatting.
bool isLineAttribute(const std::string &key)
{
    static const std::array<const char *, 7> keys = {"header", "list",  "code-block", "blockquote",
                                                     "indent", "align", "direction"};
    return std::any_of(keys.begin(), keys.end(), [&key](const char *k) { return key == k; });
}

// The document's lines; none when the text is not a document.
std::optional<std::vector<Line>> parseDocument(const QString &jsonText)
{
    // The text goes through toStdString, which is UTF-8, so non-ASCII text survives the JSON
    // parse.
    Json doc;
    try {
        doc = Json::parse(jsonText.toStdString());
    } catch (const Json::exception &) {
        // Malformed JSON gives nullopt, and fromRichText then falls back to escaping the raw text
        // line by line.
        return std::nullopt;
    }
    if (!doc.is_array() || doc.empty())
        return std::nullopt;
    // Begins with one empty line, which receives every run seen before the first line break.
    std::vector<Line> lines(1);
    for (const Json &op : doc) {
        if (!op.is_object() || !op.contains("insert"))
            return std::nullopt;
        Json charAttributes = Json::object();
        Json lineAttributes = Json::object();
        // Attributes with a null value are skipped, so a format set to null counts as absent.
        if (const auto found = op.find("attributes"); found != op.end() && found->is_object()) {
            for (const auto &[key, value] : found->items()) {
                if (value.is_null())
                    continue;
                (isLineAttribute(key) ? lineAttributes : charAttributes)[key] = value;
            }
        }
        const Json &insert = op.at("insert");
        // An object insert is an embedded item: it becomes one run with no text, in the current
        // line, and never splits a line.
        if (insert.is_object()) {
            Run run;
            run.attributes = charAttributes;
            if (const auto image = insert.find("image"); image != insert.end() && image->is_string())
                run.image = QString::fromStdString(image->get<std::string>());
            lines.back().runs.push_back(std::move(run));
            continue;
        }
        if (!insert.is_string())
            return std::nullopt;
        const QString text = QString::fromStdString(insert.get<std::string>());
        // Each part after the first means a break was crossed. For an insert of "\n" with {header:
        // 1}, the parts are "" and "": at i = 1 the current line gets {header: 1} and a new empty
        // line starts.
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                // The line break belongs to this insert, so this insert's line attributes describe
                // the line the break ends.
                lines.back().attributes = lineAttributes;
                lines.emplace_back();
            }
            if (!parts[i].isEmpty()) {
                auto &runs = lines.back().runs;
                // A reader accepts any split: runs with the same attributes
                // are one run.
                if (!runs.empty() && !runs.back().image && runs.back().attributes == charAttributes)
                    runs.back().text += parts[i];
                else
                    runs.push_back({parts[i], charAttributes, std::nullopt});
            }
        }
    }
    // The text after the last line break (a document always ends with one).
    if (lines.back().runs.empty())
        lines.pop_back();
    return lines;
}

// Character formatting as Markdown marks, outermost first.
enum class MarkKind { Link, Underline, Strike, Bold, Italic, Script, Code };

// Two marks are equal only with the same kind and value, so links to different addresses are
// different marks and one closes before the next opens.
struct Mark
{
    MarkKind kind;
    QString value;
    bool operator==(const Mark &) const = default;
};

// True only for a JSON boolean true; a string "true" or the number 1 reads as false.
bool flag(const Json &attributes, const char *key)
{
    const auto found = attributes.find(key);
    return found != attributes.end() && found->is_boolean() && found->get<bool>();
}

// Empty for an absent key or a value that is not a string, so callers treat both like an unset
// attribute.
QString textAttribute(const Json &attributes, const char *key)
{
    const auto found = attributes.find(key);
    if (found == attributes.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// Marks are pushed in MarkKind order, so the list is outermost first and Code, when present, is
// always last; InlineWriter::add relies on both. A script value other than "sub" or "super" adds
// no mark.
std::vector<Mark> marksOf(const Json &attributes)
{
    std::vector<Mark> marks;
    if (const QString link = textAttribute(attributes, "link"); !link.isEmpty())
        marks.push_back({MarkKind::Link, link});
    if (flag(attributes, "underline"))
        marks.push_back({MarkKind::Underline, {}});
    if (flag(attributes, "strike"))
        marks.push_back({MarkKind::Strike, {}});
    if (flag(attributes, "bold"))
        marks.push_back({MarkKind::Bold, {}});
    if (flag(attributes, "italic"))
        marks.push_back({MarkKind::Italic, {}});
    if (const QString script = textAttribute(attributes, "script");
        script == QLatin1String("sub") || script == QLatin1String("super"))
        marks.push_back({MarkKind::Script, script});
    if (flag(attributes, "code"))
        marks.push_back({MarkKind::Code, {}});
    return marks;
}

// A link's address as it was typed, only with what would end or break the
// link encoded: an address is already encoded as far as it needs to be.
QString addressTarget(const QString &address)
{
    QString out;
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u == 0x7F || u == '(' || u == ')' || u == '<' || u == '>')
            out += QStringLiteral("%%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// Code has no opener, because code text is wrapped whole by codeSpan rather than opened as a mark,
// so it returns an empty string.
QString opener(const Mark &mark)
{
    switch (mark.kind) {
    case MarkKind::Link:
        return QStringLiteral("[");
    case MarkKind::Underline:
        return QStringLiteral("<u>");
    case MarkKind::Strike:
        return QStringLiteral("~~");
    case MarkKind::Bold:
        return QStringLiteral("**");
    case MarkKind::Italic:
        return QStringLiteral("*");
    case MarkKind::Script:
        return mark.value == QLatin1String("sub") ? QStringLiteral("<sub>") : QStringLiteral("<sup>");
    case MarkKind::Code:
        break;
    }
    return {};
}

// A link's closer carries its address. Strike, bold and italic close with the same marks they open
// with.
QString closer(const Mark &mark)
{
    switch (mark.kind) {
    case MarkKind::Link:
        return QStringLiteral("](") + addressTarget(mark.value) + QLatin1Char(')');
    case MarkKind::Underline:
        return QStringLiteral("</u>");
    case MarkKind::Script:
        return mark.value == QLatin1String("sub") ? QStringLiteral("</sub>") : QStringLiteral("</sup>");
    default:
        return opener(mark);
    }
}

// Only space and tab count here, while InlineWriter::add tests whole runs with QChar::isSpace.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A code span holding text as it is: a fence of one backtick more than the
// longest run inside, and blanks inside the fence where the text starts or
// ends with a backtick.
QString codeSpan(const QString &text)
{
    int longest = 0;
    int current = 0;
    for (const QChar c : text) {
        current = c == QLatin1Char('`') ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    const QString fence(longest + 1, QLatin1Char('`'));
    const bool pad = text.startsWith(QLatin1Char('`')) || text.endsWith(QLatin1Char('`'));
    const QString space = pad ? QStringLiteral(" ") : QString();
    return fence + space + text + space + fence;
}

// Builds one line's inline Markdown, keeping marks open across runs that
// share them, so that bold text split into an italic and a plain part stays
// one bold span.
class InlineWriter
{
public:
    // Compares the marks this run wants with the stack of open marks. It closes down to their
    // common prefix, then opens the rest in order, so for open [Bold] and wanted [Bold, Italic]
    // only "*" is written.
    void add(const Run &run)
    {
        // Every mark is closed first, so an image never sits inside emphasis or a link.
        if (run.image) {
            closeTo(0);
            _out += QStringLiteral("![](") + addressTarget(*run.image) + QLatin1Char(')');
            return;
        }
        std::vector<Mark> wanted = marksOf(run.attributes);
        // Code is always last in marksOf, so it is popped here and the remaining marks can be
        // matched against the stack; the run's text then goes through codeSpan instead of
        // escapeInline.
        const bool code = !wanted.empty() && wanted.back().kind == MarkKind::Code;
        if (code)
            wanted.pop_back();
        if (!code && std::all_of(run.text.begin(), run.text.end(), [](QChar c) { return c.isSpace(); })) {
            // Blanks alone open nothing; they stay inside what is open.
            std::vector<Mark> kept;
            // Keeps the open marks, from the outermost, up to the first one this run lacks. With
            // [Bold, Italic] open and a blank that wants only [Bold], kept is [Bold], so italic
            // closes and bold stays open across the blank.
            for (const Mark &mark : _open) {
                if (std::find(wanted.begin(), wanted.end(), mark) == wanted.end())
                    break;
                kept.push_back(mark);
            }
            wanted = kept;
        }
        size_t common = 0;
        while (common < _open.size() && common < wanted.size() && _open[common] == wanted[common])
            ++common;
        closeTo(common);
        QString text = run.text;
        // Leading blanks are moved out only when a new mark opens here; a run that only continues
        // what is open keeps them in place.
        if (common < wanted.size()) {
            // Emphasis must not start with a blank: blanks go before it.
            qsizetype lead = 0;
            while (lead < text.size() && isBlank(text.at(lead)))
                ++lead;
            _out += text.left(lead);
            text.remove(0, lead);
            for (size_t i = common; i < wanted.size(); ++i) {
                _out += opener(wanted[i]);
                _open.push_back(wanted[i]);
            }
        }
        // Code text still gets its other marks, such as bold, opened around the code span.
        _out += code ? codeSpan(text) : escapeInline(text);
    }

    QString finish()
    {
        closeTo(0);
        return _out;
    }

private:
    // Closes marks until depth remain. Trailing blanks already written are moved after the
    // closers, so "**bold **" comes out as "**bold** ".
    void closeTo(size_t depth)
    {
        if (_open.size() <= depth)
            return;
        // Emphasis must not end with a blank: blanks go after it.
        qsizetype trail = _out.size();
        while (trail > 0 && isBlank(_out.at(trail - 1)))
            --trail;
        const QString blanks = _out.mid(trail);
        _out.truncate(trail);
        while (_open.size() > depth) {
            _out += closer(_open.back());
            _open.pop_back();
        }
        _out += blanks;
    }

    // Only grows until finish returns it.
    QString _out;
    // Kept in opening order, outermost first, and closed from the back.
    std::vector<Mark> _open;
};

// Each line needs a new writer, so no mark stays open across a line break.
QString inlineText(const std::vector<Run> &runs)
{
    InlineWriter writer;
    for (const Run &run : runs)
        writer.add(run);
    return writer.finish();
}

// Keeps the start of a block's text from reading as Markdown syntax: a
// heading, quote, list item, rule or setext underline.
QString guardBlockStart(QString text)
{
    qsizetype lead = 0;
    while (lead < text.size() && isBlank(text.at(lead)))
        ++lead;
    // Four blanks would start a code block; the layout of blanks is not kept.
    text.remove(0, lead);
    if (text.isEmpty())
        return text;
    static const QString starters = QStringLiteral("#>+-=");
    if (starters.contains(text.at(0)))
        return QLatin1Char('\\') + text;
    // CommonMark ordered-list numbers have at most nine digits, so longer digit runs need no
    // guard.
    static const QRegularExpression ordered(QStringLiteral("^(\\d{1,9})([.)])"));
    if (const auto match = ordered.match(text); match.hasMatch())
        text.insert(match.capturedLength(1), QLatin1Char('\\'));
    return text;
}

// Accepts an integer or a numeric string: "2" gives 2, while "x", a float or a missing key give 0.
int integerAttribute(const Json &attributes, const char *key)
{
    const auto found = attributes.find(key);
    if (found == attributes.end())
        return 0;
    if (found->is_number_integer())
        return static_cast<int>(found->get<qint64>());
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>()).toInt();
    return 0;
}

bool isCodeLine(const Line &line)
{
    return flag(line.attributes, "code-block");
}

QString listKind(const Line &line)
{
    return textAttribute(line.attributes, "list");
}

// Advances i past every consecutive code line and leaves it on the first other line, which is the
// one fromLines looks at next. The text is joined raw, with marks ignored and no escaping. The
// fence has at least three backticks and one more than the longest run in the body, so a body
// holding "````" gets a fence of five.
QString codeBlock(const std::vector<Line> &lines, size_t &i)
{
    QStringList texts;
    for (; i < lines.size() && isCodeLine(lines[i]); ++i) {
        QString text;
        for (const Run &run : lines[i].runs)
            text += run.text;
        texts.append(text);
    }
    const QString body = texts.join(QLatin1Char('\n'));
    int longest = 0;
    int current = 0;
    for (const QChar c : body) {
        current = c == QLatin1Char('`') ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    const QString fence(std::max(3, longest + 1), QLatin1Char('`'));
    return fence + QLatin1Char('\n') + body + QLatin1Char('\n') + fence;
}

// Advances i over consecutive list lines that are not code lines. The numbers and kinds vectors
// are indexed by level.
QString listBlock(const std::vector<Line> &lines, size_t &i)
{
    QStringList items;
    std::vector<int> numbers;
    std::vector<QString> kinds;
    int previousLevel = -1;
    for (; i < lines.size() && !listKind(lines[i]).isEmpty() && !isCodeLine(lines[i]); ++i) {
        const Line &line = lines[i];
        const QString kind = listKind(line);
        // A level can only be one deeper than the item before it; deeper
        // still would read as a code block inside that item.
        const int level = std::clamp(integerAttribute(line.attributes, "indent"), 0, previousLevel + 1);
        previousLevel = level;
        // Resizing to this level drops counters of deeper levels. A sublist that begins after
        // returning to a shallower level therefore starts again at 1.
        numbers.resize(level + 1, 0);
        kinds.resize(level + 1);
        const bool ordered = kind == QLatin1String("ordered");
        // Numbering restarts when the kind at a level changes, such as from bullet to ordered.
        if (kinds[level] != kind) {
            numbers[level] = 0;
            kinds[level] = kind;
        }
        QString marker;
        if (ordered)
            marker = QString::number(++numbers[level]) + QStringLiteral(". ");
        else if (kind == QLatin1String("checked"))
            marker = QStringLiteral("- [x] ");
        else if (kind == QLatin1String("unchecked"))
            marker = QStringLiteral("- [ ] ");
        else
            marker = QStringLiteral("- ");
        QString content = guardBlockStart(inlineText(line.runs));
        // "- [ ]" at the start of a plain item's text would make it a check
        // box.
        if (!kind.contains(QLatin1String("checked")) && content.startsWith(QLatin1Char('[')))
            content.prepend(QLatin1Char('\\'));
        items.append(QString(4 * level, QLatin1Char(' ')) + marker + content);
    }
    return items.join(QLatin1Char('\n'));
}

// Takes consecutive quote lines, stopping at any list or code line, which fromLines handles first.
// Joining with an empty ">" line keeps each line its own paragraph inside one quote.
QString quoteBlock(const std::vector<Line> &lines, size_t &i)
{
    QStringList paragraphs;
    for (; i < lines.size() && flag(lines[i].attributes, "blockquote") && listKind(lines[i]).isEmpty() &&
           !isCodeLine(lines[i]);
         ++i)
        paragraphs.append(QStringLiteral("> ") + guardBlockStart(inlineText(lines[i].runs)));
    return paragraphs.join(QStringLiteral("\n>\n"));
}

// The level comes from fromLines, which only passes values from 1 to 6.
QString headingLine(const Line &line, int level)
{
    QString text = guardBlockStart(inlineText(line.runs));
    // Closing hashes would be taken for the end of the heading syntax.
    if (text.endsWith(QLatin1Char('#')))
        text.insert(text.size() - 1, QLatin1Char('\\'));
    return QString(level, QLatin1Char('#')) + QLatin1Char(' ') + text;
}

// Renders milliseconds since the epoch as ISO 8601 with milliseconds. toOffsetFromUtc makes the
// text end with the local offset, such as "+02:00", instead of depending on a time zone name.
QString dateText(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// The order of tests sets precedence: a code line wins over a list, a list over a quote, and a
// quote over a heading. The block helpers advance i themselves; heading and paragraph branches
// advance it by one. Paragraphs that render empty are dropped, and blocks are separated by one
// blank line.
QString fromLines(const std::vector<Line> &lines)
{
    QStringList blocks;
    for (size_t i = 0; i < lines.size();) {
        const Line &line = lines[i];
        if (isCodeLine(line)) {
            blocks.append(codeBlock(lines, i));
        } else if (!listKind(line).isEmpty()) {
            blocks.append(listBlock(lines, i));
        } else if (flag(line.attributes, "blockquote")) {
            blocks.append(quoteBlock(lines, i));
        } else if (const int level = integerAttribute(line.attributes, "header"); level >= 1 && level <= 6) {
            blocks.append(headingLine(line, level));
            ++i;
        } else {
            const QString text = guardBlockStart(inlineText(line.runs));
            if (!text.isEmpty())
                blocks.append(text);
            ++i;
        }
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// Every string value goes through yamlString, so it is always double-quoted.
void appendField(QString &out, const char *key, const QString &value)
{
    out += QLatin1String(key) + QStringLiteral(": ") + yamlString(value) + QLatin1Char('\n');
}

void appendField(QString &out, const char *key, bool value)
{
    out += QLatin1String(key) + (value ? QStringLiteral(": true\n") : QStringLiteral(": false\n"));
}

void appendField(QString &out, const char *key, qint64 value)
{
    out += QLatin1String(key) + QStringLiteral(": ") + QString::number(value) + QLatin1Char('\n');
}

// Action items keep their name in actionName; every other item type must have name, id,
// isComplete, dueDate in milliseconds and isPriority. An empty vector writes nothing, not even the
// key.
template <typename Item> void appendItems(QString &out, const char *key, const std::vector<Item> &items)
{
    if (items.empty())
        return;
    out += QLatin1String(key) + QStringLiteral(":\n");
    for (const Item &item : items) {
        if constexpr (std::is_same_v<Item, ActionItem>)
            out += QStringLiteral("  - name: ") + yamlString(item.actionName) + QLatin1Char('\n');
        else
            out += QStringLiteral("  - name: ") + yamlString(item.name) + QLatin1Char('\n');
        out += QStringLiteral("    id: ") + yamlString(item.id) + QLatin1Char('\n');
        out += QStringLiteral("    complete: ") +
               (item.isComplete ? QStringLiteral("true\n") : QStringLiteral("false\n"));
        out += QStringLiteral("    due: ") + yamlString(dateText(item.dueDate)) + QLatin1Char('\n');
        out += QStringLiteral("    priority: ") +
               (item.isPriority ? QStringLiteral("true\n") : QStringLiteral("false\n"));
    }
}

// An absent date writes no key at all.
void appendOptionalDate(QString &out, const char *key, const std::optional<IsoDateTime> &date)
{
    if (date)
        appendField(out, key, date->toIsoString());
}

// The fields shared by every record come first. The chain of dynamic_casts then adds fields for
// the first matching type only. Links are always written, as "links: []" when there are none, and
// the front matter is closed by the second "---" line.
QString frontMatter(const KSRecord &record)
{
    QString out = QStringLiteral("---\n");
    appendField(out, "id", record.id());
    appendField(out, "type", record.type());
    appendField(out, "title", record.title());
    appendField(out, "created", dateText(record.createDate()));
    appendField(out, "updated", dateText(record.lastUpdateDate()));
    // Zero-padded, so year 7, month 3 and day 9 give "0007-03-09".
    appendField(out, "day",
                QStringLiteral("%1-%2-%3")
                    .arg(record.createYear(), 4, 10, QLatin1Char('0'))
                    .arg(record.createMonth(), 2, 10, QLatin1Char('0'))
                    .arg(record.createDay(), 2, 10, QLatin1Char('0')));
    appendField(out, "active", record.active());
    if (const auto *task = dynamic_cast<const Task *>(&record)) {
        appendField(out, "completed", task->completed());
        appendOptionalDate(out, "due", task->dueDate());
        appendOptionalDate(out, "completed_date", task->completedDate());
        // The cast picks the qint64 overload; a plain int converts equally well to bool or to
        // qint64, which would make the call ambiguous.
        appendField(out, "priority", static_cast<qint64>(task->priority()));
        if (task->estimatedDurationDays() != 0)
            appendField(out, "estimated_days", static_cast<qint64>(task->estimatedDurationDays()));
        if (!task->description().isEmpty())
            appendField(out, "description", task->description());
    } else if (const auto *project = dynamic_cast<const Project *>(&record)) {
        appendField(out, "completed", project->completed());
        if (!project->description().isEmpty())
            appendField(out, "description", project->description());
        appendItems(out, "project_tasks", project->projectTasks());
    } else if (const auto *meeting = dynamic_cast<const Meeting *>(&record)) {
        if (!meeting->description().isEmpty())
            appendField(out, "description", meeting->description());
        if (!meeting->agenda().isEmpty())
            appendField(out, "agenda", meeting->agenda());
        appendItems(out, "action_items", meeting->actionItems());
    } else if (const auto *org = dynamic_cast<const Organization *>(&record)) {
        if (!org->description().isEmpty())
            appendField(out, "description", org->description());
    }
    if (record.links().empty()) {
        out += QStringLiteral("links: []\n");
    } else {
        out += QStringLiteral("links:\n");
        for (const KSRecordLinkPtr &link : record.links()) {
            out += QStringLiteral("  - target: ") + yamlString(link->recordId()) + QLatin1Char('\n');
            out += QStringLiteral("    type: ") + yamlString(link->recordType()) + QLatin1Char('\n');
            QStringList tags;
            for (const QString &tag : link->tags())
                tags.append(yamlString(tag));
            out += QStringLiteral("    tags: [") + tags.join(QStringLiteral(", ")) + QStringLiteral("]\n");
        }
    }
    out += QStringLiteral("---\n");
    return out;
}

// Fields that are blank after trimming are skipped, and with none left there is no table at all.
QString personTable(const Person &person)
{
    const std::array<std::pair<const char *, const QString *>, 10> fields = {{
        {"First name", &person.firstName()},
        {"Middle name", &person.middleName()},
        {"Last name", &person.lastName()},
        {"Work title", &person.workTitle()},
        {"Company", &person.company()},
        {"Email", &person.email()},
        {"Work phone", &person.workPhone()},
        {"Mobile phone", &person.mobilePhone()},
        {"Website", &person.website()},
        {"Birthday", &person.birthday()},
    }};
    QString table = QStringLiteral("| Field | Value |\n| --- | --- |\n");
    bool any = false;
    for (const auto &[label, value] : fields) {
        if (value->trimmed().isEmpty())
            continue;
        any = true;
        // A cell holds one line.
        QString cell = escapeInline(QString(*value).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed());
        table += QStringLiteral("| ") + QLatin1String(label) + QStringLiteral(" | ") + cell +
                 QStringLiteral(" |\n");
    }
    if (!any)
        return {};
    // Drops the final newline, because recordFile joins blocks with blank lines itself.
    table.chop(1);
    return table;
}

// Record types not listed here have no notes, so they yield an empty string and no notes block.
QString notesOf(const KSRecord &record)
{
    if (const auto *person = dynamic_cast<const Person *>(&record))
        return person->notes();
    if (const auto *note = dynamic_cast<const Note *>(&record))
        return note->notes();
    if (const auto *org = dynamic_cast<const Organization *>(&record))
        return org->notes();
    if (const auto *meeting = dynamic_cast<const Meeting *>(&record))
        return meeting->notes();
    if (const auto *task = dynamic_cast<const Task *>(&record))
        return task->notes();
    if (const auto *project = dynamic_cast<const Project *>(&record))
        return project->notes();
    return {};
}

} // namespace

// When the text is not a document, each non-empty line of it becomes its own escaped and guarded
// paragraph.
QString fromRichText(const QString &json)
{
    if (json.isEmpty())
        return {};
    const std::optional<std::vector<Line>> lines = parseDocument(json);
    if (!lines) {
        QStringList paragraphs;
        for (const QString &line : json.split(QLatin1Char('\n'))) {
            const QString text = guardBlockStart(escapeInline(line));
            if (!text.isEmpty())
                paragraphs.append(text);
        }
        return paragraphs.join(QStringLiteral("\n\n"));
    }
    return fromLines(*lines);
}

// Works on the UTF-8 bytes: only trailing '\n' characters are trimmed, and breaks inside the text
// are kept. Any structure fromRichText would reject returns the input unchanged.
QString plainText(const QString &json)
{
    if (json.isEmpty())
        return {};
    // The text of the lines parseDocument would make, without making them:
    // the inserted texts one after the other, embedded items adding nothing,
    // less the line breaks at the end.
    Json doc;
    try {
        doc = Json::parse(json.toStdString());
    } catch (const Json::exception &) {
        return json;
    }
    if (!doc.is_array() || doc.empty())
        return json;
    std::string text;
    for (const Json &op : doc) {
        if (!op.is_object())
            return json;
        const auto insert = op.find("insert");
        if (insert == op.end())
            return json;
        if (insert->is_string())
            text += insert->get_ref<const std::string &>();
        else if (!insert->is_object())
            return json;
    }
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n')
        --end;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(end));
}

// Backslash-escapes punctuation that opens inline syntax and writes '<' and '&' as entities, so
// neither reads as HTML or an entity. Line breaks become blanks, so "a*b<c" gives "a\*b&lt;c". The
// reserve leaves an eighth extra for escapes.
QString escapeInline(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '[':
        case ']':
        case '~':
        case '|':
            out += QLatin1Char('\\');
            out += c;
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '\n':
        case '\r':
            out += QLatin1Char(' ');
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString yamlString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\n') {
            out += QLatin1String("\\n");
        } else if (u == '\t') {
            out += QLatin1String("\\t");
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
                   u == 0xFEFF) {
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            // Half a pair cannot be written in UTF-8.
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Works on UTF-8 bytes, so 'é' becomes %C3%A9. '/' is not encoded, so path segments stay apart,
// while '%' is, so a literal percent sign is never read as an escape.
QString linkTarget(const QString &relativePath)
{
    const QByteArray utf8 = relativePath.toUtf8();
    QString out;
    for (const char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        // Blanks, brackets and angle brackets would end or break the link;
        // control and non-ASCII bytes are encoded as URLs have them.
        if (b <= 0x20 || b >= 0x7F || b == '(' || b == ')' || b == '<' || b == '>' || b == '[' || b == ']' ||
            b == '"' || b == '\\' || b == '`' || b == '%' || b == '|')
            out += QStringLiteral("%%1").arg(static_cast<int>(b), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(byte);
    }
    return out;
}

// The blocks come in a fixed order: title, person table, notes, then the attachments heading and
// list. Empty parts are left out.
QString recordFile(const KSRecord &record, const std::vector<Attachment> &attachments)
{
    QStringList blocks;
    blocks.append(QStringLiteral("# ") + guardBlockStart(escapeInline(record.title())));
    if (const auto *person = dynamic_cast<const Person *>(&record)) {
        if (const QString table = personTable(*person); !table.isEmpty())
            blocks.append(table);
    }
    if (const QString notes = fromRichText(notesOf(record)); !notes.isEmpty())
        blocks.append(notes);
    if (!attachments.empty()) {
        QStringList items;
        for (const Attachment &attachment : attachments)
            items.append(QStringLiteral("- [") + escapeInline(attachment.name) + QStringLiteral("](") +
                         linkTarget(attachment.relativePath) + QLatin1Char(')'));
        blocks.append(QStringLiteral("## Attachments"));
        blocks.append(items.join(QLatin1Char('\n')));
    }
    // Front matter, then a blank line, then blocks separated by blank lines, ending with one
    // newline.
    return frontMatter(record) + QLatin1Char('\n') + blocks.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

} // namespace markdown
