#include <gtest/gtest.h>

#include "store/store.h"
#include "test_support.h"
#include "util/atomic_file.h"
#include "util/errors.h"
#include "util/write_faults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using testsupport::readAll;
using testsupport::writeAll;

class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        writeAll(path, old);
    }

    QTemporaryDir _dir;
    QString path = _dir.filePath(QStringLiteral("config.json"));
    const QByteArray old = QByteArrayLiteral("{\"theme\":\"blue\"}");
    const QByteArray longer = QByteArrayLiteral("{\"theme\":\"green\",\"record_dir\":\"./records\"}");
};

// A disk that fills up during the write, as the kernel reports it: the old
// file stays whole and the caller hears of it.
TEST_F(AtomicFileTest, FullDiskKeepsTheOldFileAndReportsIt)
{
    for (const qint64 room : {0, 5, 40}) {
        SCOPED_TRACE(room);
        testsupport::FileSizeLimit full(room);
        EXPECT_THROW(writeFileAtomically(path, longer.toStdString()), IoError);
    }
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("config.json")});
}

// Stopped after any number of bytes, the write leaves the old file; only the
// whole write replaces it.
TEST_F(AtomicFileTest, WriteStoppedAnywhereLeavesTheOldFile)
{
    const qint64 total = longer.size() + 1; // the bytes, then the rename
    for (qint64 budget = 0; budget <= total; ++budget) {
        SCOPED_TRACE(budget);
        writeAll(path, old);
        WriteFaults::Scope scope(budget);
        if (budget < total) {
            EXPECT_THROW(writeFileAtomically(path, longer), IoError);
            EXPECT_EQ(readAll(path), old);
        } else {
            writeFileAtomically(path, longer);
            EXPECT_EQ(readAll(path), longer);
        }
    }
}

// Writing what the file holds already is skipped, so it cannot fail on a full
// disk.
TEST_F(AtomicFileTest, UnchangedContentIsNotWrittenAgain)
{
    testsupport::FileSizeLimit full(0);
    writeFileAtomically(path, old);
    EXPECT_EQ(readAll(path), old);
    EXPECT_THROW(writeFileAtomically(path, longer), IoError);
    EXPECT_EQ(readAll(path), old);
}

// Every start hands the set's theme back to the store; on a full disk that
// must neither fail nor empty store.json. A real change still reports the
// full disk and keeps the file.
TEST(StoreConfigWrites, ThemeOnAFullDisk)
{
    testsupport::TempStore temp;
    Store &store = temp.store();
    const QString configPath = temp.dir() + QStringLiteral("/store.json");
    const QByteArray before = readAll(configPath);
    ASSERT_FALSE(before.isEmpty());

    testsupport::FileSizeLimit full(0);
    store.setTheme(QStringLiteral("blue"));
    EXPECT_EQ(readAll(configPath), before);
    EXPECT_THROW(store.setTheme(QStringLiteral("green")), IoError);
    EXPECT_EQ(readAll(configPath), before);
}

} // namespace
