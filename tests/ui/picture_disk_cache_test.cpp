/*
 * Tests the on-disk picture cache that keeps decoded record pictures between sessions. The fixture
 * writes a record file whose "image" entry holds base64 picture text, and `key()` derives a cache
 * key from the file's stamp and content. `keep()` stores a picture under that key together with a
 * hash of the text. `shown()` follows the path a card would take: `find` first, then `confirm`
 * against the text when the file has changed. `clearMemory` drops the in-memory layer, so a
 * following `find` has to read the folder, as a later session would.
 */
#include "widgets/dd_image/picture_disk_cache.h"

#include "store/store.h"
#include "store/store_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// A solid RGB32 image. The cache round-trip test compares against this format after converting
// what the cache gives back.
QImage filled(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Base64 text of a picture file of the same length for every colour.
QByteArray bmpText(const QColor &colour, int side)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // BMP is written uncompressed, so only the side sets the byte count. The in-place replacement
    // cases rely on this, since they need red and blue texts of equal size.
    filled(QSize(side, side), colour).save(&buffer, "BMP");
    return bytes.toBase64();
}

// A record file with a picture, and the keys of that picture.
class PictureDiskCacheTest : public ::testing::Test
{
protected:
    // Clears the shared in-memory layer first, so an entry left by another test cannot answer a
    // `find` here. The pictures folder is only named here, not created; the unwritable-folder test
    // expects `insert` itself to make it and to fail when it cannot.
    void SetUp() override
    {
        PictureDiskCache::clearMemory();
        _folder = _cache.path() + QStringLiteral("/pictures");
        _file = _records.filePath(QStringLiteral("person.dat"));
    }
    void TearDown() override
    {
        // The folder bound is static state and the eviction test lowers it. It is put back to 48
        // MiB (48 × 1024 × 1024 = 50,331,648 bytes) so later tests are not evicting.
        PictureDiskCache::clearMemory();
        PictureDiskCache::setMaxFolderBytes(48LL * 1024 * 1024);
    }

    // Writes the "record" entry beside the picture, so a later test can change the file through
    // that entry alone and leave the picture text as it was. `close()` comes before any stamp is
    // taken of the file.
    void storePicture(const QByteArray &text)
    {
        TextFileSystem file(_file);
        file.addOrUpdateEntry(QStringLiteral("record"), QStringLiteral("{}"));
        file.addOrUpdateEntry(QStringLiteral("image"), QString::fromLatin1(text));
        file.close();
    }

    // The stamp is read before the file is opened, and both go to `keyOf` with the record set path
    // and the fixed record id "p1". The box is part of the key: the default 96×96 and a 48×48 box
    // give different cache entries.
    std::optional<PictureDiskCache::Key> key(QSize box = QSize(96, 96))
    {
        const PictureDiskCache::Stamp stamp = PictureDiskCache::stampOf(_file);
        TextFileSystem file(_file, TextFileSystem::OpenMode::ReadOnly);
        auto k = PictureDiskCache::keyOf(file, stamp, _records.path(), QStringLiteral("p1"), box);
        file.close();
        return k;
    }

    // Gives an empty array when the file has no "image" entry.
    QByteArray textInFile()
    {
        TextFileSystem file(_file, TextFileSystem::OpenMode::ReadOnly);
        const std::optional<QByteArray> text = file.readEntryBytes(QStringLiteral("image"));
        file.close();
        return text.value_or(QByteArray());
    }

    // Stores the picture with the hash of the text it was made from; `confirm` later checks the
    // file's current text against that hash.
    bool keep(const PictureDiskCache::Key &k, const QImage &image)
    {
        return PictureDiskCache::insert(_folder, k, image, PictureDiskCache::textHash(textInFile()));
    }

    // What a card would show from the cache for the picture in the file now:
    // the kept picture, confirmed by the text when the file has changed.
    std::optional<QImage> shown()
    {
        const auto k = key();
        if (!k)
            return std::nullopt;
        // A miss at either step (no key, no kept file) means the card would have to decode the
        // text itself.
        const std::optional<PictureDiskCache::Kept> found = PictureDiskCache::find(_folder, *k);
        if (!found)
            return std::nullopt;
        return PictureDiskCache::confirm(_folder, *k, *found, textInFile());
    }

    // The record file and the cache folder live in separate temporary directories, so the folder's
    // file count only covers cached pictures.
    QTemporaryDir _records;
    QTemporaryDir _cache;
    QString _folder;
    QString _file;
};

} // namespace

// The first `find` is a miss because nothing has been kept yet. The loop runs twice and clears
// memory at the end of the first pass, so the second pass must read the picture back from disk.
TEST_F(PictureDiskCacheTest, APictureKeptIsFoundInALaterSessionAsItWasWritten)
{
    storePicture(bmpText(Qt::red, 200));
    const auto k = key();
    ASSERT_TRUE(k.has_value());
    EXPECT_FALSE(PictureDiskCache::find(_folder, *k).has_value());

    QImage picture = filled(QSize(96, 64), Qt::red);
    // One off-colour pixel shows that the exact pixels come back, not just a solid colour.
    picture.setPixelColor(3, 4, Qt::green);
    ASSERT_TRUE(keep(*k, picture));
    EXPECT_TRUE(QFile::exists(PictureDiskCache::filePath(_folder, *k)));
    for (const char *session : {"this session", "a later session"}) {
        SCOPED_TRACE(session);
        const std::optional<PictureDiskCache::Kept> found = PictureDiskCache::find(_folder, *k);
        ASSERT_TRUE(found.has_value());
        // The file is as it was: the picture needs no read of the text.
        EXPECT_TRUE(found->current);
        // The kept file may decode into another pixel format, so it is converted to RGB32 before
        // comparing.
        EXPECT_EQ(found->image.convertToFormat(QImage::Format_RGB32), picture);
        PictureDiskCache::clearMemory();
    }

    // Another size, record or record set is another picture.
    EXPECT_FALSE(PictureDiskCache::find(_folder, *key(QSize(48, 48))).has_value());
    // Each copy changes one key field, and each one must miss.
    PictureDiskCache::Key other = *k;
    other.recordId = QStringLiteral("p2");
    EXPECT_FALSE(PictureDiskCache::find(_folder, other).has_value());
    other = *k;
    other.recordSet += QStringLiteral("-copy");
    EXPECT_FALSE(PictureDiskCache::find(_folder, other).has_value());
}

// Two groups of cases. Changing another entry keeps the key and needs one confirmation. Replacing
// the picture, rewriting the file, or changing bytes inside the picture must lose the kept
// picture, both in memory and on disk.
TEST_F(PictureDiskCacheTest, ANewPictureOrAFileWrittenAnewHasAnotherKey)
{
    // Large enough that the fingerprint reads blocks rather than the whole.
    const QByteArray red = bmpText(Qt::red, 300);
    storePicture(red);
    const auto old = key();
    ASSERT_TRUE(old.has_value());
    ASSERT_TRUE(keep(*old, filled(QSize(96, 96), Qt::red)));
    EXPECT_TRUE(shown().has_value());

    // Editing the record's other entry keeps the picture's place; the text
    // is read once to confirm it, and then the picture is current again.
    QTest::qWait(5);
    {
        TextFileSystem file(_file);
        file.addOrUpdateEntry(QStringLiteral("record"), QStringLiteral("{\"title\": \"edited\"}"));
        file.close();
    }
    // The key text is unchanged, so the kept file is found again, but with `current` false until
    // the text has been checked.
    ASSERT_EQ(key()->text(), old->text());
    PictureDiskCache::clearMemory();
    ASSERT_TRUE(PictureDiskCache::find(_folder, *key()).has_value());
    EXPECT_FALSE(PictureDiskCache::find(_folder, *key())->current);
    ASSERT_TRUE(shown().has_value());
    EXPECT_EQ(shown()->pixelColor(0, 0), QColor(Qt::red));
    // After `shown()` confirmed the text, a fresh read from disk finds the picture current again,
    // so the confirmation was recorded in the folder and not only in memory.
    PictureDiskCache::clearMemory();
    EXPECT_TRUE(PictureDiskCache::find(_folder, *key())->current);

    struct Case
    {
        const char *name;
        std::function<void()> write;
    };
    const QByteArray blue = bmpText(Qt::blue, 300);
    ASSERT_EQ(blue.size(), red.size());
    // Only the middle of the picture changes: rows a fingerprint of the
    // ends alone would miss.
    QByteArray middle = red;
    // Takes 2000 characters of the blue text starting at the midpoint and writes them over the
    // same positions of the red text. The size stays the same, and only the middle of the picture
    // differs.
    const QByteArray blueMiddle = blue.mid(red.size() / 2, 2000);
    middle.replace(red.size() / 2, blueMiddle.size(), blueMiddle);
    const std::vector<Case> cases = {
        {"a new picture stored", [&] { storePicture(blue); }},
        {"the file written anew by another program, the picture at the same place",
         [&] {
             // Rewrites the file through a temporary copy and a rename, so the same bytes, apart
             // from the picture, arrive in a new file. An `ASSERT` inside a lambda only returns
             // from that lambda.
             QByteArray bytes = testsupport::readAll(_file);
             const qsizetype at = bytes.indexOf(red);
             ASSERT_GE(at, 0);
             bytes.replace(at, blue.size(), blue);
             testsupport::writeAll(_file + QStringLiteral(".new"), bytes);
             QFile::remove(_file);
             QFile::rename(_file + QStringLiteral(".new"), _file);
         }},
        {"the middle of the picture changed in place",
         [&] {
             // Overwrites the picture text in place in the same file, keeping the file's length.
             QByteArray bytes = testsupport::readAll(_file);
             const qsizetype at = bytes.indexOf(red);
             ASSERT_GE(at, 0);
             bytes.replace(at, middle.size(), middle);
             testsupport::writeAll(_file, bytes);
         }},
    };
    // Each case starts from a fresh file holding the red picture. That file has the old key text,
    // so the red picture kept earlier is its entry again and is shown. After the write, `shown()`
    // must miss with the memory layer both kept and cleared.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(_file);
        storePicture(red);
        ASSERT_EQ(key()->text(), old->text());
        ASSERT_TRUE(shown().has_value());
        QTest::qWait(5);
        c.write();
        EXPECT_FALSE(shown().has_value());
        PictureDiskCache::clearMemory();
        EXPECT_FALSE(shown().has_value());
    }
}

TEST_F(PictureDiskCacheTest, ADamagedCacheFileIsAMissAndIsReplacedByTheNextWrite)
{
    storePicture(bmpText(Qt::red, 100));
    const auto k = key();
    ASSERT_TRUE(k.has_value());
    const QImage picture = filled(QSize(96, 96), Qt::red);
    ASSERT_TRUE(keep(*k, picture));
    const QString path = PictureDiskCache::filePath(_folder, *k);
    const QByteArray whole = testsupport::readAll(path);
    ASSERT_FALSE(whole.isEmpty());

    QByteArray flipped = whole;
    // XOR with 0x55 changes the byte ten from the end without changing the file's length.
    flipped[flipped.size() - 10] = static_cast<char>(flipped[flipped.size() - 10] ^ 0x55);
    QByteArray otherKey = whole;
    // Replaces the UTF-8 bytes of the record id "p1" wherever they occur in the file with "p9".
    // The file then names a key other than the one it is looked up under.
    otherKey.replace(k->recordId.toUtf8(), "p9");
    const std::vector<std::pair<const char *, QByteArray>> damages = {
        {"empty", QByteArray()},
        {"cut short", whole.left(whole.size() / 2)},
        {"a byte of the picture changed", flipped},
        {"made for another key", otherKey},
        {"not ours", QByteArray("GIF89a some other file")},
    };
    // Each damaged file must be a miss after memory is cleared. A new `keep` must then write over
    // it, and that write must be found from disk.
    for (const auto &[name, bytes] : damages) {
        SCOPED_TRACE(name);
        testsupport::writeAll(path, bytes);
        PictureDiskCache::clearMemory();
        EXPECT_FALSE(PictureDiskCache::find(_folder, *k).has_value());
        ASSERT_TRUE(keep(*k, picture));
        PictureDiskCache::clearMemory();
        ASSERT_TRUE(PictureDiskCache::find(_folder, *k).has_value());
    }
}

TEST_F(PictureDiskCacheTest, AFolderThatCannotBeWrittenKeepsNothingOnDiskAndFailsNothing)
{
    storePicture(bmpText(Qt::red, 100));
    const auto k = key();
    ASSERT_TRUE(k.has_value());
    // A folder inside a file cannot be made, whoever runs the test.
    const QString blocker = _cache.filePath(QStringLiteral("a-file"));
    testsupport::writeAll(blocker, "x");
    const QString folder = blocker + QStringLiteral("/pictures");
    // `insert` reports failure instead of throwing. The text hash passed here is arbitrary, since
    // nothing can be stored.
    EXPECT_FALSE(PictureDiskCache::insert(folder, *k, filled(QSize(96, 96), Qt::red), "hash"));
    PictureDiskCache::clearMemory();
    EXPECT_FALSE(PictureDiskCache::find(folder, *k).has_value());
}

// The bound is set to three and a half cached files. The fourth write therefore has to drop one
// file, and the one dropped must be the one used least recently.
TEST_F(PictureDiskCacheTest, TheFolderIsKeptUnderItsBoundDroppingTheLeastRecentlyUsed)
{
    storePicture(bmpText(Qt::red, 100));
    const auto base = key();
    ASSERT_TRUE(base.has_value());
    // Noise does not compress: each file is about the same size.
    QImage noise(96, 96, QImage::Format_RGB32);
    // A fixed arithmetic pattern, so every key stores the same image and the files come out the
    // same size.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y * 7) % 256, (x + y * 53) % 256));
    std::vector<PictureDiskCache::Key> keys;
    for (int i = 0; i < 4; ++i) {
        PictureDiskCache::Key k = *base;
        k.recordId = QStringLiteral("p%1").arg(i);
        keys.push_back(k);
    }
    ASSERT_TRUE(keep(keys[0], noise));
    const qint64 one = QFileInfo(PictureDiskCache::filePath(_folder, keys[0])).size();
    // For example, if one file is 30,000 bytes, the bound is 105,000 bytes. Three files (90,000
    // bytes) fit under it; four (120,000 bytes) do not.
    PictureDiskCache::setMaxFolderBytes(one * 3 + one / 2);
    // The pauses separate the times of the writes and the read, so their order of use is
    // unambiguous.
    QTest::qWait(20);
    ASSERT_TRUE(keep(keys[1], noise));
    QTest::qWait(20);
    ASSERT_TRUE(keep(keys[2], noise));
    QTest::qWait(20);
    // The first is used again: the second is now the least recently used.
    PictureDiskCache::clearMemory();
    // The read goes to disk because memory was cleared, and it makes keys[0] recently used. That
    // leaves keys[1] as the oldest when keys[3] is written.
    ASSERT_TRUE(PictureDiskCache::find(_folder, keys[0]).has_value());
    QTest::qWait(20);
    ASSERT_TRUE(keep(keys[3], noise));

    const auto kept = [&](int i) { return QFile::exists(PictureDiskCache::filePath(_folder, keys[i])); };
    EXPECT_TRUE(kept(0));
    EXPECT_FALSE(kept(1));
    EXPECT_TRUE(kept(3));
    EXPECT_LE(QDir(_folder).entryList(QDir::Files).size(), 3);
}
