/*
 * Compares a quick reader of record JSON, IndexRecord::fromPlainJson, with the full reader,
 * fromJson, and checks how the index builder combines them. Rows from either reader are turned
 * into one text by describe, so every field and link compares at once and an error compares as its
 * message. The first test feeds variants of one plain task, plus records the program writes, and
 * expects both readers to agree. The second feeds doubtful or broken texts and expects the quick
 * reader to decline them all. The last writes real record files and expects readIndexRow to give
 * the same rows and errors as the full reader.
 */
#include "records/index_record.h"
#include "records/meeting.h"
#include "records/person.h"
#include "records/task.h"
#include "store/index_builder.h"
#include "store/store_file.h"
#include "util/errors.h"
#include "util/json.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every field of a row, links included, as one text to compare.
std::string describe(const IndexRecord &row)
{
    // Fields are joined with "|"; the date fields follow in a fixed order.
    QString text = QStringList{row.id(), row.title(), row.type(), row.path()}.join(u'|');
    text += QStringLiteral("|%1|%2|%3-%4-%5|%6|")
                .arg(row.createDate())
                .arg(row.lastUpdateDate())
                .arg(row.createYear())
                .arg(row.createMonth())
                .arg(row.createDay())
                .arg(row.active());
    // completed is optional, so three states are kept apart: "done", "open" and "-" when the row
    // has no value.
    text += row.completed() ? (*row.completed() ? u"done" : u"open") : u"-";
    // Each link goes on its own indented line with every link field, so link order and content
    // both count.
    for (const KSRecordLinkPtr &link : row.links()) {
        text += QStringLiteral("\n  ") + QStringList{link->id(),
                                                     link->recordId(),
                                                     link->recordTitle(),
                                                     link->recordType(),
                                                     link->description(),
                                                     link->tags().join(u','),
                                                     QString::number(link->createDate())}
                                             .join(u'|');
    }
    return text.toStdString();
}

// The row the full reader makes of text, or the error it gives. The text is
// decoded as strictly as a record file's entry is.
std::string fullReading(const QByteArray &text)
{
    // The whole text is decoded in one call. hasError then catches bytes that are not valid UTF-8,
    // and they yield a fixed error text instead of a row.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return "error: not UTF-8";
    try {
        IndexRecord row;
        row.fromJson(decoded);
        return describe(row);
    } catch (const std::exception &e) {
        // Any exception becomes "error: " plus its message, so a refusal compares equal only if
        // the quick reader would give the same text.
        return std::string("error: ") + e.what();
    }
}

std::shared_ptr<IndexRecord> quickReading(const QByteArray &text)
{
    // Reads the raw bytes with no decoding first. A null result means the quick reader declined
    // the text.
    return IndexRecord::fromPlainJson(text.constData(), text.size());
}

// A task with every common field, one link carrying every link field, and the task-only fields
// notes, completed and priority. Each case edits a fresh copy of it.
Json plainTask()
{
    Json link = Json::object();
    link["_id"] = "l1";
    link["_recordId"] = "p1";
    link["_title"] = "";
    link["_type"] = "person";
    link["_description"] = "";
    link["_tags"] = Json::array({"Owner"});
    link["_createDate"] = 1709200000000;
    Json record = Json::object();
    record["_id"] = "0f9c2b0e-8a47-4c1e-9a55-2d3f6f1f4c11";
    record["_title"] = "Review the budget";
    record["_type"] = "task";
    record["_path"] = "";
    record["_createDate"] = 1709200000000;
    record["_lastUpdateDate"] = 1709200005000;
    record["_createYear"] = 2024;
    record["_createMonth"] = 2;
    record["_createDay"] = 29;
    record["_active"] = 1;
    record["_links"] = Json::array({link});
    record["notes"] = "<p>Some \"quoted\" notes</p>\n";
    record["completed"] = false;
    record["priority"] = 2;
    return record;
}

QByteArray bytesOf(const Json &object)
{
    // Indented by two spaces, so each key sits on its own line as '"key": value' with one space
    // after the colon. The edits in the second test search for exactly that form.
    return QByteArray::fromStdString(object.dump(2));
}

// Texts the quick reader must read exactly as the full reader does.
TEST(IndexRowJsonTest, PlainRecordsReadAsTheFullReaderReadsThem)
{
    std::vector<std::pair<const char *, QByteArray>> cases;
    // Copies the base task, applies one change and stores the dumped bytes under the label.
    const auto variant = [&](const char *label, const std::function<void(Json &)> &change) {
        Json record = plainTask();
        change(record);
        cases.emplace_back(label, bytesOf(record));
    };
    variant("Task", [](Json &) {});
    variant("CompletedTask", [](Json &r) { r["completed"] = true; });
    // Values of completed that are not booleans must be read the same way by both readers.
    variant("CompletedAsTextIsOpen", [](Json &r) { r["completed"] = "yes"; });
    variant("CompletedAsListIsOpen", [](Json &r) { r["completed"] = Json::array({true}); });
    variant("TaskWithoutCompleted", [](Json &r) { r.erase("completed"); });
    variant("ProjectCompleted", [](Json &r) {
        r["_type"] = "project";
        r["completed"] = true;
    });
    // The same completed value on another type checks that both readers treat it by type in the
    // same way.
    variant("NoteIgnoresCompleted", [](Json &r) {
        r["_type"] = "note";
        r["completed"] = true;
    });
    variant("Inactive", [](Json &r) { r["_active"] = 0; });
    // Values of _active other than the integer 1 must be read the same way by both readers.
    variant("ActiveAsTextIsInactive", [](Json &r) { r["_active"] = "1"; });
    variant("ActiveAsTrueIsInactive", [](Json &r) { r["_active"] = true; });
    variant("ActiveAsObjectIsInactive", [](Json &r) { r["_active"] = Json::object({{"a", 1}}); });
    variant("EscapesInTitle", [](Json &r) { r["_title"] = "Plan \"Q3\" \\ a/b\n\t\r\b\f"; });
    // Multi-byte UTF-8 of several lengths must come through both readers unchanged.
    variant("NonAsciiTitle", [](Json &r) { r["_title"] = "Café 日本 \xF0\x9F\x98\x80 \xEF\xBF\xBF"; });
    variant("EmptyTitleStaysEmpty", [](Json &r) { r["_title"] = ""; });
    variant("NegativeAndZeroDates", [](Json &r) {
        r["_createDate"] = -5;
        r["_lastUpdateDate"] = 0;
    });
    variant("NoLinks", [](Json &r) { r.erase("_links"); });
    variant("NullLinks", [](Json &r) { r["_links"] = nullptr; });
    variant("EmptyLinks", [](Json &r) { r["_links"] = Json::array(); });
    // Adds a link with repeated tags and a null description. It also adds one with null tags, no
    // description and an unknown nested field, none of which may upset the quick reader.
    variant("LinkTagsRepeatedAndNull", [](Json &r) {
        Json second = r["_links"][0];
        second["_id"] = "l2";
        second["_tags"] = Json::array({"Member", "Owner", "Member"});
        second["_description"] = nullptr;
        Json third = second;
        third["_id"] = "l3";
        third["_tags"] = nullptr;
        third.erase("_description");
        third["_extra"] = Json::object({{"deep", Json::array({1, 2.5, "x", nullptr})}});
        r["_links"].push_back(second);
        r["_links"].push_back(third);
    });
    // Fields outside the row, of every JSON kind, must be skipped without changing the result.
    variant("OtherFieldsOfEveryKind", [](Json &r) {
        r["actionItems"] = Json::array({Json::object({{"text", "a\u00e9"}, {"done", true}, {"n", -1.5e-3}})});
        r["empty"] = Json::object();
        r["list"] = Json::array({Json::array(), Json::object(), 0, -0.0, 1e10, false, nullptr});
    });

    // Hand-written: compact, spaced with every kind of white space, and a
    // real meeting and person as the program writes them.
    cases.emplace_back("Compact", QByteArray::fromStdString(plainTask().dump()));
    // Tab indentation, then every colon padded with spaces, a CR LF and a tab. This is safe only
    // because no value in plainTask contains a colon.
    QByteArray spaced = QByteArray::fromStdString(plainTask().dump(1, '\t'));
    spaced.replace(":", " \r\n:\t ");
    // White space is also added before and after the whole document.
    cases.emplace_back("EveryWhiteSpace", " \n" + spaced + "\r\n\t ");
    Meeting meeting;
    meeting.setSuppressUpdates(true);
    meeting.assignTitle(QStringLiteral("Kick-off"));
    meeting.setNotes(QStringLiteral("<h1>Agenda</h1>\n<ul><li>\"One\"</li></ul>"));
    auto attendee = std::make_shared<KSRecordLink>();
    attendee->setRecordId(QStringLiteral("p9"));
    attendee->setRecordType(RecordType::Person);
    attendee->addTag(LinkTag::Attendee);
    meeting.addLink(attendee);
    // The program's own output for a meeting and a person, rather than a hand-built map.
    cases.emplace_back("Meeting", meeting.toJson().toUtf8());
    Person person;
    person.setSuppressUpdates(true);
    person.setFirstName(QStringLiteral("Zoë"));
    person.setLastName(QStringLiteral("Ångström"));
    cases.emplace_back("Person", person.toJson().toUtf8());

    for (const auto &[label, text] : cases) {
        SCOPED_TRACE(label);
        const std::shared_ptr<IndexRecord> quick = quickReading(text);
        // The quick reader must accept every case here; a null would mean it declined a plain
        // text.
        ASSERT_TRUE(quick) << text.toStdString();
        EXPECT_EQ(describe(*quick), fullReading(text));
    }
}

// Texts the quick reader leaves to the full reader: it must not guess, and
// the full reader then accepts or refuses them as it always did.
TEST(IndexRowJsonTest, DoubtfulTextsAreLeftToTheFullReader)
{
    std::vector<std::pair<const char *, QByteArray>> cases;
    const auto variant = [&](const char *label, const std::function<void(Json &)> &change) {
        Json record = plainTask();
        change(record);
        cases.emplace_back(label, bytesOf(record));
    };
    // Replaces the first occurrence of a fragment in the indented text. The assertion stops a
    // fragment that is not found from silently leaving the plain text in the case.
    const auto edited = [&](const char *label, const char *from, const char *to) {
        QByteArray text = bytesOf(plainTask());
        const qsizetype at = text.indexOf(from);
        ASSERT_GE(at, 0) << from;
        text.replace(at, qsizetype(std::strlen(from)), to);
        cases.emplace_back(label, text);
    };
    // Each required key is removed in turn, one case per key.
    for (const char *key : {"_id", "_title", "_type", "_path", "_createDate", "_lastUpdateDate",
                            "_createYear", "_createMonth", "_createDay", "_active"})
        variant(key, [key](Json &r) { r.erase(key); });
    variant("TitleNotText", [](Json &r) { r["_title"] = 5; });
    variant("DateAsText", [](Json &r) { r["_createDate"] = "1709200000000"; });
    variant("DateWithFraction", [](Json &r) { r["_createDate"] = 1.5; });
    // 2^32 does not fit a 32-bit int.
    variant("YearBeyondInt", [](Json &r) { r["_createYear"] = 4294967296LL; });
    variant("LinksNotAList", [](Json &r) { r["_links"] = "none"; });
    variant("LinkNotAnObject", [](Json &r) { r["_links"] = Json::array({"l1"}); });
    variant("LinkWithoutDate", [](Json &r) { r["_links"][0].erase("_createDate"); });
    variant("LinkWithoutTitle", [](Json &r) { r["_links"][0].erase("_title"); });
    variant("TagNotText", [](Json &r) { r["_links"][0]["_tags"] = Json::array({1}); });
    variant("NotAnObject", [](Json &r) { r = Json::array({r}); });
    // 100 nested arrays inside an unused field.
    variant("Nested100Deep", [](Json &r) {
        Json deep = Json::array();
        for (int i = 0; i < 100; ++i)
            deep = Json::array({deep});
        r["deep"] = deep;
    });
    edited("UnicodeEscapeInTitle", "Review", "R\\u0065view");
    edited("UnicodeEscapeElsewhere", "quoted", "quot\\u00e9d");
    edited("LoneSurrogateEscape", "quoted", "\\ud800");
    edited("UnknownEscape", "quoted", "\\x41");
    // With a repeated key, which value counts is left to the full reader.
    edited("RepeatedKey", "\"_type\": \"task\",", "\"_type\": \"task\", \"_type\": \"note\",");
    edited("RepeatedLinkKey", "\"_recordId\": \"p1\",", "\"_recordId\": \"p1\", \"_recordId\": \"p2\",");
    // Numbers in forms other than plain integers are declined: a fraction, too many digits,
    // negative zero and a leading zero.
    edited("ActiveAsFraction", "\"_active\": 1", "\"_active\": 1.0");
    edited("ActiveBeyond18Digits", "\"_active\": 1", "\"_active\": 1000000000000000000000");
    edited("NegativeZeroDate", "\"_createDay\": 29", "\"_createDay\": -0");
    edited("LeadingZero", "\"_createDay\": 29", "\"_createDay\": 029");
    edited("TrailingComma", "\"priority\": 2", "\"priority\": 2,");
    // Raw bytes that make the text invalid, each named by its label.
    edited("ControlCharacterInText", "quoted", "quo\x01ted");
    edited("InvalidByte", "Review", "Rev\xffiew");
    edited("OverlongEncoding", "Review", "Rev\xc0\xafiew");
    edited("EncodedSurrogate", "Review", "Rev\xed\xa0\x80iew");
    edited("BeyondUnicode", "Review", "Rev\xf4\x90\x80\x80iew");
    edited("CutSequence", "Review", "Rev\xe6\x97iew");
    edited("BadLiteral", "false", "flase");
    edited("NonJsonByteOutside", "\"priority\": 2", "\"priority\": 2 \xc3\xa9");
    // Whole-document cases: a leading byte order mark, text after the object, a second object, a
    // truncated text, nothing at all, and an object with no fields.
    cases.emplace_back("ByteOrderMark", "\xEF\xBB\xBF" + bytesOf(plainTask()));
    cases.emplace_back("TrailingText", bytesOf(plainTask()) + " x");
    cases.emplace_back("TwoObjects", bytesOf(plainTask()) + "{}");
    cases.emplace_back("Cut", bytesOf(plainTask()).chopped(1));
    cases.emplace_back("Empty", QByteArray());
    cases.emplace_back("EmptyObject", "{}");

    for (const auto &[label, text] : cases) {
        SCOPED_TRACE(label);
        // Every case must come back null, so the builder falls back to the full reader.
        EXPECT_FALSE(quickReading(text)) << text.toStdString();
    }
}

// The builder reads a record file through the quick reader and falls back to
// the full one, so that a plain file, an unusual one and a broken one give
// the row or the error they always gave.
TEST(IndexRowJsonTest, BuilderReadsEveryRecordFileAsBefore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a record file and returns its full path with the relative path "task/<name>". The
    // header line "record:1024:<entry size>" is padded with spaces to 1024 bytes and followed by
    // the separator and the JSON. For a 500-byte entry the header "record:1024:500\n" is 16 bytes,
    // padded with 1008 spaces.
    const auto fileWith = [&](const char *name, const QByteArray &json) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray separator("\n<!*****************!>\n");
        const QByteArray entry = separator + json;
        QByteArray header = "record:1024:" + QByteArray::number(entry.size()) + "\n";
        // Pads to 1024 bytes, the same number the header carries, so the entry starts right after
        // the header.
        header.append(QByteArray(1024 - header.size(), ' '));
        file.write(header + entry);
        file.close();
        return IndexBuilder::RecordFile{path, QStringLiteral("task/") + QString::fromLatin1(name)};
    };
    QByteArray escaped = bytesOf(plainTask());
    escaped.replace("Review", "R\\u00e9view");
    QByteArray wrongKind = bytesOf(plainTask());
    // A number where text is required must give the full reader's TypeError message.
    wrongKind.replace("\"_title\": \"Review the budget\"", "\"_title\": 7");
    QByteArray badUtf8 = bytesOf(plainTask());
    // An invalid byte must give a DecodeError that names the file.
    badUtf8.replace("Review", "Rev\xffiew");

    const std::shared_ptr<IndexRecord> plain =
        IndexBuilder::readIndexRow(fileWith("plain.dat", bytesOf(plainTask())));
    EXPECT_EQ(plain->title(), QStringLiteral("Review the budget"));
    // The row's path comes from the file's relative path, not from the empty _path in the JSON.
    EXPECT_EQ(plain->path(), QStringLiteral("task/plain.dat"));
    ASSERT_EQ(plain->links().size(), 1u);
    EXPECT_EQ(plain->links().front()->tags(), QStringList{QStringLiteral("Owner")});

    const std::shared_ptr<IndexRecord> unusual = IndexBuilder::readIndexRow(fileWith("escaped.dat", escaped));
    EXPECT_EQ(unusual->title(), QString::fromUtf8("R\xc3\xa9view the budget"));
    EXPECT_EQ(unusual->path(), QStringLiteral("task/escaped.dat"));

    // The specific kinds are caught before std::exception, since the first matching catch clause
    // wins. "none" means no exception at all.
    const auto errorOf = [](const IndexBuilder::RecordFile &file) -> std::string {
        try {
            IndexBuilder::readIndexRow(file);
        } catch (const DecodeError &e) {
            return std::string("DecodeError: ") + e.what();
        } catch (const TypeError &e) {
            return std::string("TypeError: ") + e.what();
        } catch (const std::exception &e) {
            return std::string("other: ") + e.what();
        }
        return "none";
    };
    EXPECT_EQ(errorOf(fileWith("kind.dat", wrongKind)),
              "TypeError: The value of \"_title\" must be text, not an integer");
    const std::string decode = errorOf(fileWith("utf8.dat", badUtf8));
    // rfind with a start of 0 only matches at the very beginning, so this is a prefix check.
    EXPECT_EQ(decode.rfind("DecodeError: Entry \"record\" of record file ", 0), 0u) << decode;
    // The message ends with the file's name, which shows the error names the file that failed.
    EXPECT_NE(decode.find("utf8.dat is not valid UTF-8"), std::string::npos) << decode;
}

} // namespace
