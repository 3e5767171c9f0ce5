#include <gtest/gtest.h>

#include "store/store_file.h"
#include "test_support.h"
#include "util/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Written out here rather than taken from the class, so that a wrong
// separator in the implementation shows up as a wrong file.
const QByteArray sep = QByteArrayLiteral("\n<!*****************!>\n");

QByteArray header(const QByteArray &indexText)
{
    return indexText + QByteArray(1024 - indexText.size(), ' ');
}

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using Listing = std::vector<std::tuple<std::string, qint64, qint64>>;

Listing listing(const TextFileSystem &fs)
{
    Listing out;
    for (const auto &[name, entry] : fs.entries())
        out.emplace_back(name.toStdString(), entry.offset, entry.length);
    return out;
}

std::optional<std::string> read(TextFileSystem &fs, const char *name)
{
    const std::optional<QString> text = fs.readEntry(q(name));
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

// The most specific error type a call throws, so that a format error cannot
// pass for a decoding error or the other way round.
std::string errorOf(const std::function<void()> &call, std::string *message = nullptr)
{
    try {
        call();
    } catch (const TessaryError &e) {
        if (message)
            *message = e.what();
        if (dynamic_cast<const DecodeError *>(&e))
            return "DecodeError";
        if (dynamic_cast<const FormatError *>(&e))
            return "FormatError";
        if (dynamic_cast<const RangeError *>(&e))
            return "RangeError";
        if (dynamic_cast<const ArgumentError *>(&e))
            return "ArgumentError";
        if (dynamic_cast<const IoError *>(&e))
            return "IoError";
        if (dynamic_cast<const StateError *>(&e))
            return "StateError";
        return "TessaryError";
    }
    return "none";
}

class TextFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(_dir.isValid()); }

    QByteArray bytes() const { return testsupport::readAll(path); }
    void writeFile(const QByteArray &content) const
    {
        QDir().mkpath(_dir.path());
        testsupport::writeAll(path, content);
        ASSERT_EQ(bytes(), content);
    }

    QTemporaryDir _dir;
    QString path = _dir.filePath(QStringLiteral("record.dat"));
};

TEST_F(TextFileSystemTest, NewFileIsAnEmptyHeaderInCreatedDirectories)
{
    path = _dir.filePath(QStringLiteral("records/note/0001.dat"));
    TextFileSystem fs(path);
    EXPECT_EQ(fs.path(), path);
    EXPECT_TRUE(fs.entries().empty());
    EXPECT_EQ(read(fs, "record"), std::nullopt);
    EXPECT_EQ(read(fs, ""), std::nullopt);
    fs.close();
    EXPECT_EQ(bytes(), QByteArray(1024, ' '));
}

// Every store appends a copy; the first entry of a file comes with a whole
// header, later ones add their index line behind the lines in force, and the
// line feed that ended the previous last line becomes a space. A name that
// occurs twice keeps its first place and takes the values of its last line.
TEST_F(TextFileSystemTest, StoresAppendCopiesAndAddIndexLines)
{
    {
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(q("record"), q("ab"));
        EXPECT_EQ(bytes(), header("record:1024:25\n") + sep + "ab");
        EXPECT_EQ(bytes().size(), 1049);

        fs.addOrUpdateEntry(q("image"), q("wxyz"));
        EXPECT_EQ(bytes(), header("record:1024:25 \nimage:1049:27\n") + sep + "ab" + sep + "wxyz");

        fs.addOrUpdateEntry(q("record"), q("cd"));
        // The superseded "ab" copy stays where it was.
        EXPECT_EQ(bytes(), header("record:1024:25 \nimage:1049:27 \nrecord:1076:25\n") + sep + "ab" + sep +
                               "wxyz" + sep + "cd");
        EXPECT_EQ(listing(fs), (Listing{{"record", 1076, 25}, {"image", 1049, 27}}));
        fs.close();
    }
    TextFileSystem reopened(path);
    EXPECT_EQ(listing(reopened), (Listing{{"record", 1076, 25}, {"image", 1049, 27}}));
    EXPECT_EQ(read(reopened, "record"), "cd");
    EXPECT_EQ(read(reopened, "image"), "wxyz");
    EXPECT_EQ(read(reopened, "missing"), std::nullopt);
    // Written back whole, the index has one line per name again.
    reopened.saveIndex();
    EXPECT_EQ(bytes().left(1024), header("record:1076:25\nimage:1049:27\n"));
    reopened.close();
}

TEST_F(TextFileSystemTest, MultiByteTextIsCountedInBytes)
{
    TextFileSystem fs(path);
    fs.addOrUpdateEntry(q("record"), q("h\xc3\xa9"));              // "hé": 3 bytes
    fs.addOrUpdateEntry(q("bild\xe2\x82\xac"), q("\xe2\x82\xac")); // "bild€": "€", 3 bytes
    EXPECT_EQ(bytes(), header("record:1024:26 \nbild\xe2\x82\xac:1050:26\n") + sep + "h\xc3\xa9" + sep +
                           "\xe2\x82\xac");
    fs.close();

    TextFileSystem reopened(path);
    EXPECT_EQ(reopened.readEntry(q("record")), q("h\xc3\xa9"));
    EXPECT_EQ(reopened.readEntry(q("bild\xe2\x82\xac")), q("\xe2\x82\xac"));
    reopened.close();
}

// The copy the header points to is never overwritten, not even when it is the
// last thing in the file: a new copy goes behind it, shorter or longer.
TEST_F(TextFileSystemTest, RewritingTheLastEntryAppendsANewCopy)
{
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "updateLatestEntry" : "addOrUpdateEntry");
        QFile::remove(path);
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(q("record"), q("abcdef"));
        const auto store = [&](const char *content) {
            direct ? fs.updateLatestEntry(q("record"), q(content))
                   : fs.addOrUpdateEntry(q("record"), q(content));
        };
        store("xy");
        EXPECT_EQ(bytes(), header("record:1024:29 \nrecord:1053:25\n") + sep + "abcdef" + sep + "xy");
        store("abcdefgh");
        EXPECT_EQ(bytes(), header("record:1024:29 \nrecord:1053:25 \nrecord:1078:31\n") + sep + "abcdef" +
                               sep + "xy" + sep + "abcdefgh");
        EXPECT_EQ(read(fs, "record"), "abcdefgh");
        EXPECT_EQ(fs.deadBytes(), 29 + 25);
        fs.close();
    }
}

// When the header has no room for another line, the file is written anew,
// whole, with one line per name and only the copies in force.
TEST_F(TextFileSystemTest, FullHeaderMakesAWholeRewrite)
{
    TextFileSystem fs(path);
    fs.addOrUpdateEntry(q("image"), q("wxyz"));
    int stores = 0;
    // Each line "record:NNNN:25\n" takes 15 bytes plus the space of the line
    // before; the header fills after some sixty stores.
    while (bytes().size() < 1024 + 27 + 25 * 40) {
        fs.addOrUpdateEntry(q("record"), q("r%1").arg(stores % 10));
        ++stores;
    }
    while (fs.deadBytes() > 0) {
        ASSERT_LT(stores, 200) << "the header never filled";
        fs.addOrUpdateEntry(q("record"), q("r%1").arg(stores % 10));
        ++stores;
    }
    const QByteArray last = QByteArray("r") + QByteArray::number((stores - 1) % 10);
    EXPECT_EQ(bytes(), header("image:1024:27\nrecord:1051:25\n") + sep + "wxyz" + sep + last);
    fs.close();
    TextFileSystem reopened(path);
    EXPECT_EQ(read(reopened, "record"), last.toStdString());
    EXPECT_EQ(read(reopened, "image"), "wxyz");
    reopened.close();
}

// Dead copies are dropped by a whole rewrite once they make up more than half
// of the file, so a large record saved again and again keeps its file small.
TEST_F(TextFileSystemTest, DeadCopiesAreCompactedAway)
{
    TextFileSystem fs(path);
    fs.addOrUpdateEntry(q("image"), QString(5000, u'i'));
    qint64 largest = 0;
    for (int i = 0; i < 30; ++i) {
        fs.addOrUpdateEntry(q("record"), QString(20000, QChar(u'a' + i % 26)));
        largest = std::max<qint64>(largest, bytes().size());
    }
    const qint64 live = 1024 + (23 + 5000) + (23 + 20000);
    EXPECT_LE(largest, 2 * live + 64 * 1024);
    EXPECT_EQ(fs.readEntry(q("record")), QString(20000, QChar(u'a' + 29 % 26)));
    EXPECT_EQ(fs.readEntry(q("image")), QString(5000, u'i'));
    fs.close();
}

TEST_F(TextFileSystemTest, ContentWithLineFeedsAndSeparatorTextRoundTrips)
{
    const QString content = q("first line\n") + QString::fromLatin1(sep) + q("\nlast line\n");
    {
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(q("record"), content);
        fs.close();
    }
    TextFileSystem reopened(path);
    EXPECT_EQ(reopened.readEntry(q("record")), content);
    reopened.close();
}

// A file that exists but is shorter than the header (for instance left empty
// by a crash right after it was created) still gets its entries behind byte
// 1024, and a full header of spaces in front of them.
TEST_F(TextFileSystemTest, FileShorterThanHeaderGetsEntriesAfterAFullHeader)
{
    for (const QByteArray &existing : {QByteArray(), QByteArray("record:1024:25\n")}) {
        SCOPED_TRACE(existing.toStdString());
        writeFile(existing);
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(q("record"), q("ab"));
        EXPECT_EQ(bytes(), header("record:1024:25\n") + sep + "ab");
        EXPECT_EQ(read(fs, "record"), "ab");
        fs.close();
    }
}

TEST_F(TextFileSystemTest, ReadsARangeWithoutLeadingSeparatorAsItStands)
{
    // The second range starts with a byte-order mark, which is content like any other.
    const QByteArray byteOrderMark = "\xef\xbb\xbf";
    writeFile(header("record:1048:3\nmarked:1053:6\n") + sep + "abcdef" + byteOrderMark + "abc");
    TextFileSystem fs(path);
    EXPECT_EQ(read(fs, "record"), "bcd");
    EXPECT_EQ(fs.readEntry(q("marked")), QChar(0xfeff) + q("abc"));
    fs.close();
}

TEST_F(TextFileSystemTest, ClosedFileRefusesFurtherUse)
{
    TextFileSystem fs(path);
    fs.close();
    EXPECT_EQ(errorOf([&] { fs.readEntry(q("record")); }), "StateError");
    EXPECT_EQ(errorOf([&] { fs.addOrUpdateEntry(q("record"), q("ab")); }), "StateError");
    EXPECT_EQ(bytes(), QByteArray(1024, ' '));
}

// ---- Header parsing -------------------------------------------------------

struct HeaderCase
{
    const char *label;
    QByteArray indexText;
    Listing expected;
};

class HeaderParsingTest : public TextFileSystemTest, public ::testing::WithParamInterface<HeaderCase>
{
};

// The body holds valid copies at 1024 (25 bytes), 1049 (27) and 1076 (25).
TEST_P(HeaderParsingTest, LoadsEntriesAndWritesThemBackCanonically)
{
    const HeaderCase &c = GetParam();
    const QByteArray body = sep + "ab" + sep + "wxyz" + sep + "cd";
    // A no-break space, trimmed away with the rest of the blank end, makes
    // the header non-ASCII: it must read as the ASCII header does.
    writeFile(header(c.indexText + "\xc2\xa0") + body);
    EXPECT_EQ(listing(TextFileSystem(path, TextFileSystem::OpenMode::ReadOnly)), c.expected);
    writeFile(header(c.indexText) + body);

    TextFileSystem fs(path);
    EXPECT_EQ(listing(fs), c.expected);

    QByteArray canonical;
    for (const auto &[name, offset, length] : c.expected)
        canonical += QByteArray::fromStdString(name) + ':' + QByteArray::number(offset) + ':' +
                     QByteArray::number(length) + '\n';
    fs.saveIndex();
    EXPECT_EQ(bytes(), header(canonical) + body);
    fs.close();
}

INSTANTIATE_TEST_SUITE_P(
    TextFileSystem, HeaderParsingTest,
    ::testing::Values(
        HeaderCase{"Empty", "", {}},
        HeaderCase{"BlankLineEndsIndex", "record:1024:25\n\nimage:1049:27\n", {{"record", 1024, 25}}},
        HeaderCase{"SpacesOnlyLineEndsIndex", "record:1024:25\n   \nimage:1049:27\n", {{"record", 1024, 25}}},
        HeaderCase{"DuplicateKeepsFirstPlaceAndLastValues",
                   "record:1024:25\nimage:1049:27\nrecord:1076:25\n",
                   {{"record", 1076, 25}, {"image", 1049, 27}}},
        HeaderCase{"SpacesAroundNumbersAndExtraFields", "record: 1024 :25 :x:y\n", {{"record", 1024, 25}}},
        HeaderCase{"CarriageReturns",
                   "record:1024:25\r\nimage:1049:27\r\n",
                   {{"record", 1024, 25}, {"image", 1049, 27}}},
        HeaderCase{"ExplicitPlusSign", "record:+1024:+25\n", {{"record", 1024, 25}}}),
    [](const auto &info) { return std::string(info.param.label); });

struct MalformedHeaderCase
{
    const char *label;
    QByteArray headerBytes; // padded to 1024 unless already that long
    const char *error;
};

class MalformedHeaderTest : public TextFileSystemTest,
                            public ::testing::WithParamInterface<MalformedHeaderCase>
{
};

TEST_P(MalformedHeaderTest, OpeningFailsWithTypedError)
{
    const MalformedHeaderCase &c = GetParam();
    const QByteArray headerBytes = c.headerBytes.size() == 1024 ? c.headerBytes : header(c.headerBytes);
    writeFile(headerBytes + sep + "ab");

    std::string message;
    EXPECT_EQ(errorOf([&] { TextFileSystem fs(path); }, &message), c.error);
    EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
    EXPECT_EQ(bytes(), headerBytes + sep + "ab");

    // The same header made non-ASCII by a no-break space at its blank end
    // fails the same way.
    if (c.headerBytes.size() < 1024) {
        writeFile(header(c.headerBytes + "\xc2\xa0") + sep + "ab");
        std::string other;
        EXPECT_EQ(errorOf([&] { TextFileSystem fs(path); }, &other), c.error);
        EXPECT_EQ(other, message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TextFileSystem, MalformedHeaderTest,
    ::testing::Values(MalformedHeaderCase{"TwoFields", "record:1024\n", "RangeError"},
                      MalformedHeaderCase{"NameOnly", "record\n", "RangeError"},
                      MalformedHeaderCase{"SecondLineTooShort", "record:1024:25\nimage\n", "RangeError"},
                      MalformedHeaderCase{"OffsetNotANumber", "record:abc:25\n", "FormatError"},
                      MalformedHeaderCase{"LengthWithLetter", "record:1024:2x5\n", "FormatError"},
                      MalformedHeaderCase{"EmptyOffset", "record::25\n", "FormatError"},
                      MalformedHeaderCase{"LoneSign", "record:-:25\n", "FormatError"},
                      MalformedHeaderCase{"Hexadecimal", "record:1024:0x19\n", "FormatError"},
                      MalformedHeaderCase{"Exponent", "record:1e3:25\n", "FormatError"},
                      MalformedHeaderCase{"InnerSpace", "record:10 24:25\n", "FormatError"},
                      MalformedHeaderCase{"Beyond64Bits", "record:1024:9223372036854775808\n", "FormatError"},
                      MalformedHeaderCase{"InvalidByte", "rec\xff:1024:25\n", "DecodeError"},
                      MalformedHeaderCase{"OverlongEncoding", "rec\xc0\xaford:1024:25\n", "DecodeError"},
                      MalformedHeaderCase{"EncodedSurrogate", "rec\xed\xa0\x80:1024:25\n", "DecodeError"},
                      MalformedHeaderCase{"SequenceCutByHeaderEnd", QByteArray(1023, ' ') + "\xc3",
                                          "DecodeError"}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- Ranges outside the entry area ---------------------------------------

class OutOfRangeEntryTest : public TextFileSystemTest, public ::testing::WithParamInterface<const char *>
{
};

// The file is header + separator + "ab" (1049 bytes); the header line parses
// but points outside bytes 1024..1049.
TEST_P(OutOfRangeEntryTest, IsRejectedOnReadAndNeverWrittenThrough)
{
    const QByteArray original = header(QByteArray(GetParam()) + "\n") + sep + "ab";
    writeFile(original);
    TextFileSystem fs(path);

    std::string message;
    EXPECT_EQ(errorOf([&] { fs.readEntry(q("record")); }, &message), "FormatError");
    EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
    EXPECT_EQ(errorOf([&] { fs.updateLatestEntry(q("record"), q("zz")); }), "FormatError");
    EXPECT_EQ(bytes(), original);
    {
        TextFileSystem reader(path, TextFileSystem::OpenMode::ReadOnly);
        EXPECT_EQ(errorOf([&] { reader.readEntry(q("record")); }), "FormatError");
        EXPECT_EQ(errorOf([&] { reader.readEntryBytes(q("record")); }), "FormatError");
    }

    // Storing through the normal path writes a fresh copy and repairs the header.
    fs.addOrUpdateEntry(q("record"), q("zz"));
    EXPECT_EQ(bytes().mid(1024), sep + "ab" + sep + "zz");
    EXPECT_EQ(read(fs, "record"), "zz");
    fs.close();
    TextFileSystem reopened(path);
    EXPECT_EQ(listing(reopened), (Listing{{"record", 1049, 25}}));
    reopened.close();
}

INSTANTIATE_TEST_SUITE_P(TextFileSystem, OutOfRangeEntryTest,
                         ::testing::Values("record:0:25", "record:1023:25", "record:0:1049", "record:1050:0",
                                           "record:1024:26", "record:-5:25", "record:1024:-1",
                                           "record:-9223372036854775808:25", "record:9223372036854775807:10",
                                           "record:1024:9223372036854775807"));

TEST_F(TextFileSystemTest, InvalidUtf8InAnEntryIsADecodeError)
{
    // "record" holds a stray byte; "half" ends in the middle of "é"; "image" is fine.
    writeFile(header("record:1024:25\nhalf:1049:24\nimage:1074:27\n") + sep + "a\xff" + sep + "\xc3\xa9" +
              sep + "wxyz");
    TextFileSystem fs(path);
    EXPECT_EQ(errorOf([&] { fs.readEntry(q("record")); }), "DecodeError");
    EXPECT_EQ(errorOf([&] { fs.readEntry(q("half")); }), "DecodeError");
    EXPECT_EQ(read(fs, "image"), "wxyz");
    fs.close();
}

// A reader takes the start of the file in one read and the rest when an
// entry lies beyond it: entries before, across and after that point, in files
// small and large, read the same as through a writer, and so do entries the
// header places past the end of the file.
TEST_F(TextFileSystemTest, ReaderFindsEntriesWhereverTheyLie)
{
    struct Case
    {
        const char *label;
        std::vector<int> sizes; // of the entries, in file order
    };
    const std::vector<Case> cases = {
        {"OneSmall", {40}},
        {"SeveralSmall", {40, 3000, 7}},
        {"AcrossTheFirstRead", {15000, 4000}},
        {"EndingExactlyAtTheFirstRead", {16 * 1024 - 1024 - 23}},
        {"OneLarge", {70000}},
        {"SmallAfterLarge", {30000, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(path);
        {
            TextFileSystem writer(path);
            for (size_t i = 0; i < c.sizes.size(); ++i) {
                // Text that differs from entry to entry and from byte to byte.
                QString text;
                for (int k = 0; k < c.sizes[i]; ++k)
                    text.append(QChar(u'a' + (k * 7 + static_cast<int>(i)) % 26));
                writer.appendEntry(QStringLiteral("e%1").arg(i), text);
            }
            writer.close();
        }
        TextFileSystem writer(path);
        TextFileSystem reader(path, TextFileSystem::OpenMode::ReadOnly);
        EXPECT_EQ(listing(reader), listing(writer));
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const QString name = QStringLiteral("e%1").arg(i);
            const std::optional<QString> text = reader.readEntry(name);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->size(), c.sizes[i]);
            EXPECT_EQ(text, writer.readEntry(name));
            EXPECT_EQ(reader.readEntryBytes(name), text->toUtf8());
        }
        EXPECT_EQ(reader.deadBytes(), writer.deadBytes());
        writer.close();
        reader.close();
    }

    // A large file whose header reaches one byte past its end.
    const qint64 size = bytes().size();
    QByteArray damaged = bytes();
    damaged.replace(0, 1024, header("record:1024:" + QByteArray::number(size - 1024 + 1) + "\n"));
    writeFile(damaged);
    TextFileSystem reader(path, TextFileSystem::OpenMode::ReadOnly);
    EXPECT_EQ(errorOf([&] { reader.readEntry(q("record")); }), "FormatError");
}

// An entry larger than the reader's limit is refused by its header alone,
// with the file's name; one at the limit is read. The large file is sparse:
// its header claims 64 MB that take no room on the disk, and reading them
// would give zeros rather than the error.
TEST_F(TextFileSystemTest, EntriesLargerThanTheLimitAreRefusedByTheirHeader)
{
    const QString small = _dir.filePath(QStringLiteral("small.dat"));
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header("record:1024:28\n") + sep + "abcde");
    }
    TextFileSystem reader(small, TextFileSystem::OpenMode::ReadOnly);
    std::string message;
    EXPECT_EQ(errorOf([&] { reader.readEntry(q("record"), 4); }, &message), "RangeError");
    EXPECT_NE(message.find(small.toStdString()), std::string::npos) << message;
    EXPECT_EQ(errorOf([&] { reader.readEntryBytes(q("record"), 4); }), "RangeError");
    EXPECT_EQ(reader.readEntry(q("record"), 5), q("abcde"));
    EXPECT_EQ(reader.readEntryBytes(q("record"), 5), QByteArray("abcde"));
    EXPECT_EQ(reader.readEntry(q("image"), 1), std::nullopt);
    reader.close();

    const QString large = _dir.filePath(QStringLiteral("large.dat"));
    const qint64 length = sep.size() + TextFileSystem::maxRecordBytes + 1;
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header("record:1024:" + QByteArray::number(length) + "\n") + sep);
        ASSERT_TRUE(file.resize(1024 + length));
    }
    TextFileSystem big(large, TextFileSystem::OpenMode::ReadOnly);
    EXPECT_EQ(errorOf([&] { big.readEntry(q("record"), TextFileSystem::maxRecordBytes); }, &message),
              "RangeError");
    EXPECT_NE(message.find(large.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("at most 64 MB"), std::string::npos) << message;
    big.close();
}

// A reader refuses what is not a regular file at once, a named pipe that no
// one writes to included, rather than wait for it.
TEST_F(TextFileSystemTest, ReaderRefusesWhatIsNoRegularFile)
{
    const QString folder = _dir.filePath(QStringLiteral("folder.dat"));
    ASSERT_TRUE(QDir().mkpath(folder));
    std::string message;
    EXPECT_EQ(errorOf([&] { TextFileSystem reader(folder, TextFileSystem::OpenMode::ReadOnly); }, &message),
              "IoError");
    EXPECT_NE(message.find(folder.toStdString()), std::string::npos) << message;
#ifdef Q_OS_UNIX
    const QString pipe = _dir.filePath(QStringLiteral("pipe.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(errorOf([&] { TextFileSystem reader(pipe, TextFileSystem::OpenMode::ReadOnly); }, &message),
              "IoError");
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
#endif
}

// A reader that fails on a damaged header lets go of the file: a rebuild
// over many damaged files must not run out of file handles.
TEST_F(TextFileSystemTest, FailedReaderLeavesNoOpenFile)
{
    writeFile(header("record:abc:25\n") + sep + "ab");
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    if (!QDir(QStringLiteral("/proc/self/fd")).exists())
        GTEST_SKIP() << "no /proc/self/fd to count open files";
    const qsizetype before = openFiles();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(errorOf([&] { TextFileSystem reader(path, TextFileSystem::OpenMode::ReadOnly); }),
                  "FormatError");
    EXPECT_EQ(openFiles(), before);
}

// ---- Refused writes leave the file as it was ------------------------------

TEST_F(TextFileSystemTest, RefusedArgumentsLeaveFileUnchanged)
{
    enum class Op { Append, Update, AddOrUpdate };
    struct Case
    {
        Op op;
        const char *name;
        const char *content;
        const char *error;
        const char *exactMessage;
    };
    const char *empty = "Name and content cannot be empty";
    const std::vector<Case> cases = {
        {Op::Append, "", "x", "ArgumentError", empty},
        {Op::Append, "record", "", "ArgumentError", empty},
        {Op::Update, "", "x", "ArgumentError", empty},
        {Op::Update, "record", "", "ArgumentError", empty},
        {Op::AddOrUpdate, "", "x", "ArgumentError", empty},
        {Op::AddOrUpdate, "record", "", "ArgumentError", empty},
        {Op::AddOrUpdate, "", "", "ArgumentError", empty},
        {Op::Append, "a:b", "x", "ArgumentError", nullptr},
        {Op::AddOrUpdate, "a\nb", "x", "ArgumentError", nullptr},
        {Op::AddOrUpdate, " image", "x", "ArgumentError", nullptr},
        {Op::Update, "image", "x", "StateError", nullptr},
    };

    {
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(q("record"), q("ab"));
        fs.close();
    }
    const QByteArray original = bytes();

    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("name '") + c.name + "' content '" + c.content + "'");
        TextFileSystem fs(path);
        std::string message;
        const std::string error = errorOf(
            [&] {
                switch (c.op) {
                case Op::Append:
                    fs.appendEntry(q(c.name), q(c.content));
                    break;
                case Op::Update:
                    fs.updateLatestEntry(q(c.name), q(c.content));
                    break;
                case Op::AddOrUpdate:
                    fs.addOrUpdateEntry(q(c.name), q(c.content));
                    break;
                }
            },
            &message);
        EXPECT_EQ(error, c.error);
        if (c.exactMessage) {
            EXPECT_EQ(message, c.exactMessage);
        }
        EXPECT_EQ(bytes(), original);
        EXPECT_EQ(listing(fs), (Listing{{"record", 1024, 25}}));
        fs.close();
    }
}

// The header holds 1024 bytes of index text. A name of 1015 bytes with a
// one-byte content gives the line "<name>:1024:24\n", exactly 1024 bytes.
TEST_F(TextFileSystemTest, IndexFillingTheHeaderExactlyIsAccepted)
{
    const QString name(1015, u'n');
    {
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(name, q("x"));
        fs.close();
    }
    EXPECT_EQ(bytes(), name.toLatin1() + ":1024:24\n" + sep + "x");
    TextFileSystem reopened(path);
    EXPECT_EQ(reopened.readEntry(name), q("x"));
    reopened.close();
}

TEST_F(TextFileSystemTest, IndexOutgrowingTheHeaderFailsBeforeAnythingIsWritten)
{
    const QString fullName(1015, u'n');
    const std::vector<std::pair<const char *, std::function<void(TextFileSystem &)>>> attempts = {
        // Appending a second line.
        {"append", [](TextFileSystem &fs) { fs.addOrUpdateEntry(q("image"), q("y")); }},
        // Rewriting in place with a length of three digits makes the line 1025 bytes.
        {"in-place rewrite", [&](TextFileSystem &fs) { fs.addOrUpdateEntry(fullName, QString(100, u'z')); }},
        {"direct update", [&](TextFileSystem &fs) { fs.updateLatestEntry(fullName, QString(100, u'z')); }},
    };
    {
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(fullName, q("x"));
        fs.close();
    }
    const QByteArray original = bytes();

    for (const auto &entry : attempts) {
        SCOPED_TRACE(entry.first);
        const auto &attempt = entry.second;
        TextFileSystem fs(path);
        EXPECT_EQ(errorOf([&] { attempt(fs); }), "RangeError");
        EXPECT_EQ(bytes(), original);
        EXPECT_EQ(fs.readEntry(fullName), q("x"));
        EXPECT_EQ(fs.entries().size(), 1u);
        fs.close();
    }

    // On a new file, a single line that is too long leaves the empty header.
    path = _dir.filePath(QStringLiteral("fresh.dat"));
    TextFileSystem fresh(path);
    EXPECT_EQ(errorOf([&] { fresh.addOrUpdateEntry(QString(1016, u'n'), q("x")); }), "RangeError");
    EXPECT_EQ(bytes(), QByteArray(1024, ' '));
    EXPECT_TRUE(fresh.entries().empty());
    fresh.close();
}

// ---- File-system failures ---------------------------------------------------

TEST_F(TextFileSystemTest, UnusablePathIsAnIoErrorNamingThePath)
{
    // A directory where the file should be.
    const QString directory = _dir.filePath(QStringLiteral("taken.dat"));
    ASSERT_TRUE(QDir().mkpath(directory));
    // A regular file where a parent directory should be.
    const QString blocker = _dir.filePath(QStringLiteral("person"));
    testsupport::writeAll(blocker, "not a directory");

    for (const QString &target : {directory, QString(blocker + QStringLiteral("/1234.dat"))}) {
        SCOPED_TRACE(target.toStdString());
        std::string message;
        EXPECT_EQ(errorOf([&] { TextFileSystem fs(target); }, &message), "IoError");
        EXPECT_NE(message.find(target.toStdString()), std::string::npos) << message;
    }
    EXPECT_EQ(testsupport::readAll(blocker), QByteArray("not a directory"));
}

} // namespace

TEST_F(TextFileSystemTest, PartsOfAnEntryAreReadBehindItsSeparatorAndWithinIt)
{
    // "image" is stored with its separator; "bare" is a range without one.
    writeFile(header("image:1024:33\nbare:1057:4\n") + sep + "0123456789" + "tail");
    TextFileSystem fs(path);
    EXPECT_FALSE(fs.contentRange(q("missing")).has_value());
    const std::optional<TextFileSystem::Entry> image = fs.contentRange(q("image"));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, (TextFileSystem::Entry{1024 + 23, 10}));
    EXPECT_EQ(fs.readContent(*image, 0, 3), "012");
    EXPECT_EQ(fs.readContent(*image, 7, 100), "789") << "cut at the entry's end";
    EXPECT_EQ(fs.readContent(*image, 10, 5), "");
    EXPECT_EQ(errorOf([&] { fs.readContent(*image, 11, 1); }), "StateError");
    EXPECT_EQ(errorOf([&] { fs.readContent(*image, -1, 1); }), "StateError");
    EXPECT_EQ(fs.contentRange(q("bare")), (TextFileSystem::Entry{1057, 4}));
    EXPECT_EQ(fs.readContent(*fs.contentRange(q("bare")), 0, 4), "tail");
    // A range that the file does not hold is refused like a bad header.
    EXPECT_EQ(errorOf([&] { fs.readContent(TextFileSystem::Entry{1040, 100}, 0, 1); }), "FormatError");
    fs.close();
}
