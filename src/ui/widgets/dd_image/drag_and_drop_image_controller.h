#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

// Holds the bytes of one picture file, exactly as read, and hands them over
// as Base64 text. The owner listens to changed() to store the picture; the
// picture field listens to it to redraw.
class DragAndDropImageController : public QObject
{
    Q_OBJECT
public:
    explicit DragAndDropImageController(QObject *parent = nullptr);

    const std::optional<QByteArray> &imageData() const { return _imageData; }
    // Keeps the bytes and notifies.
    void setImageData(const QByteArray &bytes);

    // The Base64 text (RFC 4648, standard alphabet, padded, no line breaks)
    // of the bytes, or nothing when there are none.
    std::optional<QString> value() const;
    // Decodes the text, keeps the bytes and notifies. Text that is not valid
    // Base64 throws FormatError; the previous bytes stay and nobody is told.
    void setValue(const QString &text);

    // The bytes of text when it is Base64 as an RFC 4648 encoder writes it
    // (standard alphabet, padded, no line breaks), else nothing. One pass
    // that checks and decodes: a stored picture's text runs to megabytes.
    // Safe on any thread.
    static std::optional<QByteArray> decodeBase64(QStringView text);
    static std::optional<QByteArray> decodeBase64(QByteArrayView text);

Q_SIGNALS:
    void changed();

private:
    std::optional<QByteArray> _imageData;
};
