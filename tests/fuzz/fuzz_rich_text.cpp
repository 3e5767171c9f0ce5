// The rich-text document loader: a document that loads must write JSON that
// loads again and writes the same text.
#include "fuzz_support.h"

#include "richtext/rich_text_document.h"

#include <QTextDocument>

#include <exception>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromUtf8 replaces bytes that are not valid UTF-8 before loading, so the loader gets only
    // decoded text.
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    QTextDocument document;
    try {
        richtext::loadDocument(document, text);
    } catch (const std::exception &) {
        return 0;
    }
    // Only the written JSON must be stable: loading it and writing again must give the same text,
    // while the input itself may differ from it.
    const QString written = richtext::toJson(document);
    QTextDocument again;
    try {
        richtext::loadDocument(again, written);
    } catch (const std::exception &e) {
        fuzz::fail("a written document does not load",
                   written + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
    if (richtext::toJson(again) != written)
        fuzz::fail("a written document loads differently", written);
    return 0;
}
