/*
 * Tests FileCopy, which copies a dropped file into a record's attachment folder below a record set
 * folder, together with its helpers for making and checking real folders, removing entries,
 * recognising temporary copy names and clearing leftover temporary files, and FileCopyQueue's
 * background copy. Each fixture test works in three QTemporaryDirs: the record set, a folder
 * outside it that links may point to, and a folder holding the source file. The cases check that
 * no write or delete passes through a symbolic link or a file standing where a folder belongs.
 * They also check that a failed write reports the system's reason and keeps the earlier file, and
 * that only abandoned temporary files are removed.
 */
#include "util/file_copy_queue.h"

#include "test_support.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Three levels below the set (attachments, type, record); the link tests replace each level in
// turn.
const QString recordFolder = QStringLiteral("attachments/note/0b8f6c1e-7d0a-4c55-9a3e-2f4c1d9e8a77");
// A name isPartialName accepts, as the first case of OnlyTheExactNameOfATemporaryCopyCounts shows;
// used as a leftover temporary file.
const QString stalePart = QStringLiteral(".tessary-copy-5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d.part");

QStringList entries(const QString &dir)
{
    // Hidden entries are included because temporary copy names start with a dot, so a leftover
    // file would show up in the comparisons.
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Sorted so that comparisons do not depend on the order the file system returns.
    names.sort();
    return names;
}

// Backdates the modification time by an hour so removeStaleParts sees the file as older than any
// copy now running. The ASSERTs only leave this helper, not the calling test.
void makeOld(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

FileCopy::Result copy(const QString &source, const QString &base, const QString &relative,
                      const FileCopy::Tuning &tuning = {})
{
    // The flag is never set, so the copy is never cancelled.
    const std::atomic_bool cancel{false};
    return FileCopy::copyIntoFolder(source, base, relative, tuning, {}, cancel);
}

// A record set folder, a folder outside it, and a file to drop.
class FileCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Any temporary folder that could not be made stops the test before paths are built from
        // it.
        ASSERT_TRUE(_set.isValid() && _outside.isValid() && _sources.isValid());
        _source = _sources.filePath(QStringLiteral("report.txt"));
        // The source lives in its own folder, so a copy never reads from the set it writes into.
        testsupport::writeAll(_source, "quarterly figures");
    }

    QString set(const QString &relative = {}) const
    {
        // An empty relative path gives the set folder itself.
        return relative.isEmpty() ? _set.path() : _set.filePath(relative);
    }

    QTemporaryDir _set;
    QTemporaryDir _outside;
    QTemporaryDir _sources;
    QString _source;
};

} // namespace

TEST_F(FileCopyTest, CopiesIntoRealFoldersItMakesAndLeavesNoTemporaryFile)
{
    // The set starts empty, so this copy must create all three folder levels itself.
    const FileCopy::Result result = copy(_source, set(), recordFolder);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.target, set(recordFolder + QStringLiteral("/report.txt")));
    EXPECT_EQ(testsupport::readAll(result.target), QByteArray("quarterly figures"));
    EXPECT_FALSE(QFileInfo(set(QStringLiteral("attachments"))).isSymLink());
    EXPECT_EQ(entries(set(QStringLiteral("attachments"))), QStringList{QStringLiteral("note")});
    EXPECT_EQ(entries(set(recordFolder)), QStringList{QStringLiteral("report.txt")});

    // The record set's own folder may be reached through a link.
    const QString linkedSet = _outside.filePath(QStringLiteral("set-link"));
    // A link to the whole set is allowed; only folders below it must be real.
    ASSERT_TRUE(QFile::link(set(), linkedSet));
    testsupport::writeAll(_source, "second version");
    // The copy through the link overwrites the same target, shown by reading it back through the
    // real path.
    ASSERT_TRUE(copy(_source, linkedSet, recordFolder).ok);
    EXPECT_EQ(testsupport::readAll(set(recordFolder + QStringLiteral("/report.txt"))),
              QByteArray("second version"));
}

TEST_F(FileCopyTest, NothingIsWrittenThroughALinkedFolder)
{
    struct Case
    {
        const char *name;
        // The folder below the set that is not a real folder.
        QString linked;
        bool asFile;
    };
    const Case cases[] = {
        {"the attachments folder", QStringLiteral("attachments"), false},
        {"a type folder", QStringLiteral("attachments/note"), false},
        {"the record's folder", recordFolder, false},
        {"a file where a folder belongs", QStringLiteral("attachments/note"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir set;
        QTemporaryDir outside;
        // The path below the fresh set where this case puts a link or a plain file.
        const QString linked = set.filePath(c.linked);
        // Creates the parents so the link or file can sit at the depth of its case.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).absolutePath()));
        if (c.asFile)
            testsupport::writeAll(linked, "not a folder");
        else
            ASSERT_TRUE(QFile::link(outside.path(), linked));
        // A file of the dropped name already outside stays as it is.
        testsupport::writeAll(outside.filePath(QStringLiteral("report.txt")), "theirs");
        // Snapshot of the outside folder, compared after every call below.
        const QStringList outsideBefore = entries(outside.path());

        const FileCopy::Result result = copy(_source, set.path(), recordFolder);
        EXPECT_FALSE(result.ok);
        // The error names the offending relative path in double quotes.
        EXPECT_TRUE(result.error.contains(QLatin1Char('"') + c.linked + QLatin1Char('"')))
            << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(c.asFile ? QStringLiteral("is not a folder")
                                                   : QStringLiteral("is a symbolic link")))
            << result.error.toStdString();

        // makeRealFolder must throw an IoError naming the path; reaching ADD_FAILURE means it
        // returned normally.
        try {
            FileCopy::makeRealFolder(set.path(), recordFolder);
            ADD_FAILURE() << "made a folder through " << c.linked.toStdString();
        } catch (const IoError &e) {
            EXPECT_TRUE(e.message().contains(c.linked)) << e.what();
        }
        EXPECT_FALSE(FileCopy::isRealFolder(set.path(), recordFolder));
        // An empty string means removal succeeded, so a non-empty one is the refusal expected
        // here.
        EXPECT_FALSE(FileCopy::removeEntry(set.path(), recordFolder, QStringLiteral("report.txt")).isEmpty());

        // Nothing appeared, changed or went outside.
        EXPECT_EQ(entries(outside.path()), outsideBefore);
        EXPECT_EQ(testsupport::readAll(outside.filePath(QStringLiteral("report.txt"))), QByteArray("theirs"));
    }
}

TEST_F(FileCopyTest, AnEntryThatIsALinkIsReplacedOrDeletedItselfNeverWhatItPointsTo)
{
    FileCopy::makeRealFolder(set(), recordFolder);
    const QString victim = _outside.filePath(QStringLiteral("victim.txt"));
    testsupport::writeAll(victim, "theirs");
    const QString link = set(recordFolder + QStringLiteral("/report.txt"));
    // The target name is taken by a link to a file outside the set.
    ASSERT_TRUE(QFile::link(victim, link));

    // The copy replaces the link itself with a regular file, leaving the file it pointed to
    // unchanged.
    ASSERT_TRUE(copy(_source, set(), recordFolder).ok);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testsupport::readAll(link), QByteArray("quarterly figures"));
    EXPECT_EQ(testsupport::readAll(victim), QByteArray("theirs"));

    const QString second = set(recordFolder + QStringLiteral("/second.txt"));
    ASSERT_TRUE(QFile::link(victim, second));
    // removeEntry deletes the link and returns an empty string; the victim keeps its text.
    EXPECT_EQ(FileCopy::removeEntry(set(), recordFolder, QStringLiteral("second.txt")), QString());
    EXPECT_FALSE(QFileInfo(second).isSymLink());
    EXPECT_EQ(testsupport::readAll(victim), QByteArray("theirs"));
}

TEST_F(FileCopyTest, RemovingAnEntrySaysWhyItCouldNot)
{
    FileCopy::makeRealFolder(set(), recordFolder);
    ASSERT_TRUE(QDir().mkpath(set(recordFolder + QStringLiteral("/full/inner"))));
    // A backslash is an ordinary character in a file name here, so this is one entry, removed by
    // the first case.
    testsupport::writeAll(set(recordFolder + QStringLiteral("/a\\b.txt")), "backslash");
    const struct
    {
        QString name;
        QString why;
    } cases[] = {
        {QStringLiteral("a\\b.txt"), QString()},
        {QStringLiteral("gone.txt"), QStringLiteral("the file or folder does not exist")},
        {QStringLiteral("full"), QStringLiteral("the folder is not empty")},
        {QStringLiteral("../note"), QStringLiteral("it is not an entry of the folder")},
        {QStringLiteral(".."), QStringLiteral("it is not an entry of the folder")},
    };
    // Each case expects the empty string for success or the exact reason; "../note" and ".." are
    // refused before anything is touched.
    for (const auto &c : cases)
        EXPECT_EQ(FileCopy::removeEntry(set(), recordFolder, c.name), c.why) << c.name.toStdString();
    // Only the non-empty folder survives.
    EXPECT_EQ(entries(set(recordFolder)), QStringList{QStringLiteral("full")});
    // The ".." attempts left the parent type folder in place.
    EXPECT_TRUE(QFileInfo(set(QStringLiteral("attachments/note"))).isDir());
}

TEST_F(FileCopyTest, AFailedWriteSaysWhatTheSystemReportedAndKeepsTheOldFile)
{
    const struct
    {
        int error;
        const char *reason;
    } cases[] = {
        {ENOSPC, "the copy cannot be written because the disk is full"},
        {EDQUOT, "the copy cannot be written because the disk quota is used up"},
        {EACCES, "the copy cannot be written because permission was denied"},
        {EPERM, "the copy cannot be written because permission was denied"},
        {EROFS, "the copy cannot be written because the disk is read-only"},
        {ENOENT, "the copy cannot be written because the file or folder does not exist"},
        {EMFILE, "the copy cannot be written because too many files are open"},
        {EIO, "the copy cannot be written because the disk reported a read or write error"},
        {EHOSTUNREACH, "the copy cannot be written because No route to host (error 113)"},
    };
    const QString target = set(recordFolder + QStringLiteral("/report.txt"));
    FileCopy::makeRealFolder(set(), recordFolder);
    testsupport::writeAll(target, "earlier");
    // A 65536-byte source, so the failure injected after 10000 bytes hits part way through the
    // copy.
    testsupport::writeAll(_source, QByteArray(64 << 10, 'x'));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // Each case injects its errno. Known errnos get fixed wording, EPERM sharing EACCES's,
        // while one without wording gets the system's message and number.
        FileCopy::Tuning tuning;
        tuning.chunkBytes = 4096;
        tuning.failAfterBytes = 10000;
        tuning.failErrno = c.error;
        const FileCopy::Result result = copy(_source, set(), recordFolder, tuning);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, QString::fromUtf8(c.reason));
        // The earlier target is untouched and no temporary file is left in either folder.
        EXPECT_EQ(testsupport::readAll(target), QByteArray("earlier"));
        EXPECT_EQ(entries(set(QStringLiteral("attachments"))), QStringList{QStringLiteral("note")});
        EXPECT_EQ(entries(set(recordFolder)), QStringList{QStringLiteral("report.txt")});
    }

    // A write the system itself refuses: a file larger than the process may write.
    {
        // Limits the file size the process may write to 16384 bytes, below the 65536-byte source,
        // so the system itself refuses the write within this block.
        testsupport::FileSizeLimit limit(16 << 10);
        const FileCopy::Result result = copy(_source, set(), recordFolder);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error,
                  QStringLiteral("the copy cannot be written because the file is too large for this disk"));
    }
    EXPECT_EQ(testsupport::readAll(target), QByteArray("earlier"));
    EXPECT_EQ(entries(set(QStringLiteral("attachments"))), QStringList{QStringLiteral("note")});
}

// Only the exact prefix, a lowercase id and the exact suffix count. Upper case, an extra ending,
// leading characters or an empty middle do not.
TEST_F(FileCopyTest, OnlyTheExactNameOfATemporaryCopyCounts)
{
    const struct
    {
        QString name;
        bool partial;
    } cases[] = {
        {stalePart, true},
        {QStringLiteral(".tessary-copy-notes.txt"), false},
        {QStringLiteral(".tessary-copy-5D1C2B3A-4E5F-4A6B-8C7D-9E0F1A2B3C4D.part"), false},
        {QStringLiteral(".tessary-copy-5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d.part.txt"), false},
        {QStringLiteral("x.tessary-copy-5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d.part"), false},
        {QStringLiteral(".tessary-copy-.part"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileCopy::isPartialName(c.name), c.partial) << c.name.toStdString();
}

TEST_F(FileCopyTest, RemovesTheTemporaryFilesOfCopiesCutShortAndNothingElse)
{
    FileCopy::makeRealFolder(set(), recordFolder);
    const QString dir = set(recordFolder);
    const QString stale = dir + QLatin1Char('/') + stalePart;
    // An old abandoned temporary file, a user's file that only shares the prefix, and an old
    // temporary file still locked.
    testsupport::writeAll(stale, QByteArray(100000, 's'));
    makeOld(stale);
    const QString users = dir + QStringLiteral("/.tessary-copy-notes.txt");
    testsupport::writeAll(users, "mine");
    makeOld(users);
    // Held by a copy that another program is still writing.
    const QString held = dir + QStringLiteral("/.tessary-copy-11111111-2222-4333-8444-555555555555.part");
    testsupport::writeAll(held, "busy");
    makeOld(held);
    // A separate raw descriptor takes the exclusive flock, the way another program writing that
    // copy would hold it.
    const int heldFd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);

    // The return value counts removed files: only the unlocked leftover goes, not the locked one
    // or the user's file.
    EXPECT_EQ(FileCopy::removeStaleParts(set(), recordFolder), 1);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(users));
    EXPECT_TRUE(QFileInfo::exists(held));
    ::close(heldFd);
    // Once the lock is released, the held file counts as stale and is removed.
    EXPECT_EQ(FileCopy::removeStaleParts(set(), recordFolder), 1);
    EXPECT_FALSE(QFileInfo::exists(held));

    // A missing folder is not made, and a linked one is left alone.
    EXPECT_EQ(FileCopy::removeStaleParts(set(), QStringLiteral("attachments/task/none")), 0);
    // Clearing a missing folder does not create it or its parent.
    EXPECT_FALSE(QFileInfo::exists(set(QStringLiteral("attachments/task"))));
    const QString elsewhere = _outside.filePath(stalePart);
    testsupport::writeAll(elsewhere, "outside");
    makeOld(elsewhere);
    // The org type folder is a link to the outside folder, so its stale-looking file must survive.
    ASSERT_TRUE(QFile::link(_outside.path(), set(QStringLiteral("attachments/org"))));
    EXPECT_EQ(FileCopy::removeStaleParts(set(), QStringLiteral("attachments/org")), 0);
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

TEST_F(FileCopyTest, ACopyRunningInThisProcessKeepsItsFileAndAnyNewerOne)
{
    // 262144 bytes in 4096-byte chunks with 20 ms between them is 64 chunks, over a second of
    // copying, giving time to act while it runs.
    testsupport::writeAll(_source, QByteArray(256 << 10, 'r'));
    FileCopy::Tuning slow;
    slow.chunkBytes = 4096;
    slow.chunkDelayMs = 20;
    FileCopyQueue queue;
    queue.setTuning(slow);
    QSignalSpy progress(&queue, &FileCopyQueue::progress);
    QSignalSpy copied(&queue, &FileCopyQueue::copied);
    queue.enqueue({_source}, set(), recordFolder);
    // Two progress signals mean the copy has started writing its temporary file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.count() >= 2; }, 5000));

    // Written after that copy began: not older than it, so it may be a copy
    // of this process too and stays.
    const QString attachments = set(QStringLiteral("attachments"));
    const QString newer =
        attachments + QStringLiteral("/.tessary-copy-aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee.part");
    testsupport::writeAll(newer, "newer");
    const QString older = attachments + QLatin1Char('/') + stalePart;
    testsupport::writeAll(older, "older");
    makeOld(older);
    QStringList running;
    // Whatever partial name is not one of the two written here belongs to the running copy.
    for (const QString &name : entries(attachments)) {
        if (FileCopy::isPartialName(name) && name != QFileInfo(newer).fileName() &&
            name != QFileInfo(older).fileName())
            running << name;
    }
    ASSERT_EQ(running.size(), 1) << "the running copy is written in the attachments folder";

    // Only the backdated file is older than the running copy, so exactly one removal.
    EXPECT_EQ(FileCopy::removeStaleParts(set(), QStringLiteral("attachments")), 1);
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_TRUE(QFileInfo::exists(newer));
    EXPECT_TRUE(QFileInfo::exists(attachments + QLatin1Char('/') + running[0]));

    // Waits up to 20 s for the queue to finish, then expects one copied signal and the full
    // content.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.isBusy(); }, 20000));
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(testsupport::readAll(set(recordFolder + QStringLiteral("/report.txt"))),
              QByteArray(256 << 10, 'r'));
    // With nothing running, a leftover of any age goes.
    EXPECT_EQ(FileCopy::removeStaleParts(set(), QStringLiteral("attachments")), 1);
    EXPECT_EQ(entries(attachments), QStringList{QStringLiteral("note")});
}
