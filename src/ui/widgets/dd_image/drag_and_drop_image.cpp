/*
 * Shows a picture in a rounded, bordered frame and takes a new one from a dropped local file or
 * from a file dialog, which opens from the context menu, a double-click, or Return, Enter or
 * Space. Files are read and size-checked on PictureCache's pool, and accepted bytes go to the
 * controller. The controller's changed signal makes the field decode again at the size it is drawn
 * at, through PictureCache. The placeholder is decoded at once when the controller has no bytes;
 * real bytes are decoded on the pool. Two generation counters, one for reads and one for decodes,
 * make a later request win over any earlier one still running.
 */
#include "widgets/dd_image/drag_and_drop_image.h"

#include "app/app_logger.h"
#include "util/guard.h"
#include "widgets/dd_image/drag_and_drop_image_controller.h"
#include "widgets/dd_image/picture_cache.h"
#include "widgets/message_bar.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

// The placeholder lives in the core library's assets, which a static library
// must register by hand, outside any namespace.
static void initPlaceholderAsset()
{
    Q_INIT_RESOURCE(assets);
}

namespace {

const QString loggerName = QStringLiteral("DragAndDropImage");
const QString placeholderPath = QStringLiteral(":/images/person.png");

constexpr int borderWidth = 2;
constexpr qreal cornerRadius = 8;

// Read from the resource once, on first use. An unreadable resource gives empty bytes, and every
// later call returns that same array.
const QByteArray &placeholderBytes()
{
    static const QByteArray bytes = [] {
        initPlaceholderAsset();
        QFile file(placeholderPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

// The local files of a drag, in the order dragged.
QStringList localFiles(const QMimeData *mime)
{
    // A null drag, or one without URLs, gives an empty list. URLs that are not local files are
    // skipped, so a drag made only of them is refused by the drag handlers.
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

} // namespace

// What a read on the worker hands back: the bytes with an empty error on success, or empty bytes
// with both texts on refusal.
struct DragAndDropImage::ReadResult
{
    QByteArray bytes;
    // Empty when the bytes can be used; in English for the log.
    QString error;
    // The same in the user's language.
    QString shown;
};

// Fills the placeholders in order from args, once in the English text and once in its translation
// under the DragAndDropImage context, so that the log and the user see the same message. "The
// picture %1 is empty" with {"a.png"} becomes "The picture a.png is empty" in both.
DragAndDropImage::ReadResult DragAndDropImage::_refusal(const char *text, const QStringList &args)
{
    QString english = QString::fromUtf8(text);
    QString shown = QCoreApplication::translate("DragAndDropImage", text);
    for (const QString &arg : args) {
        english = english.arg(arg);
        shown = shown.arg(arg);
    }
    return {{}, english, shown};
}

// The controller may be null. Then nothing is connected and the placeholder is shown; a file read
// still runs, but its bytes go nowhere.
DragAndDropImage::DragAndDropImage(DragAndDropImageController *controller, QWidget *parent)
    : QFrame(parent), _controller(controller)
{
    setObjectName(QStringLiteral("DragAndDropImage"));
    setAcceptDrops(true);
    setMinimumSize(32, 32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setToolTip(tr("Drop a picture file here"));
    // The picture can be chosen without dragging too: from the context
    // menu, by a double-click, or with Return or Space once focused.
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAccessibleName(tr("Picture"));
    setAccessibleDescription(tr("Drop a picture file here, or press Return to choose one"));
    if (_controller)
        connect(_controller, &DragAndDropImageController::changed, this,
                guard(loggerName, [this] { _onControllerChanged(); }));
}

DragAndDropImage::~DragAndDropImage() = default;

DragAndDropImageController *DragAndDropImage::controller() const
{
    return _controller.data();
}

QSize DragAndDropImage::displayBox() const
{
    return displayBoxFor(size(), devicePixelRatioF());
}

// The shorter side less the border on both sides, at least 1, times the pixel ratio rounded up. A
// 100×80 field at ratio 1.5 gives 80 − 4 = 76, then ceil(114.0) = 114, so 114×114; a 3×3 field
// gives max(1, −1) = 1.
QSize DragAndDropImage::displayBoxFor(QSize size, qreal devicePixelRatio)
{
    const int side = std::max(1, std::min(size.width(), size.height()) - 2 * borderWidth);
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    return {pixels, pixels};
}

void DragAndDropImage::_onControllerChanged()
{
    // Before the field is shown its size is not known yet; the first show
    // decodes at the size it gets.
    _dirty = true;
    // Drops any stored picture, so the next refresh decodes the controller's bytes or the
    // placeholder instead of keeping it.
    _storedPicture = false;
    if (isVisible())
        _refresh();
}

void DragAndDropImage::showStoredPicture(const QImage &image)
{
    // A null image is ignored, and so is any picture while the controller holds bytes: those bytes
    // win.
    if (image.isNull() || (_controller && _controller->imageData()))
        return;
    // A decode still running is for the placeholder's bytes: it is dropped.
    ++_decodeGeneration;
    _storedPicture = true;
    _dirty = false;
    _image = image;
    _shows = Shows::Picture;
    update();
    Q_EMIT pictureShown();
}

void DragAndDropImage::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // resizeEvent refreshes only while visible, so a size that changed while hidden is caught
    // here.
    if (_dirty || displayBox() != _decodedBox)
        guarded(loggerName, [this] { _refresh(); });
}

void DragAndDropImage::_refresh()
{
    _dirty = false;
    // A picture given before its bytes stays until they come; it is drawn
    // fitted to whatever size the field has.
    if (_storedPicture) {
        update();
        return;
    }
    // The generation is raised before every path below, cached or not, so a decode still running
    // for an earlier call is dropped when it ends.
    const quint64 generation = ++_decodeGeneration;
    const QSize box = displayBox();
    const bool hasBytes = _controller && _controller->imageData();
    const QByteArray bytes = hasBytes ? *_controller->imageData() : placeholderBytes();
    // Placeholder when there were no bytes, Nothing when the bytes gave a null image, Picture
    // otherwise; pictureShown is sent in each case.
    const auto shown = [this, hasBytes](const QImage &image) {
        _image = image;
        _shows = !hasBytes ? Shows::Placeholder : image.isNull() ? Shows::Nothing : Shows::Picture;
        update();
        Q_EMIT pictureShown();
    };
    // Recorded before decoding, so that resize and show compare against the box now being decoded
    // and do not start it again.
    _decodedBox = box;
    if (std::optional<QImage> cached = PictureCache::find(bytes, box)) {
        shown(*cached);
        return;
    }
    if (!hasBytes) {
        // The placeholder is small: decoded at once.
        const QImage image = PictureCache::decode(bytes, box);
        PictureCache::insert(bytes, box, image);
        shown(image);
        return;
    }
    // A picture of several megabytes takes longer to decode than a frame
    // lasts: the worker decodes it while the old picture stays up.
    _shows = Shows::Loading;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this,
            guard(loggerName, [this, watcher, generation, bytes, box, shown] {
                watcher->deleteLater();
                const QImage image = watcher->result();
                // Cached even when stale, so a later refresh for the same bytes and box finds it.
                PictureCache::insert(bytes, box, image);
                // Shown only for the newest request; a later refresh or showStoredPicture has
                // raised the generation.
                if (generation == _decodeGeneration)
                    shown(image);
            }));
    watcher->setFuture(
        QtConcurrent::run(PictureCache::pool(), [bytes, box] { return PictureCache::decode(bytes, box); }));
}

void DragAndDropImage::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A hidden field waits for showEvent to decode at its new size.
    if (isVisible() && displayBox() != _decodedBox)
        guarded(loggerName, [this] { _refresh(); });
}

void DragAndDropImage::_setHighlight(bool on)
{
    // Repaints only when the highlight really changes.
    if (_highlight == on)
        return;
    _highlight = on;
    update();
}

void DragAndDropImage::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag with no local file is ignored, so it cannot be dropped here and the border is not
    // highlighted.
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _setHighlight(true);
}

void DragAndDropImage::dragMoveEvent(QDragMoveEvent *event)
{
    // The same test as in dragEnterEvent, so the drag stays accepted or refused while it moves.
    if (localFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void DragAndDropImage::dragLeaveEvent(QDragLeaveEvent *event)
{
    QFrame::dragLeaveEvent(event);
    _setHighlight(false);
}

void DragAndDropImage::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    // Cleared before the check, so a refused drop leaves no highlighted border either.
    _setHighlight(false);
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Only the first file is used; the others are ignored.
    guarded(loggerName, [&] { readFile(files.first()); });
}

void DragAndDropImage::choosePicture()
{
    // open() shows the dialog window-modal and returns at once; WA_DeleteOnClose frees it when it
    // closes.
    auto *dialog = new QFileDialog(this, tr("Choose picture"));
    dialog->setObjectName(QStringLiteral("ChoosePictureDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // One pattern per format the image reader supports (png gives *.png), joined by spaces into
    // the first filter. The second filter lets any other file be picked too.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    dialog->setNameFilters({tr("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))), tr("All files (*)")});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The file chosen takes the same way as a file dropped.
    connect(dialog, &QFileDialog::fileSelected, this,
            guard(loggerName, [this](const QString &path) { readFile(path); }));
    dialog->open();
}

void DragAndDropImage::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu lives on the stack, because exec() runs it until the user picks its action or
    // closes it.
    QMenu menu(this);
    menu.addAction(tr("Choose picture…"), this, [this] { choosePicture(); });
    menu.exec(event->globalPos());
}

void DragAndDropImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        choosePicture();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void DragAndDropImage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // KeypadModifier counts as no modifier, so Enter on the numeric keypad works like Return.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            choosePicture();
            return;
        }
        break;
    default:
        break;
    }
    QFrame::keyPressEvent(event);
}

void DragAndDropImage::readFile(const QString &path)
{
    // Each read takes a new generation, and only the newest result is used. _reading counts every
    // read still running, stale ones included.
    const quint64 generation = ++_readGeneration;
    ++_reading;
    auto *watcher = new QFutureWatcher<ReadResult>(this);
    connect(watcher, &QFutureWatcher<ReadResult>::finished, this,
            guard(loggerName, [this, watcher, generation] {
                watcher->deleteLater();
                --_reading;
                _finishRead(generation, watcher->result());
            }));
    // The worker captures only the path and uses the static _refusal, so it touches no member of
    // the field.
    watcher->setFuture(QtConcurrent::run(PictureCache::pool(), [path]() -> ReadResult {
        const QString name = QFileInfo(path).fileName();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return _refusal(QT_TRANSLATE_NOOP("DragAndDropImage", "Could not read the picture %1: %2"),
                            {name, file.errorString()});
        // Refused from the reported size before any byte is read. A 5,767,168-byte file is shown
        // as 5.5 MB, and the limit is shown in whole MB by integer division.
        const qint64 size = file.size();
        if (size > maxFileBytes)
            return _refusal(
                QT_TRANSLATE_NOOP("DragAndDropImage", "The picture %1 is too large: %2 MB, at most %3 MB"),
                {name, QString::number(static_cast<double>(size) / (1024.0 * 1024.0), 'f', 1),
                 QString::number(maxFileBytes / (1024 * 1024))});
        // Read one byte more than allowed, for a file that grows meanwhile
        // or a device that reports no size.
        QByteArray bytes = file.read(maxFileBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return _refusal(QT_TRANSLATE_NOOP("DragAndDropImage", "Could not read the picture %1: %2"),
                            {name, file.errorString()});
        // Reading more than the limit means the file was larger than its reported size.
        if (bytes.size() > maxFileBytes)
            return _refusal(
                QT_TRANSLATE_NOOP("DragAndDropImage", "The picture %1 is too large: more than %2 MB"),
                {name, QString::number(maxFileBytes / (1024 * 1024))});
        // An empty file is refused too, after the size checks.
        if (bytes.isEmpty())
            return _refusal(QT_TRANSLATE_NOOP("DragAndDropImage", "The picture %1 is empty"), {name});
        return {bytes, {}, {}};
    }));
}

void DragAndDropImage::_finishRead(quint64 generation, const ReadResult &result)
{
    // A later drop replaces an earlier one still being read.
    if (generation != _readGeneration)
        return;
    // A refusal goes to the log in English, to the user in a message bar in their language, and
    // out through fileRefused; the controller is left as it was.
    if (!result.error.isEmpty()) {
        getLogger(loggerName).warning(result.error);
        MessageBar::show(window(), result.shown);
        Q_EMIT fileRefused(result.shown);
        return;
    }
    // Success only hands the bytes to the controller. Its changed signal then starts the decode
    // through _onControllerChanged.
    if (_controller)
        _controller->setImageData(result.bytes);
}

void DragAndDropImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame is inset by half the pen, so the 2-pixel border lies wholly inside the widget. The
    // picture area is inset by the whole border.
    const QRectF frame =
        QRectF(rect()).adjusted(borderWidth / 2.0, borderWidth / 2.0, -borderWidth / 2.0, -borderWidth / 2.0);
    const QRect inner = rect().adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
    // While Loading, the previous image stays drawn; Nothing, or no image yet, leaves only the
    // border.
    if (!_image.isNull() &&
        (_shows == Shows::Picture || _shows == Shows::Placeholder || _shows == Shows::Loading)) {
        QPainterPath clip;
        // The clip's radius is the border's radius less its width, so the picture's corners follow
        // the border's inner edge.
        clip.addRoundedRect(QRectF(inner), cornerRadius - borderWidth, cornerRadius - borderWidth);
        painter.setClipPath(clip);
        // The image is decoded in device pixels, so it is turned into logical size, fitted inside
        // the inner area keeping its shape, and centred. A 114×114 image at ratio 1.5 becomes
        // 76×76.
        QSizeF size = QSizeF(_image.size()) / devicePixelRatioF();
        size = size.scaled(QSizeF(inner.size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(QRectF(inner).center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, _image);
        painter.setClipping(false);
    }
    // Drawn after the picture so it covers the picture's edge, in one colour while a drag hovers
    // and another otherwise.
    QPen pen(_highlight ? QColor(0x21, 0x96, 0xF3) : QColor(0x9E, 0x9E, 0x9E), borderWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}
