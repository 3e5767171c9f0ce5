// A record set's store.json: a refused file stays as it was, and an accepted
// one never puts the record folder outside the record set's folder.
#include "fuzz_support.h"

#include "store/store.h"

#include <QDir>
#include <QFile>

#include <exception>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString setDir = fuzz::scratchDir() + QStringLiteral("/set");
    QDir().mkpath(setDir);
    const QString configFile = setDir + QStringLiteral("/store.json");
    fuzz::writeFile(configFile, bytes);

    Store store(setDir, fuzz::scratchDir() + QStringLiteral("/index.db"));
    try {
        store.init();
    } catch (const std::exception &) {
        QFile file(configFile);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
            fuzz::fail("a refused store.json was changed");
        return 0;
    }
    const QString inside = QDir::cleanPath(store.recordDir());
    if (inside != setDir && !inside.startsWith(setDir + QLatin1Char('/')))
        fuzz::fail("the record folder lies outside the record set", inside);
    return 0;
}
