#pragma once

#include <QFrame>
#include <QImage>
#include <QPointer>

class DragAndDropImageController;

// A square field that shows a picture and takes a picture file dragged onto
// it from the desktop. The dropped file is read on a worker thread and its
// bytes go to the controller unchanged; the field redraws whenever the
// controller changes. Pictures are decoded off the UI thread, to the size
// shown, through PictureCache.
class DragAndDropImage : public QFrame
{
    Q_OBJECT
public:
    // Files larger than this are refused: a picture of that size is a
    // mistake, and it would be copied into the record file.
    static constexpr qint64 maxFileBytes = 50LL * 1024 * 1024;
    static constexpr int preferredSize = 300;

    explicit DragAndDropImage(DragAndDropImageController *controller, QWidget *parent = nullptr);
    ~DragAndDropImage() override;

    DragAndDropImageController *controller() const;
    bool highlighted() const { return _highlight; }

    enum class Shows { Placeholder, Loading, Picture, Nothing };
    // What the field draws now: the placeholder (no bytes), nothing yet
    // (decoding), the picture, or nothing (bytes that are not a picture).
    Shows shows() const { return _shows; }
    // The picture as decoded for display; null unless shows() is Picture.
    const QImage &displayedImage() const { return _image; }
    // Whether a dropped file is still being read.
    bool isReading() const { return _reading > 0; }

    // The size, in device pixels, a picture is decoded to for this field;
    // and for a field of that size and pixel ratio.
    QSize displayBox() const;
    static QSize displayBoxFor(QSize size, qreal devicePixelRatio);

    QSize sizeHint() const override { return {preferredSize, preferredSize}; }

    // Shows a picture decoded elsewhere (kept from an earlier session) until
    // the controller has bytes: a stored picture shows before its megabytes
    // are read. The controller's next change replaces it.
    void showStoredPicture(const QImage &image);

    // Reads the file and hands its bytes to the controller; a file that
    // cannot be used leaves the picture as it was and says why.
    void readFile(const QString &path);
    // Opens a file dialog; the file chosen is read as if dropped.
    void choosePicture();

Q_SIGNALS:
    // The picture for the current bytes is drawn (or known not to decode).
    void pictureShown();
    // A dropped file could not be used; message is the line shown.
    void fileRefused(const QString &message);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct ReadResult;
    // A refusal, in English for the log and in the user's language for the
    // screen; `text` is marked for translation where it is written.
    static ReadResult _refusal(const char *text, const QStringList &args);
    void _onControllerChanged();
    void _refresh();
    void _setHighlight(bool on);
    void _finishRead(quint64 generation, const ReadResult &result);

    QPointer<DragAndDropImageController> _controller;
    bool _highlight = false;
    Shows _shows = Shows::Placeholder;
    bool _dirty = true;
    // Showing a picture given by showStoredPicture().
    bool _storedPicture = false;
    QImage _image;
    QSize _decodedBox;
    quint64 _decodeGeneration = 0;
    quint64 _readGeneration = 0;
    int _reading = 0;
};
