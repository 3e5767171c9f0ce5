// Record JSON of every type: whatever a record reads from a file, it must
// write as JSON that reads back to the same record.
#include "fuzz_support.h"

#include "records/index_record.h"
#include "records/ks_record.h"

#include <QStringList>

#include <exception>

namespace {

const QStringList &types()
{
    static const QStringList names = {QStringLiteral("person"), QStringLiteral("note"),
                                      QStringLiteral("org"),    QStringLiteral("meeting"),
                                      QStringLiteral("task"),   QStringLiteral("project")};
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    for (const QString &type : types()) {
        QString written;
        try {
            const std::shared_ptr<KSRecord> record = KSRecord::getRecord(text, type);
            if (!record)
                fuzz::fail("a known type made no record", type);
            written = record->toJson();
        } catch (const std::exception &) {
            continue; // refused on reading, or a record that cannot be written
        }
        try {
            const std::shared_ptr<KSRecord> again = KSRecord::getRecord(written, type);
            if (again->toJson() != written)
                fuzz::fail("a written record reads back differently", type + QLatin1Char('\n') + written);
        } catch (const std::exception &e) {
            fuzz::fail("a written record cannot be read",
                       type + QLatin1Char('\n') + written + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        }
    }
    try {
        IndexRecord row;
        row.fromJson(text);
    } catch (const std::exception &) {
    }
    return 0;
}
