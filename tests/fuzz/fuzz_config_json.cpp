// config.json as the program finds it at start: refused files stay as they
// were, accepted ones give a current record set that is one of the sets.
#include "fuzz_support.h"

#include "app/app_config.h"

#include <QDir>
#include <QFile>

#include <exception>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    qputenv("LOCALAPPDATA", fuzz::scratchDir().toUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString profileDir = AppConfig::getAppDataDirectory() + QStringLiteral("/fuzz");
    QDir().mkpath(profileDir);
    const QString configFile = profileDir + QStringLiteral("/config.json");
    fuzz::writeFile(configFile, bytes);
    QFile::remove(profileDir + QStringLiteral("/tessary.log"));

    try {
        AppConfig::load(QStringLiteral("fuzz"));
    } catch (const ConfigError &) {
        QFile file(configFile);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
            fuzz::fail("a refused config.json was changed");
        AppConfig::reset();
        return 0;
    } catch (const std::exception &) {
        AppConfig::reset();
        return 0;
    }
    if (!AppConfig::findRecordSet(AppConfig::currentRecordSetId()))
        fuzz::fail("the current record set is not one of the record sets", AppConfig::currentRecordSetId());
    AppConfig::reset();
    return 0;
}
