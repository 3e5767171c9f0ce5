// Record JSON of every type: whatever a record reads from a file, it must
// write as JSON that reads back to the same record. The quick reader of index
// rows must read a text exactly as the full reader does, or leave it to it.
#include "fuzz_support.h"

#include "records/index_record.h"
#include "records/ks_record.h"

#include <QStringDecoder>
#include <QStringList>

#include <exception>

namespace {

// The six type names that getRecord is tried with; the list is built once, on the first call.
const QStringList &types()
{
    static const QStringList names = {QStringLiteral("person"), QStringLiteral("note"),
                                      QStringLiteral("org"),    QStringLiteral("meeting"),
                                      QStringLiteral("task"),   QStringLiteral("project")};
    return names;
}

// Every field of an index row, links included.
QString describe(const IndexRecord &row)
{
    // Fields are joined with | and each link goes on its own line. Two rows compare equal as text
    // only when every field and link agrees.
    QString text = QStringList{row.id(), row.title(), row.type(), row.path()}.join(u'|');
    for (const qint64 value : {row.createDate(), row.lastUpdateDate(), qint64(row.createYear()),
                               qint64(row.createMonth()), qint64(row.createDay()), qint64(row.active())})
        text += QLatin1Char('|') + QString::number(value);
    // completed is an optional flag, written as done, open, or - when absent.
    text += row.completed() ? (*row.completed() ? u"|done" : u"|open") : u"|-";
    for (const KSRecordLinkPtr &link : row.links())
        text += QLatin1Char('\n') + QStringList{link->id(),
                                                link->recordId(),
                                                link->recordTitle(),
                                                link->recordType(),
                                                link->description(),
                                                link->tags().join(u','),
                                                QString::number(link->createDate())}
                                        .join(u'|');
    return text;
}

// Checks the quick reader against the full one on the same bytes. When fromPlainJson returns null
// it has declined, and the text is left to the full reader. When it returns a row, the bytes must
// be strict UTF-8, fromJson must accept them, and both rows must describe alike.
void checkQuickRowReader(const QByteArray &bytes)
{
    const std::shared_ptr<IndexRecord> quick = IndexRecord::fromPlainJson(bytes.constData(), bytes.size());
    if (!quick)
        return;
    // Decoded as strictly as a record file's entry.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        fuzz::fail("the quick row reader took text that is not UTF-8");
    IndexRecord full;
    try {
        full.fromJson(text);
    } catch (const std::exception &e) {
        fuzz::fail("the quick row reader took text the full reader refuses", QString::fromUtf8(e.what()));
    }
    if (describe(*quick) != describe(full))
        fuzz::fail("the quick row reader read a text differently",
                   describe(*quick) + QStringLiteral("\n---\n") + describe(full));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The quick reader gets the raw bytes. The loop below uses QString::fromUtf8, which replaces
    // bad sequences instead of refusing them.
    checkQuickRowReader(fuzz::bytesOf(data, size));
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
            // Round trip: the text written from a record must read back and write the same text
            // again.
            if (again->toJson() != written)
                fuzz::fail("a written record reads back differently", type + QLatin1Char('\n') + written);
        } catch (const std::exception &e) {
            fuzz::fail("a written record cannot be read",
                       type + QLatin1Char('\n') + written + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        }
    }
    // The full index-row reader need only return or throw, on any input.
    try {
        IndexRecord row;
        row.fromJson(text);
    } catch (const std::exception &) {
    }
    return 0;
}
