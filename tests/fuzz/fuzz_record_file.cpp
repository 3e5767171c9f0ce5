// The record-file container read from arbitrary bytes: the header and every
// entry it names, read alike by a reader and a writer, then a save onto
// whatever the file held, which must read back as saved.
#include "fuzz_support.h"

#include "store/store_file.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The entries of the file as one kind of opening reads them: each entry's
// text, or that it failed; nothing when the header itself failed.
std::optional<std::vector<std::pair<QString, std::optional<QString>>>> readAll(const QString &path,
                                                                               TextFileSystem::OpenMode mode)
{
    std::vector<std::pair<QString, std::optional<QString>>> result;
    try {
        TextFileSystem file(path, mode);
        for (const auto &[name, entry] : file.entries()) {
            std::optional<QString> text;
            try {
                text = file.readEntry(name);
            } catch (const std::exception &) {
            }
            result.emplace_back(name, text);
        }
        file.close();
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::scratchDir() + QStringLiteral("/record.dat");
    fuzz::writeFile(path, fuzz::bytesOf(data, size));
    if (readAll(path, TextFileSystem::OpenMode::ReadOnly) !=
        readAll(path, TextFileSystem::OpenMode::ReadWrite))
        fuzz::fail("a reader and a writer read a file differently");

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
