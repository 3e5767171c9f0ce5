#include "widgets/dd_image/drag_and_drop_image_controller.h"

#include "util/errors.h"

DragAndDropImageController::DragAndDropImageController(QObject *parent) : QObject(parent) {}

void DragAndDropImageController::setImageData(const QByteArray &bytes)
{
    _imageData = bytes;
    Q_EMIT changed();
}

std::optional<QString> DragAndDropImageController::value() const
{
    if (!_imageData)
        return std::nullopt;
    return QString::fromLatin1(_imageData->toBase64());
}

bool DragAndDropImageController::isBase64(const QString &text)
{
    if (text.size() % 4 != 0)
        return false;
    const qsizetype n = text.size();
    qsizetype padding = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'=') {
            // Padding only closes the text, at most two characters of it.
            if (i < n - 2)
                return false;
            ++padding;
            continue;
        }
        if (padding > 0)
            return false;
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                              c == u'+' || c == u'/';
        if (!alphabet)
            return false;
    }
    return true;
}

void DragAndDropImageController::setValue(const QString &text)
{
    if (!isBase64(text))
        throw FormatError(QStringLiteral("The picture is not valid Base64 text"));
    setImageData(QByteArray::fromBase64(text.toLatin1()));
}
