#include "records/index_record.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

QStringList texts(std::initializer_list<const char *> utf8)
{
    QStringList list;
    for (const char *text : utf8)
        list.append(QString::fromUtf8(text));
    return list;
}

QStringList relativePaths(const std::vector<IndexBuilder::RecordFile> &files)
{
    QStringList paths;
    for (const IndexBuilder::RecordFile &file : files)
        paths.append(file.relativePath);
    return paths;
}

// The files come in the order of their full paths, although they are listed
// a folder at a time: names that sort before "/" ("." and "-") next to a
// folder of the same stem, a folder named like a file, capitals, and files
// beside folders at every depth.
TEST(RecordFileWalk, ListsFilesInTheOrderOfTheirFullPaths)
{
    QTemporaryDir dir;
    const QStringList files = texts({
        "a/1.dat",
        "a.b/2.dat",
        "a-b.dat",
        "a.dat",
        "a0/x.dat",
        "A/z.dat",
        "a/b/c/d.dat",
        "a/b.dat",
        "a/b c.dat",
        "a/b/c.dat",
        "ab.dat",
        "a/.hidden.dat",
        "x.dat/in.dat",
        "x.dat.dat",
        "UPPER.DAT",
        "é/1.dat",
        "e/1.dat",
        "z/empty/deep/none.dat",
    });
    for (const QString &file : files)
        touch(dir.path() + QLatin1Char('/') + file);
    // Neither a record file nor a folder: left out.
    touch(dir.path() + QStringLiteral("/a/readme.txt"));
    QDir().mkpath(dir.path() + QStringLiteral("/empty"));

    QStringList expected = files;
    std::sort(expected.begin(), expected.end());
    const std::vector<IndexBuilder::RecordFile> listed = IndexBuilder::listRecordFiles(dir.path());
    EXPECT_EQ(relativePaths(listed), expected);
    for (const IndexBuilder::RecordFile &file : listed)
        EXPECT_EQ(file.fullPath, dir.path() + QLatin1Char('/') + file.relativePath);
}

// A folder reached through a link is walked like any other, once, and a link
// back up the tree does not make the walk go round.
TEST(RecordFileWalk, FollowsLinkedFoldersOnce)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    touch(dir.path() + QStringLiteral("/note/n.dat"));
    touch(outside.path() + QStringLiteral("/o.dat"));
    ASSERT_TRUE(QFile::link(outside.path(), dir.path() + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(dir.path(), dir.path() + QStringLiteral("/note/up")));

    // The link back up leads into the tree once more; its own links are then
    // known and not followed again.
    EXPECT_EQ(relativePaths(IndexBuilder::listRecordFiles(dir.path())),
              texts({"linked/o.dat", "note/n.dat", "note/up/note/n.dat"}));
}

// In a new index filled in one go, a record id found again in a later file
// replaces the earlier file's row and links, as on any other index.
TEST(RecordFileWalk, ALaterFileOfTheSameIdReplacesTheLinksOfTheEarlierOne)
{
    testsupport::TempStore temp;
    const QString recordDir = temp.store().recordDir();
    const QString id = QStringLiteral("0b7c6f8e-3333-4222-8333-944445555666");
    const QString target = QStringLiteral("0b7c6f8e-4444-4222-8333-944445555666");
    testsupport::writeRecordFileByHand(
        recordDir + QStringLiteral("/note/") + target + QStringLiteral(".dat"),
        QStringLiteral(R"({"_id":"%1","_title":"Target","_type":"note","_path":"","notes":""})")
            .arg(target)
            .toUtf8());
    testsupport::writeRecordFileByHand(
        recordDir + QStringLiteral("/note/a-first.dat"),
        QStringLiteral(R"({"_id":"%1","_title":"First","_type":"note","_path":"","notes":"",)"
                       R"("_links":[{"_id":"l1","_recordId":"%2","_type":"note","_tags":["Link"]}]})")
            .arg(id, target)
            .toUtf8());
    testsupport::writeRecordFileByHand(
        recordDir + QStringLiteral("/note/b-second.dat"),
        QStringLiteral(R"({"_id":"%1","_title":"Second","_type":"note","_path":"","notes":""})")
            .arg(id)
            .toUtf8());

    const QString dbPath = temp.dbPath() + QStringLiteral(".walk");
    const IndexBuildReport report = IndexBuilder::rebuild(recordDir, dbPath);
    ASSERT_TRUE(report.finished()) << report.failure.toStdString();
    Index index;
    index.init(dbPath);
    const auto row = index.getRecord(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title(), QStringLiteral("Second"));
    EXPECT_TRUE(index.getLinksBySourceAndTargetId(id).empty());
    EXPECT_TRUE(index.getLinksBySourceAndTargetId(target).empty());
}

} // namespace
