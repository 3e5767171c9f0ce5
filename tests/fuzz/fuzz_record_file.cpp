// The record-file container read from arbitrary bytes: the header and every
// entry it names, then a save onto whatever the file held, which must read
// back as saved.
#include "fuzz_support.h"

#include "store/store_file.h"

#include <exception>
#include <optional>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::scratchDir() + QStringLiteral("/record.dat");
    fuzz::writeFile(path, fuzz::bytesOf(data, size));

    const QString content = QStringLiteral("{\"_title\":\"saved\"}");
    bool saved = false;
    try {
        TextFileSystem file(path);
        for (const auto &[name, entry] : file.entries()) {
            try {
                file.readEntry(name);
            } catch (const std::exception &) {
                // A damaged entry is reported; the others still count.
            }
        }
        file.addOrUpdateEntry(QStringLiteral("record"), content);
        saved = true;
        file.close();
    } catch (const std::exception &) {
        return 0;
    }
    if (saved) {
        std::optional<QString> back;
        try {
            TextFileSystem again(path);
            back = again.readEntry(QStringLiteral("record"));
            again.close();
        } catch (const std::exception &e) {
            fuzz::fail("a file saved without error cannot be read", QString::fromUtf8(e.what()));
        }
        if (back != content)
            fuzz::fail("a saved entry reads back differently", back.value_or(QStringLiteral("(none)")));
    }
    return 0;
}
