#include "exchange/export_text.h"
#include "exchange/ical_writer.h"
#include "exchange/markdown_writer.h"
#include "exchange/vcard_writer.h"
#include "records/meeting.h"
#include "records/person.h"
#include "records/task.h"
#include "test_support.h"
#include "util/iso_time.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimeZone>

namespace {

// Reads the literal as UTF-8, so the non-ASCII letters in test cases become the intended
// characters.
QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The physical lines of folded output, without their CRLF.
QList<QByteArray> physicalLines(const QByteArray &folded)
{
    // Folded output ends with CRLF, so the last piece after splitting on '\n' must be empty. Every
    // other piece must end with '\r', which is chopped off; for example, "A\r\n B\r\n" gives "A"
    // and " B".
    QList<QByteArray> lines = folded.split('\n');
    EXPECT_TRUE(lines.last().isEmpty()) << "output must end with a line break";
    lines.removeLast();
    for (QByteArray &line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        line.chop(1);
    }
    return lines;
}

// Removing each CRLF followed by a blank joins continuation lines. For example, "X:ab\r\n c\r\n"
// becomes "X:abc\r\n", and the final CRLF stays because no blank follows it.
QByteArray unfold(const QByteArray &folded)
{
    QByteArray text = folded;
    text.replace("\r\n ", "");
    return text;
}

TEST(FoldLine, KeepsEveryLineWithin75OctetsAndNeverSplitsACharacter)
{
    struct Case
    {
        const char *name;
        QByteArray line;
    };
    // The lengths are chosen so that exactly 75 bytes must not fold while 76 must. Multi-byte
    // characters at odd offsets would be cut in half by a plain 75-byte split.
    const Case cases[] = {
        {"short", "SUMMARY:Short"},
        {"exactly 75", QByteArray("X:") + QByteArray(73, 'a')},
        {"76", QByteArray("X:") + QByteArray(74, 'a')},
        {"two-byte letters across the edge", QByteArray("X:a") + q("é").toUtf8().repeated(80)},
        {"three-byte signs", QByteArray("X:") + q("€").toUtf8().repeated(90)},
        {"four-byte signs at odd offsets", QByteArray("X:ab") + q("😀").toUtf8().repeated(60)},
        {"long ascii", QByteArray("DESCRIPTION:") + QByteArray(400, 'z')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray folded = exporttext::foldLine(c.line);
        const QList<QByteArray> lines = physicalLines(folded);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The 75-octet limit includes the leading blank of a continuation line.
            EXPECT_LE(lines[i].size(), 75);
            if (i > 0) {
                EXPECT_TRUE(lines[i].startsWith(' '));
            }
            // Each physical line is whole UTF-8 on its own.
            EXPECT_TRUE(QUtf8StringView(lines[i]).isValidUtf8()) << lines[i].toStdString();
            const QByteArray content = i > 0 ? lines[i].mid(1) : lines[i];
            EXPECT_EQ(QString::fromUtf8(content).toUtf8(), content);
        }
        // Unfolding must give back the input exactly, plus the closing CRLF.
        EXPECT_EQ(unfold(folded), c.line + "\r\n");
        // Folding happens exactly when the input is longer than 75 bytes.
        EXPECT_EQ(lines.size() > 1, c.line.size() > 75);
    }
}

TEST(EscapeText, EscapesWhatRfc6350AndRfc5545Name)
{
    // Commas, semicolons and backslashes get a backslash. CRLF, LF and lone CR each become the two
    // characters \n, and control characters such as bell are dropped. A literal backslash followed
    // by n becomes a double backslash and n, so it is not read back as a line break.
    const std::pair<const char *, const char *> cases[] = {
        {"plain", "plain"},
        {"a,b;c", "a\\,b\\;c"},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines"},
        {"windows\r\nbreak", "windows\\nbreak"},
        {"old\rmac", "old\\nmac"},
        {"bell\x07gone", "bellgone"},
        {"\\n is not a break", "\\\\n is not a break"},
        {"Ünïcödé, kept", "Ünïcödé\\, kept"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(exporttext::escapeText(q(input)), q(expected)) << input;
}

TEST(SafeFileName, AcceptedByEveryCommonFileSystem)
{
    // Each forbidden or control character becomes '_'. Trailing dots and blanks and leading blanks
    // are trimmed. Reserved device names get a '_' prefix in any letter case, even with an
    // extension or " .md" after them, while CONSOLE and COM10 are left alone because they are not
    // exact device names. A name that ends up empty becomes "_".
    const std::pair<const char *, const char *> cases[] = {
        {"Weekly plan", "Weekly plan"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\x01", "tab_here_"},
        {"ends with dots...", "ends with dots"},
        {"ends with blanks . . ", "ends with blanks"},
        {"   leading blanks", "leading blanks"},
        {"CON", "_CON"},
        {"con", "_con"},
        {"Nul.txt", "_Nul.txt"},
        {"COM1", "_COM1"},
        {"lpt9.md", "_lpt9.md"},
        {"AUX .md", "_AUX .md"},
        {"CONSOLE", "CONSOLE"},
        {"COM10", "COM10"},
        {"", "_"},
        {"...", "_"},
        {"?", "_"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(exporttext::safeFileName(q(input)), q(expected)) << input;
}

TEST(SafeFileName, CutsLongNamesOnACharacterBoundary)
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"ascii", QString(300, QLatin1Char('a'))},
        {"two-byte", q("é").repeated(100)},
        {"three-byte", q("€").repeated(100)},
        {"four-byte after one ascii", QStringLiteral("a") + q("😀").repeated(50)},
        {"cut lands before a dot", QString(119, QLatin1Char('b')) + QStringLiteral(". tail")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The result must be 116 to 120 UTF-8 bytes long, valid, a prefix of the input, and free
        // of a trailing dot or blank. For example, "a" followed by 50 four-byte signs is cut to 1
        // + 4×29 = 117 bytes, since one more sign would make 121. In the "cut lands before a dot"
        // case, 119 b's plus a dot is 120 bytes, and trimming the dot leaves 119.
        const QString name = exporttext::safeFileName(c.text);
        const QByteArray utf8 = name.toUtf8();
        EXPECT_LE(utf8.size(), 120);
        EXPECT_GE(utf8.size(), 116);
        EXPECT_TRUE(QUtf8StringView(utf8).isValidUtf8());
        EXPECT_TRUE(c.text.startsWith(name));
        EXPECT_FALSE(name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')));
    }
}

TEST(UniqueNames, SameNamesInAnyCaseGetNumbersWithinTheLength)
{
    // Names are limited to 20 UTF-8 bytes and compared without regard to letter case. A repeated
    // name gets " (n)" before its extension, starting at 2. "abcdefghijklmnop.md" is 19 bytes, so
    // adding " (2)" would make 23; the stem is therefore cut to 13 letters, giving 13 + 4 + 3 =
    // 20.
    exporttext::UniqueNames names(20);
    EXPECT_EQ(names.take(QStringLiteral("Plan.md")), QStringLiteral("Plan.md"));
    EXPECT_EQ(names.take(QStringLiteral("plan.md")), QStringLiteral("plan (2).md"));
    EXPECT_EQ(names.take(QStringLiteral("PLAN.md")), QStringLiteral("PLAN (3).md"));
    EXPECT_EQ(names.take(QStringLiteral("Other.md")), QStringLiteral("Other.md"));
    // A long name makes room for its number by losing its end.
    const QString longName = QStringLiteral("abcdefghijklmnop.md");
    EXPECT_EQ(names.take(longName), longName);
    const QString second = names.take(longName);
    EXPECT_EQ(second, QStringLiteral("abcdefghijklm (2).md"));
    EXPECT_LE(second.toUtf8().size(), 20);
}

// A document of insert operations from pairs of text and attributes.
QString document(std::initializer_list<std::pair<const char *, Json>> ops)
{
    // Each pair becomes an {"insert": text} operation. "attributes" is added only when they are
    // not null, and the array is returned as its JSON text.
    Json doc = Json::array();
    for (const auto &[text, attributes] : ops) {
        Json op = {{"insert", text}};
        if (!attributes.is_null())
            op["attributes"] = attributes;
        doc.push_back(op);
    }
    return QString::fromStdString(doc.dump());
}

// Inline formats come from attributes on text runs. Block formats such as header, list, indent,
// code-block and blockquote sit on the "\n" that ends a line. The expected output escapes
// characters and line starts that Markdown would read as syntax, indents nested lists four blanks
// per level with jumps capped at one level, and treats input that is not a document as plain text.
TEST(MarkdownFromRichText, EveryFormatOfTheEditor)
{
    // A null Json marks a run with no attributes.
    const Json none;
    const struct
    {
        const char *name;
        QString json;
        const char *markdown;
    } cases[] = {
        {"plain", document({{"Hello world\n", none}}), "Hello world"},
        {"bold", document({{"a ", none}, {"bold", {{"bold", true}}}, {" b\n", none}}), "a **bold** b"},
        {"italic", document({{"it", {{"italic", true}}}, {"\n", none}}), "*it*"},
        {"underline", document({{"under", {{"underline", true}}}, {"\n", none}}), "<u>under</u>"},
        {"strike", document({{"gone", {{"strike", true}}}, {"\n", none}}), "~~gone~~"},
        {"inline code keeps its text", document({{"a*b`c", {{"code", true}}}, {"\n", none}}), "``a*b`c``"},
        {"sub and super",
         document({{"H", none},
                   {"2", {{"script", "sub"}}},
                   {"O x", none},
                   {"2", {{"script", "super"}}},
                   {"\n", none}}),
         "H<sub>2</sub>O x<sup>2</sup>"},
        {"link", document({{"site", {{"link", "https://example.org/a b"}}}, {"\n", none}}),
         "[site](https://example.org/a%20b)"},
        {"colours dropped",
         document({{"red", {{"color", "#FFFF0000"}, {"background", "#FF00FF00"}}}, {"\n", none}}), "red"},
        {"headings",
         document({{"One", none},
                   {"\n", {{"header", 1}}},
                   {"Two", none},
                   {"\n", {{"header", 2}}},
                   {"Three", none},
                   {"\n", {{"header", 3}}}}),
         "# One\n\n## Two\n\n### Three"},
        {"blank line before a list",
         document(
             {{"Intro\nA", none}, {"\n", {{"list", "bullet"}}}, {"B", none}, {"\n", {{"list", "bullet"}}}}),
         "Intro\n\n- A\n- B"},
        {"numbered, nested by four blanks",
         document({{"one", none},
                   {"\n", {{"list", "ordered"}}},
                   {"sub", none},
                   {"\n", {{"list", "ordered"}, {"indent", 1}}},
                   {"sub2", none},
                   {"\n", {{"list", "ordered"}, {"indent", 1}}},
                   {"two", none},
                   {"\n", {{"list", "ordered"}}}}),
         "1. one\n    1. sub\n    2. sub2\n2. two"},
        {"check list nested under bullets",
         document({{"task", none},
                   {"\n", {{"list", "bullet"}}},
                   {"open", none},
                   {"\n", {{"list", "unchecked"}, {"indent", 1}}},
                   {"done", none},
                   {"\n", {{"list", "checked"}, {"indent", 1}}}}),
         "- task\n    - [ ] open\n    - [x] done"},
        {"a level never jumps by more than one",
         document({{"top", none},
                   {"\n", {{"list", "bullet"}}},
                   {"deep", none},
                   {"\n", {{"list", "bullet"}, {"indent", 3}}}}),
         "- top\n    - deep"},
        {"code block",
         document({{"x = *1*", none},
                   {"\n", {{"code-block", true}}},
                   {"y", none},
                   {"\n", {{"code-block", true}}}}),
         "```\nx = *1*\ny\n```"},
        {"quote", document({{"said", none}, {"\n", {{"blockquote", true}}}}), "> said"},
        {"special characters escaped", document({{"*a* _b_ [c] <d> & e|f ~g \\ `h`\n", none}}),
         "\\*a\\* \\_b\\_ \\[c\\] &lt;d> &amp; e\\|f \\~g \\\\ \\`h\\`"},
        {"line starts that would be syntax",
         document({{"# no heading\n- no item\n1. no number\n> no quote\n", none}}),
         "\\# no heading\n\n\\- no item\n\n1\\. no number\n\n\\> no quote"},
        {"blanks stay outside the marks",
         document({{"a", none}, {" bold ", {{"bold", true}}}, {"b\n", none}}), "a **bold** b"},
        {"a mark stays open across runs",
         document({{"x ", {{"bold", true}}}, {"y", {{"bold", true}, {"italic", true}}}, {"\n", none}}),
         "**x *y***"},
        {"runs split anywhere read as one",
         document({{"bo", {{"bold", true}}}, {"ld", {{"bold", true}}}, {"\n", none}}), "**bold**"},
        {"not a document", QStringLiteral("plain *text*"), "plain \\*text\\*"},
        {"empty", QString(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(markdown::fromRichText(c.json), q(c.markdown)) << c.name;
}

TEST(MarkdownText, PlainTextOfNotes)
{
    // Input that is not an array of operations with string inserts is returned unchanged. That
    // includes a bare object, a numeric insert, an operation without an insert, and a truncated
    // array. A valid document gives the text of its string inserts with trailing newlines removed,
    // and the image insert is skipped. Inner blank lines are kept, so "x\n\ny\n" becomes "x\n\ny".
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"plain words", "plain words"},
        {"[]", "[]"},
        {R"({"insert":"x\n"})", R"({"insert":"x\n"})"},
        {"[1]", "[1]"},
        {R"([{"insert":3}])", R"([{"insert":3}])"},
        {R"([{"attributes":{"bold":true}}])", R"([{"attributes":{"bold":true}}])"},
        {R"([{"insert":"x\n"},)", R"([{"insert":"x\n"},)"},
        {R"([{"insert":"x\n\ny\n"}])", "x\n\ny"},
        {R"([{"insert":"a\n"},{"insert":{"image":"p.png"}},{"insert":"b","attributes":{"bold":true}},)"
         R"({"insert":"\n","attributes":{"list":"bullet"}},{"insert":"\n\n"}])",
         "a\nb"},
        {R"([{"insert":"\n\n"}])", ""},
        {"[{\"insert\":\"\xc3\x9cn\xc3\xaf\\n\"}]", "\xc3\x9cn\xc3\xaf"},
    };
    for (const auto &[json, text] : cases)
        EXPECT_EQ(markdown::plainText(QString::fromUtf8(json)), QString::fromUtf8(text)) << json;
}

TEST(MarkdownText, YamlStringsAndLinkTargets)
{
    const std::pair<const char *, const char *> yaml[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"two\nlines\ttab", "\"two\\nlines\\ttab\""},
        {"yes", "\"yes\""},
        {"- item: x # y", "\"- item: x # y\""},
        {"bell\x07", "\"bell\\u0007\""},
    };
    for (const auto &[input, expected] : yaml)
        EXPECT_EQ(markdown::yamlString(q(input)), q(expected)) << input;
    // Blanks, parentheses, '%' and non-ASCII letters are percent-encoded, the letters as their
    // UTF-8 bytes, while '/' is left as is.
    EXPECT_EQ(markdown::linkTarget(q("Plan a 1/my file (1).pdf")), q("Plan%20a%201/my%20file%20%281%29.pdf"));
    EXPECT_EQ(markdown::linkTarget(q("ü 100%.txt")), q("%C3%BC%20100%25.txt"));
}

TEST(VCard, APersonWithEveryField)
{
    testsupport::ScopedRecordingSink sink;
    Person person;
    // A fixed id makes the UID line predictable, with its urn:uuid: prefix.
    person.assignId(QStringLiteral("6f1c7d3e-0000-4000-8000-000000000001"));
    person.setFirstName(QStringLiteral("Anna"));
    person.setLastName(QStringLiteral("Smith; Jones"));
    person.setMiddleName(QStringLiteral("Maria"));
    person.setEmail(QStringLiteral("anna@example.org"));
    person.setWorkPhone(QStringLiteral("+44 20 1234"));
    person.setMobilePhone(QStringLiteral("+44 7700 900"));
    person.setWebsite(QStringLiteral("example.org"));
    person.setBirthday(QStringLiteral("1980-02-29"));
    person.setWorkTitle(QStringLiteral("Head, Research"));
    // Bytes that start with the PNG signature, so the card can give the photo its image/png type.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'p');
    const QByteArray text = vcard::card(person, {QStringLiteral("Acme, Inc.")}, png.toBase64());
    const QString unfolded = QString::fromUtf8(unfold(text));
    const QStringList expected = {
        QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\n"),
        QStringLiteral("UID:urn:uuid:6f1c7d3e-0000-4000-8000-000000000001\r\n"),
        QStringLiteral("FN:Smith\\; Jones\\, Anna\r\n"),
        QStringLiteral("N:Smith\\; Jones;Anna;Maria;;\r\n"),
        QStringLiteral("EMAIL;TYPE=work:anna@example.org\r\n"),
        QStringLiteral("TEL;VALUE=text;TYPE=work,voice:+44 20 1234\r\n"),
        QStringLiteral("TEL;VALUE=text;TYPE=cell,voice:+44 7700 900\r\n"),
        QStringLiteral("ORG:Acme\\, Inc.\r\n"),
        QStringLiteral("TITLE:Head\\, Research\r\n"),
        QStringLiteral("BDAY:19800229\r\n"),
        QStringLiteral("URL:https://example.org\r\n"),
        QStringLiteral("PHOTO:data:image/png;base64,") + QString::fromLatin1(png.toBase64()) +
            QStringLiteral("\r\n"),
        QStringLiteral("END:VCARD\r\n"),
    };
    // Each expected line is checked with contains, so the order of the properties is not tested.
    for (const QString &line : expected)
        EXPECT_TRUE(unfolded.contains(line)) << line.toStdString() << "\nin\n" << unfolded.toStdString();
    for (const QByteArray &line : physicalLines(text))
        EXPECT_LE(line.size(), 75);
}

TEST(VCard, CompanyStandsInForAMissingOrganisationAndBirthdaysReadInManyForms)
{
    testsupport::ScopedRecordingSink sink;
    Person person;
    person.setFirstName(QStringLiteral("Bo"));
    person.setLastName(QStringLiteral("Li"));
    person.setCompany(QStringLiteral("Typed Co"));
    person.setBirthday(QStringLiteral("sometime in spring"));
    // With no organisation given, the typed company is used. A birthday that cannot be read is
    // written as text, and a photo that is not valid base64 is left out.
    const QString text = QString::fromUtf8(vcard::card(person, {}, QByteArray("not base64!")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nORG:Typed Co\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nBDAY;VALUE=text:sometime in spring\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("PHOTO")));
    // Day-first and month-first forms and month names all give yyyyMMdd, and a date without a year
    // gives --MMdd. Impossible dates give an empty string: February 30, 1900-02-29 (1900 is not a
    // leap year), month 13, year 0, and malformed digits. Surrounding blanks are ignored.
    const std::pair<const char *, const char *> birthdays[] = {
        {"1975-07-04", "19750704"},   {"4.7.1975", "19750704"},    {"7/4/1975", "19750704"},
        {"July 4, 1975", "19750704"}, {"4 July 1975", "19750704"}, {"07-04", "--0704"},
        {"29 February", "--0229"},    {"2023-02-30", ""},          {"soon", ""},
        {"1980-02-29", "19800229"},   {"1900-02-29", ""},          {"2024-13-01", ""},
        {"0999-01-02", "09990102"},   {"0000-01-01", ""},          {" 2001-12-31 ", "20011231"},
        {"2001-1x-31", ""},           {"2001-1-031", ""},
    };
    for (const auto &[typed, date] : birthdays)
        EXPECT_EQ(vcard::birthdayDate(q(typed)), q(date)) << typed;
}

TEST(ICalendar, UtcTimesReadAsQtWritesThem)
{
    // The reference value comes from Qt's own UTC formatting.
    const auto qtValue = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    };
    // The fixed pairs include -1 ms, which falls in the previous second, and both ends of a leap
    // day. They also include the first moment of year 1 and the last of year 9999.
    const std::pair<qint64, const char *> known[] = {
        {0, "19700101T000000Z"},
        {-1, "19691231T235959Z"},
        {951782400000, "20000229T000000Z"},
        {951868799999, "20000229T235959Z"},
        {4107542400000, "21000301T000000Z"},
        {253402300799999, "99991231T235959Z"},
        {-62135596800000, "00010101T000000Z"},
    };
    for (const auto &[ms, text] : known) {
        EXPECT_EQ(ical::utcDateTime(ms), q(text)) << ms;
        EXPECT_EQ(ical::utcDateTime(ms), qtValue(ms)) << ms;
    }
    // Beyond the years counted out directly, and a spread of days between,
    // over leap years and centuries.
    for (const qint64 ms : {-62135596800001LL, 253402300800000LL, -80000000000000LL, 300000000000000LL})
        EXPECT_EQ(ical::utcDateTime(ms), qtValue(ms)) << ms;
    // Each step is 97 days plus 3601001 ms, which is 1 h, 1 s and 1 ms, so the time of day and the
    // milliseconds also shift each step. The walk runs from year 1 to year 9999.
    for (qint64 ms = -62135596800000LL; ms < 253402300799999LL; ms += 86400000LL * 97 + 3601001)
        ASSERT_EQ(ical::utcDateTime(ms), qtValue(ms)) << ms;
}

TEST(ICalendar, TasksBecomeTodos)
{
    testsupport::ScopedRecordingSink sink;
    Task task;
    task.assignId(QStringLiteral("task-1"));
    task.setTitle(QStringLiteral("Pay, then file"));
    task.setDueDate(IsoDateTime::local(QDate(2024, 5, 17)));
    task.setCompleted(true);
    task.setCompletedDate(IsoDateTime::parse(QStringLiteral("2024-05-18T10:30:00.000Z")));
    task.setPriority(2);
    task.setDescription(QStringLiteral("Line one\nline two"));
    // With 0 as the stamp time, DTSTAMP is the epoch. A date-only due date is written with
    // VALUE=DATE, and the completed task gets STATUS:COMPLETED and a UTC COMPLETED time.
    const QString text = QString::fromUtf8(unfold(ical::todo(task, 0)));
    for (const char *line :
         {"BEGIN:VTODO\r\n", "UID:task-1\r\n", "DTSTAMP:19700101T000000Z\r\n", "SUMMARY:Pay\\, then file\r\n",
          "DUE;VALUE=DATE:20240517\r\n", "STATUS:COMPLETED\r\n", "COMPLETED:20240518T103000Z\r\n",
          "PRIORITY:5\r\n", "DESCRIPTION:Line one\\nline two\r\n", "END:VTODO\r\n"})
        EXPECT_TRUE(text.contains(q(line))) << line << "\nin\n" << text.toStdString();

    // Task priority 1 maps to 1, 2 to 5, and 3 or above to 9, while 0 or a negative value maps to
    // 0.
    const std::pair<int, int> priorities[] = {{1, 1}, {2, 5}, {3, 9}, {7, 9}, {0, 0}, {-1, 0}};
    for (const auto &[taskPriority, icalPriority] : priorities)
        EXPECT_EQ(ical::priority(taskPriority), icalPriority) << taskPriority;
}

TEST(ICalendar, MeetingsBecomeEventsOfAnHourWithTheirAttendees)
{
    testsupport::ScopedRecordingSink sink;
    Meeting meeting;
    meeting.assignId(QStringLiteral("meeting-1"));
    meeting.assignCreateDate(
        QDateTime(QDate(2024, 3, 1), QTime(9, 15), QTimeZone::utc()).toMSecsSinceEpoch());
    meeting.setTitle(QStringLiteral("Review"));
    meeting.setDescription(QStringLiteral("Quarterly"));
    // The event starts at the meeting's creation time in UTC and lasts one hour. An attendee name
    // with a comma is quoted, and double quotes inside a name become single quotes. An attendee
    // without an email is addressed as urn:uuid followed by its id.
    const QString text = QString::fromUtf8(unfold(ical::event(
        meeting,
        {{QStringLiteral("p1"), QStringLiteral("Smith, Anna"), QStringLiteral("anna@example.org")},
         {QStringLiteral("p2"), QStringLiteral("Bo \"Quote\" Li"), QString()}},
        0)));
    for (const char *line :
         {"BEGIN:VEVENT\r\n", "UID:meeting-1\r\n", "DTSTART:20240301T091500Z\r\n", "DURATION:PT1H\r\n",
          "DESCRIPTION:Quarterly\r\n", "ATTENDEE;CN=\"Smith, Anna\":mailto:anna@example.org\r\n",
          "ATTENDEE;CN=Bo 'Quote' Li:urn:uuid:p2\r\n", "END:VEVENT\r\n"})
        EXPECT_TRUE(text.contains(q(line))) << line << "\nin\n" << text.toStdString();
}

} // namespace
