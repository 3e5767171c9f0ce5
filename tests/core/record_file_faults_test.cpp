// Saves stopped part-way, the way a kill or a full disk stops them: after any
// write call and after any number of bytes within one. Whatever the point, the
// record file must read back as before the save or as after it.

#include <gtest/gtest.h>

#include "store/store_file.h"
#include "test_support.h"
#include "util/errors.h"
#include "util/write_faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

using Contents = std::map<std::string, std::string>;
using Mode = TextFileSystem::OpenMode;

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Every entry of the file as a fresh reader sees it; nothing when the file
// does not exist.
std::optional<Contents> readBack(const QString &path, const std::vector<std::string> &names)
{
    // Returns nullopt rather than an empty map, so a file that is gone differs from a file with no
    // readable entries.
    if (!QFile::exists(path))
        return std::nullopt;
    TextFileSystem fs(path, Mode::ReadOnly);
    Contents contents;
    // Only the given names are looked up, and absent entries stay out of the map, so comparisons
    // also catch an entry that appears or vanishes.
    for (const std::string &name : names) {
        if (const std::optional<QString> text = fs.readEntry(q(name)))
            contents[name] = text->toStdString();
    }
    fs.close();
    return contents;
}

// One complete save: open, write a single entry, close, so the bytes counted include whatever
// close writes.
void store(const QString &path, const std::string &name, const std::string &content,
           Mode mode = Mode::ReadWrite)
{
    TextFileSystem fs(path, mode);
    fs.addOrUpdateEntry(q(name), q(content));
    fs.close();
}

std::string repeated(char c, int n)
{
    return std::string(static_cast<size_t>(n), c);
}

struct FaultCase
{
    // Also becomes the test's name through the name generator at the end of the instantiation.
    const char *label;
    // Makes the file as it stands before the save; may leave no file.
    std::function<void(const QString &path)> prepare;
    Mode mode;
    std::string name;
    std::string content;
};

class InterruptedStoreTest : public ::testing::TestWithParam<FaultCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(_dir.isValid()); }
    // Sets the global write budget back to -1 after each case, so a budget left over from one case
    // cannot reach the next.
    void TearDown() override { WriteFaults::setBudget(-1); }

    QTemporaryDir _dir;
};

TEST_P(InterruptedStoreTest, FileReadsAsBeforeOrAfterWhereverTheSaveStops)
{
    const FaultCase &c = GetParam();
    const QString path = _dir.filePath(QStringLiteral("task/record.dat"));
    // The record file sits in a task subdirectory, which must exist before prepare or the save can
    // create the file.
    QDir().mkpath(_dir.filePath(QStringLiteral("task")));
    const std::vector<std::string> names = {"record", "image"};

    c.prepare(path);
    const bool existed = QFile::exists(path);
    // Raw bytes are kept so restore can reproduce the file exactly, including bytes that readBack
    // never shows.
    const QByteArray original = existed ? testsupport::readAll(path) : QByteArray();
    const std::optional<Contents> before = readBack(path, names);
    // The expected result is the earlier entries with the saved one set; for a case with no file,
    // it holds that entry alone.
    Contents after = before.value_or(Contents());
    after[c.name] = c.content;

    const auto restore = [&] {
        // Removing first means a case that began without a file starts every round without one.
        QFile::remove(path);
        if (existed)
            testsupport::writeAll(path, original);
    };

    // What the whole save writes, counted with a budget it cannot exhaust.
    constexpr qint64 unlimited = qint64(1) << 40;
    qint64 total = 0;
    {
        WriteFaults::Scope scope(unlimited);
        store(path, c.name, c.content, c.mode);
        // The budget counts down by each byte written; if the save writes 1100 bytes, budget()
        // returns 2^40 - 1100 and total is 1100.
        total = unlimited - WriteFaults::budget();
    }
    // The uninterrupted save has to produce the expected entries, or the cut-short runs below have
    // no valid reference.
    ASSERT_EQ(readBack(path, names), after);
    ASSERT_GT(total, 0);

    // Reports false when the budget ran out, which the store signals by throwing IoError.
    const auto storeWithin = [&](qint64 budget) {
        WriteFaults::Scope scope(budget);
        try {
            store(path, c.name, c.content, c.mode);
        } catch (const IoError &) {
            return false;
        }
        return true;
    };

    // Tries every cut point, from no byte written to the full save; only the full budget may
    // succeed.
    for (qint64 budget = 0; budget <= total; ++budget) {
        SCOPED_TRACE("stopped after " + std::to_string(budget) + " of " + std::to_string(total) + " bytes");
        restore();
        EXPECT_EQ(storeWithin(budget), budget == total);
        const std::optional<Contents> seen = readBack(path, names);
        // A result equal to the old contents is accepted for a cut-short save; any other result
        // must be exactly the new contents.
        if (budget == total || seen != before) {
            // A save cut short may already have put its copy in force, but
            // nothing in between.
            EXPECT_EQ(seen, after);
        }
        // Stops at the first failing cut point instead of repeating the same failure for every
        // later budget.
        if (HasFailure())
            return;
    }

    // A save that was cut short does not stand in the way of the next one.
    restore();
    // Half the total budget leaves the file as an interrupted save left it; the following full
    // store must still work and keep the other entries.
    storeWithin(total / 2);
    store(path, c.name, "again", c.mode);
    Contents again = after;
    again[c.name] = "again";
    EXPECT_EQ(readBack(path, names), again);
}

INSTANTIATE_TEST_SUITE_P(
    RecordFile, InterruptedStoreTest,
    ::testing::Values(FaultCase{"NewRecordFile", [](const QString &) {}, Mode::CreateOnStore, "record",
                                "{\"title\":\"new\"}"},
                      FaultCase{"HeaderOnlyFile", [](const QString &path) { TextFileSystem(path).close(); },
                                Mode::ReadWrite, "record", "{\"title\":\"first\"}"},
                      FaultCase{"RecordSavedAgain",
                                [](const QString &path) { store(path, "record", "{\"title\":\"old\"}"); },
                                Mode::ReadWrite, "record", "{\"title\":\"a longer title than before\"}"},
                      FaultCase{"PictureAddedBehindRecord",
                                [](const QString &path) { store(path, "record", "{\"title\":\"old\"}"); },
                                Mode::ReadWrite, "image", "aGVsbG8="},
                      FaultCase{"RecordSavedBehindPicture",
                                [](const QString &path) {
                                    store(path, "record", "{\"title\":\"old\"}");
                                    store(path, "image", "aGVsbG8=");
                                },
                                Mode::CreateOnStore, "record", "{\"title\":\"é\"}"},
                      FaultCase{"HeaderFull",
                                [](const QString &path) {
                                    store(path, "image", "aGVsbG8=");
                                    // Updates one entry 62 times behind the image, so the save
                                    // under test meets a file shaped by many earlier saves.
                                    for (int i = 0; i < 62; ++i)
                                        store(path, "record", "{\"n\":" + std::to_string(i % 10) + "}");
                                },
                                Mode::ReadWrite, "record", "{\"n\":\"full\"}"},
                      FaultCase{"ManyDeadBytes",
                                [](const QString &path) {
                                    store(path, "image", repeated('i', 100));
                                    // Writes 19 successive 3500-byte versions of the record,
                                    // 66,500 bytes in all, after a 100-byte image.
                                    for (int i = 0; i < 19; ++i)
                                        store(path, "record", repeated(char('a' + i), 3500));
                                },
                                Mode::ReadWrite, "record", repeated('z', 3500)},
                      FaultCase{"LeftoverOfAnEarlierStop",
                                [](const QString &path) {
                                    store(path, "record", "{\"title\":\"old\"}");
                                    // Cuts an earlier save short with a fixed byte budget and
                                    // swallows the IoError, so the case begins with whatever that
                                    // stopped save left in the file.
                                    WriteFaults::Scope stop(1024 + 23 + 40);
                                    try {
                                        store(path, "record", "{\"title\":\"a title that never made it\"}");
                                    } catch (const IoError &) {
                                    }
                                },
                                Mode::ReadWrite, "record", "{}"}),
    [](const auto &info) { return std::string(info.param.label); });

// A real full disk, as the kernel reports it, in the middle of a longer title.
TEST(RecordFileFullDisk, LongerRecordOnAFullDiskLeavesTheOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.dat"));
    store(path, "record", "{\"title\":\"short\"}");
    store(path, "image", "aGVsbG8=");
    const QByteArray original = testsupport::readAll(path);

    {
        // Lets the file grow by at most 10 bytes past its present size; the longer record must
        // need more, since the add is expected to throw.
        testsupport::FileSizeLimit full(original.size() + 10);
        TextFileSystem fs(path);
        EXPECT_THROW(fs.addOrUpdateEntry(QStringLiteral("record"),
                                         QStringLiteral("{\"title\":\"a much longer title than fits\"}")),
                     IoError);
        fs.close();
    }
    // Both entries must read back unchanged after the refused update.
    EXPECT_EQ(readBack(path, {"record", "image"}),
              (Contents{{"record", "{\"title\":\"short\"}"}, {"image", "aGVsbG8="}}));
}

// A store that cannot create its file leaves nothing behind: no empty file
// and no file with a header alone.
TEST(RecordFileFullDisk, FailedCreateLeavesNoFile)
{
    QTemporaryDir dir;
    // Covers a file made by the store itself and one made on opening, with the same path in each
    // round.
    for (const Mode mode : {Mode::CreateOnStore, Mode::ReadWrite}) {
        SCOPED_TRACE(mode == Mode::CreateOnStore ? "created by the store" : "created on opening");
        const QString path = dir.filePath(QStringLiteral("note/new.dat"));
        {
            testsupport::FileSizeLimit full(1030);
            EXPECT_THROW(store(path, "record", repeated('x', 100), mode), IoError);
        }
        EXPECT_FALSE(QFile::exists(path));
        // Hidden files count too, so a leftover temporary file of any name in the directory fails
        // the check.
        EXPECT_TRUE(
            QDir(dir.filePath(QStringLiteral("note"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

} // namespace
