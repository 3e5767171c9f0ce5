/*
 * Exercises the content-line layer and the two readers built on it. `unfold` joins folded physical
 * lines into RawLine values, and each value keeps the number of its first physical line.
 * `parseLine` splits one RawLine into group, name, parameters and value, and the unescape, split,
 * binary and UTF-8 helpers decode what it yields. `readVCards` and `readCalendar` turn a whole
 * text into ReadItem values; each holds a PersonItem or a CalendarItem, or an error string that
 * starts with "Line N: ". The parameterised suites check that one bad card or component gives a
 * single error item, and that the good item after it is still read.
 */
#include "exchange/content_line.h"
#include "exchange/ical_reader.h"
#include "exchange/vcard_reader.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace contentline;
using exchange::CalendarItem;
using exchange::PersonItem;
using exchange::ReadItem;

namespace {

// One folding case. `name` becomes the gtest parameter suffix, `text` is the raw input, and
// `lines` lists the expected pairs of first physical line number and unfolded text, in order.
struct UnfoldCase
{
    const char *name;
    const char *text;
    std::vector<std::pair<int, const char *>> lines;
};

class UnfoldTest : public ::testing::TestWithParam<UnfoldCase>
{
};

TEST_P(UnfoldTest, JoinsContinuationLinesAndKeepsFirstLineNumbers)
{
    // The sizes are asserted first, so the loop below never indexes past either vector. The
    // streamed index tells which entry differed.
    const std::vector<RawLine> lines = unfold(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(lines.size(), GetParam().lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].lineNumber, GetParam().lines[i].first) << i;
        EXPECT_EQ(lines[i].text, QString::fromUtf8(GetParam().lines[i].second)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folding, UnfoldTest,
    ::testing::Values(
        UnfoldCase{"Crlf", "A:1\r\nB:2\r\n", {{1, "A:1"}, {2, "B:2"}}},
        UnfoldCase{"Lf", "A:1\nB:2", {{1, "A:1"}, {2, "B:2"}}},
        UnfoldCase{"SpaceContinues", "NOTE:ab\r\n cd\r\n  ef\r\nX:y", {{1, "NOTE:abcd ef"}, {4, "X:y"}}},
        UnfoldCase{"TabContinues", "NOTE:ab\n\tcd\n", {{1, "NOTE:abcd"}}},
        // A fold may split a multi-byte character's neighbours, never the character.
        UnfoldCase{"FoldInsideWord", "FN:Zo\r\n ë Müller\r\n", {{1, "FN:Zoë Müller"}}},
        UnfoldCase{"BlankLinesSkippedButCounted", "A:1\r\n\r\n\r\nB:2", {{1, "A:1"}, {4, "B:2"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The text before the first dot is the group, and the name comes back upper-cased. TYPE appears
// twice with mixed case and is merged. `parameterHas` matches values without regard to case, as
// work, VOICE and pref show.
TEST(ContentLine, ReadsGroupNameParametersAndValue)
{
    // X-LABEL is quoted, so its semicolon, colon and comma do not end the parameter or start the
    // value.
    const ContentLine line =
        parseLine({7, QStringLiteral(R"(item1.tel;type=WORK,voice;TYPE=pref;X-LABEL="a;b:c,d":+1 555)")});
    EXPECT_EQ(line.lineNumber, 7);
    EXPECT_EQ(line.group, QStringLiteral("item1"));
    EXPECT_EQ(line.name, QStringLiteral("TEL"));
    EXPECT_EQ(line.value, QStringLiteral("+1 555"));
    EXPECT_TRUE(line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("work")));
    EXPECT_TRUE(line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("VOICE")));
    EXPECT_TRUE(line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("pref")));
    EXPECT_FALSE(line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("cell")));
    EXPECT_EQ(line.parameter(QStringLiteral("X-LABEL")), QStringLiteral("a;b:c,d"));
}

// The value starts at the first colon outside quotes. So the colon inside mailto: stays in the
// value, and the comma inside the quoted CN stays in the parameter.
TEST(ContentLine, ColonsInTheValueBelongToIt)
{
    const ContentLine line =
        parseLine({1, QStringLiteral("ATTENDEE;CN=\"Smith, Anna\":mailto:anna@example.com")});
    EXPECT_EQ(line.parameter(QStringLiteral("CN")), QStringLiteral("Smith, Anna"));
    EXPECT_EQ(line.value, QStringLiteral("mailto:anna@example.com"));
}

TEST(ContentLine, DecodesCaretEscapesOfParameters)
{
    // Parameter values use caret escapes: ^n gives a newline, ^' a double quote and ^^ one caret.
    // An unknown pair such as ^x is kept exactly as written.
    const ContentLine line = parseLine({1, QStringLiteral("X;LABEL=\"one^ntwo ^'q^' ^^ ^x\":v")});
    EXPECT_EQ(line.parameter(QStringLiteral("LABEL")), QStringLiteral("one\ntwo \"q\" ^ ^x"));
}

// `reason` is a fragment searched for in `LineError::reason()`, not the whole text, so the wording
// around it may change without breaking a case.
struct BadLineCase
{
    const char *name;
    const char *text;
    const char *reason;
};

class BadLineTest : public ::testing::TestWithParam<BadLineCase>
{
};

TEST_P(BadLineTest, NamesTheLineAndTheFault)
{
    try {
        parseLine({42, QString::fromUtf8(GetParam().text)});
        // Reached only if `parseLine` returned instead of throwing. Any exception other than
        // LineError escapes the catch, and gtest reports that as a failure too.
        FAIL() << "no error";
    } catch (const LineError &e) {
        EXPECT_EQ(e.lineNumber(), 42);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Line 42: "))) << e.message().toStdString();
        EXPECT_TRUE(e.reason().contains(QString::fromUtf8(GetParam().reason))) << e.reason().toStdString();
    }
}

// Each case is one way a line is rejected: no unquoted colon, an empty name before the colon, a
// quote opened but never closed, a quote after an unquoted value has begun, and a parameter with
// an empty name.
INSTANTIATE_TEST_SUITE_P(
    BadLines, BadLineTest,
    ::testing::Values(BadLineCase{"NoColon", "FN Anna Smith", "no \":\""},
                      BadLineCase{"NoName", ":value", "property name is missing"},
                      BadLineCase{"UnclosedQuote", "X;P=\"abc:value", "no closing quote"},
                      BadLineCase{"QuoteInsideUnquoted", "X;P=ab\"c:value", "a quote inside"},
                      BadLineCase{"NamelessParameter", "X;=1:value", "has no name"}),
    [](const auto &info) { return std::string(info.param.name); });

// `escaped` is the text as it stands in a file, and `plain` is what `unescapeText` must return for
// it.
struct EscapeCase
{
    const char *name;
    const char *escaped;
    const char *plain;
};

class UnescapeTest : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(UnescapeTest, UndoesTextEscapes)
{
    EXPECT_EQ(unescapeText(QString::fromUtf8(GetParam().escaped)), QString::fromUtf8(GetParam().plain));
}

// BackslashThenN shows escapes are read left to right: the doubled backslash becomes one backslash
// before the n is looked at, so the result is a backslash and a letter n, not a newline.
// UnknownKept and TrailingBackslash show that an unrecognised or dangling backslash stays in the
// output rather than being dropped or rejected.
INSTANTIATE_TEST_SUITE_P(Escaping, UnescapeTest,
                         ::testing::Values(EscapeCase{"Comma", R"(a\, b)", "a, b"},
                                           EscapeCase{"Semicolon", R"(a\;b)", "a;b"},
                                           EscapeCase{"Backslash", R"(C:\\dir)", R"(C:\dir)"},
                                           EscapeCase{"LowerN", R"(one\ntwo)", "one\ntwo"},
                                           EscapeCase{"UpperN", R"(one\Ntwo)", "one\ntwo"},
                                           EscapeCase{"BackslashThenN", R"(\\n)", R"(\n)"},
                                           EscapeCase{"UnknownKept", R"(\q)", R"(\q)"},
                                           EscapeCase{"TrailingBackslash", "end\\", "end\\"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ContentLine, SplitsStructuredValuesOnlyAtUnescapedSeparators)
{
    // Splitting happens only at separators not escaped by a backslash. Each part is unescaped and
    // empty parts are kept, a trailing one included, so this input gives five parts.
    EXPECT_EQ(splitEscaped(QStringLiteral(R"(Smith\;Jones;Anna;;Dr.;)"), u';'),
              (QStringList{QStringLiteral("Smith;Jones"), QStringLiteral("Anna"), QString(),
                           QStringLiteral("Dr."), QString()}));
    // Here the doubled backslash is itself the escape, so the semicolon after it is a real
    // separator and the first part ends in one backslash.
    EXPECT_EQ(splitEscaped(QStringLiteral(R"(a\\;b)"), u';'),
              (QStringList{QStringLiteral("a\\"), QStringLiteral("b")}));
}

TEST(ContentLine, BinaryValuesFromEncodingOrDataUri)
{
    // The explicit length 10 is needed because the literal holds a zero byte, where the plain char
    // pointer constructor would stop.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\x01", 10);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    // ENCODING=b and ENCODING=BASE64 both select Base64 decoding of the value. A data: URI is
    // decoded from Base64 when it says ;base64, and by percent-decoding otherwise, so %20 gives a
    // space.
    EXPECT_EQ(binaryValue(parseLine({1, QStringLiteral("PHOTO;ENCODING=b;TYPE=PNG:") + base64})), bytes);
    EXPECT_EQ(binaryValue(parseLine({1, QStringLiteral("PHOTO;ENCODING=BASE64:") + base64})), bytes);
    EXPECT_EQ(binaryValue(parseLine({1, QStringLiteral("PHOTO:data:image/png;base64,") + base64})), bytes);
    EXPECT_EQ(binaryValue(parseLine({1, QStringLiteral("PHOTO:data:text/plain,a%20b")})), QByteArray("a b"));
    // A VALUE=uri that is not a data: URI gives nullopt rather than an error. ENCODING=b with text
    // that is not Base64 throws LineError.
    EXPECT_EQ(binaryValue(parseLine({1, QStringLiteral("PHOTO;VALUE=uri:http://example.com/a.png")})),
              std::nullopt);
    EXPECT_THROW(binaryValue(parseLine({3, QStringLiteral("PHOTO;ENCODING=b:@@not base64@@")})), LineError);
}

TEST(ContentLine, RejectsBytesThatAreNotUtf8)
{
    // A leading UTF-8 byte order mark is dropped from the result. The literal is split in two so
    // that the hex escape does not take in the following B and E, which are hex digits.
    EXPECT_EQ(decodeUtf8(QByteArray("\xEF\xBB\xBF"
                                    "BEGIN:VCARD")),
              QStringLiteral("BEGIN:VCARD"));
    // Bytes that are not valid UTF-8 raise DecodeError instead of being replaced.
    EXPECT_THROW(decodeUtf8(QByteArray("FN:\xFF\xFE")), DecodeError);
}

const PersonItem &person(const ReadItem &item)
{
    // `std::get` throws `std::bad_variant_access` if the item holds the other alternative, so
    // callers assert `ok()` first.
    return std::get<PersonItem>(item.item);
}

TEST(VCardReader, ReadsVersion3And4Cards)
{
    // One text holds two cards: a 3.0 card with CRLF endings and a 4.0 card with bare LF. The
    // reader must cope with both line endings in the same input.
    const QString text = QStringLiteral(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:abc-1\r\nN:Smith;Anna;Maria;;\r\nFN:Anna Smith\r\n"
        "EMAIL;TYPE=INTERNET:other@example.com\r\nEMAIL;TYPE=INTERNET,pref:anna@example.com\r\n"
        "TEL;TYPE=CELL:+49 170 1\r\nTEL;TYPE=HOME:+49 30 2\r\nTEL;TYPE=WORK:+49 30 3\r\n"
        "URL:https://example.com/anna\r\nBDAY:19850412\r\nTITLE:Head of\\, things\r\nORG:Acme;Research\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\nVERSION:4.0\nFN:Jan van Dijk\nTEL;VALUE=uri;TYPE=\"voice,work\":tel:+31-20-1\n"
        "BDAY:--0412\nEND:VCARD\n");
    const std::vector<ReadItem> items = exchange::readVCards(text);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(items[0].ok()) << items[0].error.toStdString();
    const PersonItem &anna = person(items[0]);
    EXPECT_EQ(items[0].lineNumber, 1);
    // The urn:uuid: prefix is stripped from UID.
    EXPECT_EQ(anna.uid, QStringLiteral("abc-1"));
    EXPECT_EQ(anna.firstName, QStringLiteral("Anna"));
    EXPECT_EQ(anna.lastName, QStringLiteral("Smith"));
    EXPECT_EQ(anna.middleName, QStringLiteral("Maria"));
    // Of the two EMAIL lines, the one whose TYPE list includes pref wins, even though it comes
    // second.
    EXPECT_EQ(anna.email, QStringLiteral("anna@example.com"));
    // Phones are sorted by TYPE: CELL fills mobilePhone and WORK fills workPhone. The HOME number
    // goes to neither of the fields checked here.
    EXPECT_EQ(anna.mobilePhone, QStringLiteral("+49 170 1"));
    EXPECT_EQ(anna.workPhone, QStringLiteral("+49 30 3"));
    EXPECT_EQ(anna.website, QStringLiteral("https://example.com/anna"));
    // The basic-format date 19850412 comes back with dashes.
    EXPECT_EQ(anna.birthday, QStringLiteral("1985-04-12"));
    // The escaped comma in TITLE is unescaped. Of the structured ORG value, only the first
    // component becomes company.
    EXPECT_EQ(anna.workTitle, QStringLiteral("Head of, things"));
    EXPECT_EQ(anna.company, QStringLiteral("Acme"));

    ASSERT_TRUE(items[1].ok()) << items[1].error.toStdString();
    const PersonItem &jan = person(items[1]);
    EXPECT_EQ(items[1].lineNumber, 16);
    // This card has no N line, so the name is taken from FN: three words give first, middle and
    // last name.
    EXPECT_EQ(jan.firstName, QStringLiteral("Jan"));
    EXPECT_EQ(jan.middleName, QStringLiteral("van"));
    EXPECT_EQ(jan.lastName, QStringLiteral("Dijk"));
    // The tel: scheme is removed from a URI value, and the quoted TYPE list voice,work still
    // counts as WORK.
    EXPECT_EQ(jan.workPhone, QStringLiteral("+31-20-1"));
    // A 4.0 date without a year is kept as written and not reformatted.
    EXPECT_EQ(jan.birthday, QStringLiteral("--0412"));
    EXPECT_TRUE(jan.uid.isEmpty());
}

// `line` is the number expected in the "Line N: " prefix, and `reason` is a fragment of the
// message.
struct BadCardCase
{
    const char *name;
    const char *text;
    int line;
    const char *reason;
};

class BadCardTest : public ::testing::TestWithParam<BadCardCase>
{
};

// A bad card is one error item naming the line; the good card after it is read.
TEST_P(BadCardTest, SpoilsOnlyItsOwnCard)
{
    const QString good = QStringLiteral("BEGIN:VCARD\nVERSION:4.0\nN:Good;Gina\nEND:VCARD\n");
    // The good card is appended after the case's text. Its line numbers shift, but it must still
    // come out as the second item.
    const std::vector<ReadItem> items = exchange::readVCards(QString::fromUtf8(GetParam().text) + good);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].ok());
    EXPECT_TRUE(items[0].error.startsWith(QStringLiteral("Line %1: ").arg(GetParam().line)))
        << items[0].error.toStdString();
    EXPECT_TRUE(items[0].error.contains(QString::fromUtf8(GetParam().reason)))
        << items[0].error.toStdString();
    ASSERT_TRUE(items[1].ok()) << items[1].error.toStdString();
    EXPECT_EQ(person(items[1]).lastName, QStringLiteral("Good"));
}

// The expected line depends on the case. A broken property line reports its own line, and a wrong
// VERSION reports the VERSION line. A missing VERSION reports the BEGIN line. A card whose only
// name is a one-word FN reports the FN line, and a property outside any card reports that
// property's line.
INSTANTIATE_TEST_SUITE_P(
    BadCards, BadCardTest,
    ::testing::Values(
        BadCardCase{"BrokenLine", "BEGIN:VCARD\nVERSION:4.0\nN:A;B\nEMAIL anna\nEND:VCARD\n", 4, "no \":\""},
        BadCardCase{"OldVersion", "BEGIN:VCARD\nVERSION:2.1\nN:A;B\nEND:VCARD\n", 2, "version 2.1"},
        BadCardCase{"NoVersion", "BEGIN:VCARD\nN:A;B\nEND:VCARD\n", 1, "no VERSION"},
        BadCardCase{"OneName", "BEGIN:VCARD\nVERSION:3.0\nFN:Cher\nEND:VCARD\n", 3, "first and a last name"},
        BadCardCase{"BadPhoto", "BEGIN:VCARD\nVERSION:3.0\nN:A;B\nPHOTO;ENCODING=b:%%%\nEND:VCARD\n", 4,
                    "Base64"},
        BadCardCase{"LineOutsideCard", "FN:Stray\n", 1, "outside a vCard"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VCardReader, AnUnendedCardIsAnErrorAtItsBegin)
{
    const std::vector<ReadItem> items = exchange::readVCards(
        QStringLiteral("BEGIN:VCARD\nVERSION:4.0\nN:Good;Gina\nEND:VCARD\nBEGIN:VCARD\nN:X;Y\n"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].ok());
    EXPECT_EQ(items[1].error, QStringLiteral("Line 5: the vCard has no END:VCARD"));
}

const CalendarItem &calendar(const ReadItem &item)
{
    // Like `person()`, this throws `std::bad_variant_access` unless the item holds a CalendarItem.
    return std::get<CalendarItem>(item.item);
}

TEST(CalendarReader, ReadsEventsAndToDosAndPassesOverOtherComponents)
{
    // The VTIMEZONE is passed over, and the VALARM nested in the event must not lend its
    // DESCRIPTION to the event. So exactly three items come out: one event and two to-dos.
    const QString text = QStringLiteral(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "END:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:ev-1\r\nSUMMARY:Plan\\, review\r\nDESCRIPTION:Line one\\nline two\r\n"
        "DTSTART:20240517T080000Z\r\n"
        "ATTENDEE;CN=Anna Smith;ROLE=REQ-PARTICIPANT:mailto:Anna@Example.com\r\n"
        "ATTENDEE:mailto:bob@example.com\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:not this one\r\nEND:VALARM\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VTODO\r\nUID:todo-1\r\nSUMMARY:Write\r\nDUE;VALUE=DATE:20240520\r\nPRIORITY:1\r\n"
        "STATUS:COMPLETED\r\nCOMPLETED:20240519T101500Z\r\nEND:VTODO\r\n"
        "BEGIN:VTODO\r\nUID:todo-2\r\nSUMMARY:Open\r\nDUE:20240521T170000\r\nEND:VTODO\r\n"
        "END:VCALENDAR\r\n");
    const std::vector<ReadItem> items = exchange::readCalendar(text);
    ASSERT_EQ(items.size(), 3u);
    for (const ReadItem &item : items)
        ASSERT_TRUE(item.ok()) << item.error.toStdString();

    const CalendarItem &event = calendar(items[0]);
    EXPECT_EQ(items[0].lineNumber, 10);
    EXPECT_EQ(event.kind, CalendarItem::Kind::Meeting);
    EXPECT_EQ(event.uid, QStringLiteral("ev-1"));
    EXPECT_EQ(event.summary, QStringLiteral("Plan, review"));
    EXPECT_EQ(event.description, QStringLiteral("Line one\nline two"));
    // The event's DTSTART becomes `created`, and the trailing Z makes it 08:00 UTC.
    ASSERT_TRUE(event.created);
    EXPECT_EQ(event.created->toMSecsSinceEpoch(),
              QDateTime(QDate(2024, 5, 17), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    ASSERT_EQ(event.attendees.size(), 2u);
    // The mailto: scheme is removed and the address lower-cased, while CN gives the name. Each
    // attendee keeps its own ATTENDEE line: 15 here, after UID, SUMMARY, DESCRIPTION and DTSTART
    // on 11 to 14.
    EXPECT_EQ(event.attendees[0].email, QStringLiteral("anna@example.com"));
    EXPECT_EQ(event.attendees[0].name, QStringLiteral("Anna Smith"));
    EXPECT_EQ(event.attendees[0].lineNumber, 15);
    EXPECT_EQ(event.attendees[1].email, QStringLiteral("bob@example.com"));
    EXPECT_TRUE(event.attendees[1].name.isEmpty());

    const CalendarItem &done = calendar(items[1]);
    EXPECT_EQ(done.kind, CalendarItem::Kind::Task);
    // DUE with VALUE=DATE becomes a local value that holds a date only.
    EXPECT_EQ(done.due, IsoDateTime::local(QDate(2024, 5, 20)));
    EXPECT_EQ(done.priority, 1);
    // STATUS:COMPLETED sets `completed`, and a COMPLETED time ending in Z stays a UTC time.
    EXPECT_TRUE(done.completed);
    ASSERT_TRUE(done.completedDate);
    EXPECT_TRUE(done.completedDate->isUtc());
    EXPECT_EQ(done.completedDate->toIsoString(), QStringLiteral("2024-05-19T10:15:00.000Z"));

    const CalendarItem &open = calendar(items[2]);
    // Without STATUS or PRIORITY the to-do is open and priority stays empty. A DUE without Z or
    // TZID is read as local time.
    EXPECT_FALSE(open.completed);
    EXPECT_EQ(open.priority, std::nullopt);
    EXPECT_EQ(open.due, IsoDateTime::local(QDate(2024, 5, 21), QTime(17, 0)));
}

TEST(CalendarReader, ATimeInANamedZoneBecomesLocalTime)
{
    // TZID names a zone. At 09:00 in New York on 17 May 2024 daylight time is in force (UTC-4), so
    // the instant is 13:00 UTC, yet the value is held as local time rather than UTC.
    const IsoDateTime time = exchange::calendarDateTime(
        parseLine({1, QStringLiteral("DTSTART;TZID=America/New_York:20240517T090000")}));
    EXPECT_FALSE(time.isUtc());
    EXPECT_EQ(time.toMSecsSinceEpoch(),
              QDateTime(QDate(2024, 5, 17), QTime(13, 0), QTimeZone::utc()).toMSecsSinceEpoch());
}

struct BadComponentCase
{
    const char *name;
    const char *body;
    int line;
    const char *reason;
};

class BadComponentTest : public ::testing::TestWithParam<BadComponentCase>
{
};

TEST_P(BadComponentTest, SpoilsOnlyItsOwnComponent)
{
    // The good to-do follows the body, so the test can check that one bad component does not stop
    // the rest from being read.
    const QString text = QStringLiteral("BEGIN:VCALENDAR\nVERSION:2.0\n") +
                         QString::fromUtf8(GetParam().body) +
                         QStringLiteral("BEGIN:VTODO\nUID:good\nSUMMARY:Good\nEND:VTODO\nEND:VCALENDAR\n");
    const std::vector<ReadItem> items = exchange::readCalendar(text);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].ok());
    EXPECT_TRUE(items[0].error.startsWith(QStringLiteral("Line %1: ").arg(GetParam().line)))
        << items[0].error.toStdString();
    EXPECT_TRUE(items[0].error.contains(QString::fromUtf8(GetParam().reason)))
        << items[0].error.toStdString();
    ASSERT_TRUE(items[1].ok());
    EXPECT_EQ(calendar(items[1]).summary, QStringLiteral("Good"));
}

INSTANTIATE_TEST_SUITE_P(
    BadComponents, BadComponentTest,
    ::testing::Values(
        BadComponentCase{"BadDate", "BEGIN:VEVENT\nUID:a\nDTSTART:2024-05-17\nEND:VEVENT\n", 5, "not a date"},
        BadComponentCase{"BadMonth", "BEGIN:VTODO\nUID:a\nDUE:20241317\nEND:VTODO\n", 5, "not a date"},
        BadComponentCase{"PriorityTooHigh", "BEGIN:VTODO\nPRIORITY:10\nEND:VTODO\n", 4, "0 to 9"},
        BadComponentCase{"PriorityText", "BEGIN:VTODO\nPRIORITY:high\nEND:VTODO\n", 4, "0 to 9"},
        BadComponentCase{"EmptyAttendee", "BEGIN:VEVENT\nATTENDEE:\nEND:VEVENT\n", 4, "neither"},
        BadComponentCase{"BrokenLine", "BEGIN:VEVENT\nSUMMARY;X=\"a:b\nEND:VEVENT\n", 4, "closing quote"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
