/*
 * Tests the picture field: a controller holding raw bytes together with their Base64 text, a
 * shared PictureCache that decodes pictures to a box size, and the DragAndDropImage widget that
 * takes drags, drops and a file dialog. jpegBytes makes real JPEG input in memory. The fixture
 * places a 200x200 field in a window and sends it drag and drop events directly, recording whether
 * the last enter or drop was accepted. Files are read off the UI thread, so the widget tests wait
 * with qWaitFor or a signal spy before checking the controller.
 */
#include "widgets/dd_image/drag_and_drop_image.h"
#include "widgets/dd_image/drag_and_drop_image_controller.h"
#include "widgets/dd_image/picture_cache.h"

#include "test_support.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fills one colour and encodes the image as JPEG at quality 90 in memory. The same size in two
// colours gives different bytes, which the cache tests rely on.
QByteArray jpegBytes(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

} // namespace

TEST(DragAndDropImageController, NewControllerHasNoValue)
{
    DragAndDropImageController controller;
    EXPECT_FALSE(controller.value().has_value());
    EXPECT_FALSE(controller.imageData().has_value());
}

TEST(DragAndDropImageController, ValueReadsBackAsSetForEveryEncoderOutput)
{
    // What an RFC 4648 encoder writes for inputs of every padding length,
    // bytes that are not text included.
    const std::vector<QByteArray> inputs = {
        QByteArray(), "f", "fo", "foo", "foob", QByteArray("\x00\xff\xfe\x80", 4), QByteArray(1000, '\xfb')};
    // Each input is Base64-encoded by Qt and set as the value. There must be exactly one changed
    // signal, the same bytes back and the same text back. The empty input encodes to empty text
    // and must still give imageData a value.
    for (const QByteArray &input : inputs) {
        const QString text = QString::fromLatin1(input.toBase64());
        SCOPED_TRACE(text.left(20).toStdString());
        DragAndDropImageController controller;
        QSignalSpy changed(&controller, &DragAndDropImageController::changed);
        controller.setValue(text);
        EXPECT_EQ(changed.count(), 1);
        ASSERT_TRUE(controller.imageData().has_value());
        EXPECT_EQ(*controller.imageData(), input);
        EXPECT_EQ(controller.value(), text);
    }
}

TEST(DragAndDropImageController, BadBase64IsRefusedAndThePreviousBytesStay)
{
    const std::vector<QString> bad = {
        QStringLiteral("Zm9"),      // not a multiple of four
        QStringLiteral("Zm9v!A=="), // outside the alphabet
        QStringLiteral("Zg=a"),     // padding inside
        QStringLiteral("Z==="),     // three padding characters
        QStringLiteral("Zm9v\nYmFy"),
        QStringLiteral("Zm9-"),               // the URL-safe alphabet is not this one
        QStringLiteral("Zg==Zm9v"),           // padding before the end
        QStringView(u"Zm9\u0176").toString(), // its low byte is "v": no Latin-1 shortcut
        QStringLiteral("===="),
    };
    for (const QString &text : bad) {
        SCOPED_TRACE(text.toStdString());
        // The controller is seeded with bytes first. The test can then show that a refused value
        // throws FormatError, emits no changed signal and leaves the old bytes in place.
        DragAndDropImageController controller;
        controller.setImageData("previous");
        QSignalSpy changed(&controller, &DragAndDropImageController::changed);
        EXPECT_THROW(controller.setValue(text), FormatError);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(controller.imageData(), QByteArray("previous"));
    }
}

TEST(PictureCache, DecodesToTheBoxKeepingTheShapeAndNeverEnlarges)
{
    const QByteArray wide = jpegBytes(QSize(800, 400), Qt::red);
    // The 800x400 picture is scaled to fit a 100x100 box while keeping its shape: both sides
    // shrink by eight, giving 100x50. The 60x30 picture already fits and keeps its size, and bytes
    // that are not a picture decode to a null image.
    const QImage small = PictureCache::decode(wide, QSize(100, 100));
    EXPECT_EQ(small.size(), QSize(100, 50));
    const QImage same = PictureCache::decode(jpegBytes(QSize(60, 30), Qt::red), QSize(100, 100));
    EXPECT_EQ(same.size(), QSize(60, 30));
    EXPECT_TRUE(PictureCache::decode("not a picture", QSize(100, 100)).isNull());

    // The cache is shared by the whole program, so it is cleared first. Entries are keyed by both
    // the bytes and the box size.
    PictureCache::clear();
    EXPECT_FALSE(PictureCache::find(wide, QSize(100, 100)).has_value());
    PictureCache::insert(wide, QSize(100, 100), small);
    ASSERT_TRUE(PictureCache::find(wide, QSize(100, 100)).has_value());
    EXPECT_EQ(PictureCache::find(wide, QSize(100, 100))->size(), QSize(100, 50));
    // Another size or other bytes are other entries.
    EXPECT_FALSE(PictureCache::find(wide, QSize(50, 50)).has_value());
    EXPECT_FALSE(PictureCache::find(jpegBytes(QSize(800, 400), Qt::blue), QSize(100, 100)).has_value());
}

TEST(PictureCache, AStoredTextIsDecodedWithItsPictureAndADifferentTextIsNotTakenForIt)
{
    PictureCache::clear();
    const QSize box(100, 100);
    const QByteArray red = jpegBytes(QSize(800, 400), Qt::red);
    const QByteArray blue = jpegBytes(QSize(800, 400), Qt::blue);
    // The first round fills the cache and the second must be answered from it. The red and blue
    // pictures have the same size, so only their bytes can tell their entries apart.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "decoded" : "cached");
        for (const QByteArray &bytes : {red, blue}) {
            const std::optional<QByteArray> decoded = PictureCache::decodeStored(bytes.toBase64(), box);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(*decoded, bytes);
            // The picture for the box is ready for the field.
            const std::optional<QImage> image = PictureCache::find(bytes, box);
            ASSERT_TRUE(image.has_value());
            EXPECT_EQ(image->size(), QSize(100, 50));
        }
    }
    EXPECT_FALSE(PictureCache::decodeStored("Zm9v!A==", box).has_value());
    EXPECT_FALSE(PictureCache::decodeStored("Zm\xc3\xb6", box).has_value()); // UTF-8 beyond ASCII
    // Bytes that are not a picture still come back; they show nothing.
    EXPECT_EQ(PictureCache::decodeStored("dGV4dA==", box), QByteArray("text"));
    // Bytes that are not a picture are still cached, as a null image, under the box size.
    ASSERT_TRUE(PictureCache::find("text", box).has_value());
    EXPECT_TRUE(PictureCache::find("text", box)->isNull());
}

class DragAndDropImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The field is a child of _window, so it goes away with the window.
        _field = new DragAndDropImage(&_controller, &_window);
        _field->setGeometry(10, 10, 200, 200);
        _window.resize(400, 400);
        _window.show();
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = _dir.filePath(name);
        testsupport::writeAll(path, bytes);
        return path;
    }

    // URLs are set only when files are given and text only when text is non-empty. A text-only
    // drag therefore carries no URLs, and the leave event carries no data.
    void send(QEvent::Type type, const QStringList &files, const QString &text = {})
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &f : files)
            urls.append(QUrl::fromLocalFile(f));
        if (!urls.isEmpty())
            mime.setUrls(urls);
        if (!text.isEmpty())
            mime.setText(text);
        const QPoint at(100, 100);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(_field, &event);
            // _accepted is updated only by the enter and drop branches; a leave leaves it as it
            // was.
            _accepted = event.isAccepted();
        } else if (type == QEvent::DragLeave) {
            QDragLeaveEvent event;
            QApplication::sendEvent(_field, &event);
        } else {
            // A drop always follows the drag entering the field.
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(_field, &enter);
            QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(_field, &event);
            _accepted = event.isAccepted();
        }
    }

    QTemporaryDir _dir;
    QWidget _window;
    DragAndDropImageController _controller;
    DragAndDropImage *_field = nullptr;
    bool _accepted = false;
};

TEST_F(DragAndDropImageTest, ShowsThePlaceholderUntilItHasBytes)
{
    EXPECT_EQ(_field->shows(), DragAndDropImage::Shows::Placeholder);
    // The placeholder is a square picture of the program's own.
    ASSERT_FALSE(_field->displayedImage().isNull());
    EXPECT_EQ(_field->displayedImage().width(), _field->displayedImage().height());
    // The placeholder is square and the field asks for 300x300, even though the fixture lays it
    // out at 200x200.
    EXPECT_EQ(_field->sizeHint(), QSize(300, 300));

    _controller.setImageData(jpegBytes(QSize(400, 300), Qt::green));
    // Decoding happens after setImageData returns, so the test waits for the field to switch to
    // showing the picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return _field->shows() == DragAndDropImage::Shows::Picture; }));
    // Decoded to the size shown, not at full size.
    EXPECT_LE(_field->displayedImage().width(), 200);
    // The 400x300 source is 4:3. Width*3 == height*4 checks that scaling to the 200-pixel field
    // kept that shape.
    EXPECT_EQ(_field->displayedImage().width() * 3, _field->displayedImage().height() * 4);
}

TEST_F(DragAndDropImageTest, DragHighlightsTheFieldUntilItLeavesOrDrops)
{
    const QString picture = file(QStringLiteral("a.jpg"), jpegBytes(QSize(10, 10), Qt::red));
    EXPECT_FALSE(_field->highlighted());
    send(QEvent::DragEnter, {picture});
    EXPECT_TRUE(_accepted);
    EXPECT_TRUE(_field->highlighted());
    send(QEvent::DragLeave, {});
    EXPECT_FALSE(_field->highlighted());

    // Text without files is not taken.
    send(QEvent::DragEnter, {}, QStringLiteral("hello"));
    EXPECT_FALSE(_accepted);
    EXPECT_FALSE(_field->highlighted());

    send(QEvent::DragEnter, {picture});
    send(QEvent::Drop, {picture});
    // Dropping clears the highlight at once, while the bytes only reach the controller after the
    // read finishes.
    EXPECT_FALSE(_field->highlighted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return _controller.imageData().has_value(); }));
}

TEST_F(DragAndDropImageTest, OnlyTheFirstOfSeveralDroppedFilesIsUsed)
{
    const QByteArray first = jpegBytes(QSize(10, 10), Qt::red);
    const QStringList files = {file(QStringLiteral("1.jpg"), first), file(QStringLiteral("2.jpg"), "second"),
                               file(QStringLiteral("3.jpg"), "third")};
    QSignalSpy changed(&_controller, &DragAndDropImageController::changed);
    // The second and third files hold text, not pictures. If either were read, the controller
    // would end up with other bytes or a second changed signal.
    send(QEvent::Drop, files);
    ASSERT_TRUE(changed.wait(3000));
    // Reading happens on a worker: give any stray second read time to land.
    QTest::qWait(50);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(_controller.imageData(), first);
    EXPECT_EQ(_controller.value(), QString::fromLatin1(first.toBase64()));
}

TEST_F(DragAndDropImageTest, TextFileIsKeptButShowsNothing)
{
    // A picture is shown first, so the switch to Nothing after the text file's bytes arrive can be
    // seen.
    _controller.setImageData(jpegBytes(QSize(10, 10), Qt::red));
    ASSERT_TRUE(QTest::qWaitFor([&] { return _field->shows() == DragAndDropImage::Shows::Picture; }));
    send(QEvent::Drop, {file(QStringLiteral("notes.txt"), "just some words\n")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return _controller.imageData() == QByteArray("just some words\n"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return _field->shows() == DragAndDropImage::Shows::Nothing; }));
    EXPECT_TRUE(_field->displayedImage().isNull());
}

TEST_F(DragAndDropImageTest, ALaterDropWinsOverAnEarlierOneStillBeingRead)
{
    const QByteArray second = jpegBytes(QSize(12, 12), Qt::blue);
    // Two reads start back to back, and only the second file's bytes may end up in the controller
    // once reading stops.
    _field->readFile(file(QStringLiteral("first.jpg"), jpegBytes(QSize(10, 10), Qt::red)));
    _field->readFile(file(QStringLiteral("second.jpg"), second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !_field->isReading(); }));
    EXPECT_EQ(_controller.imageData(), second);
}

// A picture can be chosen in a file dialog, opened from the context menu, by
// a double-click or from the keyboard; the file chosen is read as a dropped
// one is.
TEST_F(DragAndDropImageTest, APictureChosenInTheDialogIsTakenLikeADroppedOne)
{
    const QByteArray bytes = jpegBytes(QSize(12, 12), Qt::blue);
    const QString picture = file(QStringLiteral("portrait.jpg"), bytes);
    // Finds the field's dialog by its object name among the field's children, or returns null when
    // none is open.
    const auto dialog = [this] {
        return _field->findChild<QFileDialog *>(QStringLiteral("ChoosePictureDialog"));
    };
    // The three ways tested are double-click, Return and Space; the context-menu way is not
    // exercised here.
    const std::vector<std::pair<const char *, std::function<void()>>> ways = {
        {"double-click", [this] { QTest::mouseDClick(_field, Qt::LeftButton, {}, QPoint(50, 50)); }},
        {"Return",
         [this] {
             _field->setFocus();
             QTest::keyClick(_field, Qt::Key_Return);
         }},
        {"Space",
         [this] {
             _field->setFocus();
             QTest::keyClick(_field, Qt::Key_Space);
         }},
    };
    for (const auto &[name, open] : ways) {
        SCOPED_TRACE(name);
        open();
        QFileDialog *chooser = dialog();
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
        EXPECT_TRUE(chooser->nameFilters().first().contains(QStringLiteral("*.jpg")));
        // Closing the dialog and then running deferred deletes must remove it, so each way is
        // checked to open a new dialog.
        chooser->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog());
    }
    // Closing the dialog without choosing a file leaves the controller with no bytes.
    EXPECT_FALSE(_controller.imageData().has_value());

    // Chosen: read as a drop is, off the UI thread.
    _field->choosePicture();
    ASSERT_TRUE(dialog());
    // The dialog's fileSelected signal is emitted directly with the file's path. The bytes then
    // arrive once the read off the UI thread finishes.
    Q_EMIT dialog()->fileSelected(picture);
    dialog()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return _controller.imageData() == bytes; }));

    // A file that cannot be a picture is refused there as it is on a drop.
    QSignalSpy refused(_field, &DragAndDropImage::fileRefused);
    _field->choosePicture();
    // An empty file is refused as it would be on a drop: fileRefused is emitted and the earlier
    // picture's bytes stay in the controller.
    Q_EMIT dialog()->fileSelected(file(QStringLiteral("empty.jpg"), QByteArray()));
    dialog()->close();
    ASSERT_TRUE(refused.wait(3000));
    EXPECT_EQ(_controller.imageData(), bytes);
}
