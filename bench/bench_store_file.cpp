#include <benchmark/benchmark.h>

#include "bench_common.h"
#include "store/store_file.h"

#include <QFile>

#include <memory>
#include <optional>

namespace {

// About the size of a record's JSON with a short rich-text note.
QString recordText()
{
    QString text =
        QStringLiteral("{\"_id\":\"5f0c6b1e-3c1d-4b8e-9a57-0c2f7b1d9e44\",\"_type\":\"note\",\"notes\":\"");
    while (text.size() < 2000)
        text += QStringLiteral("Meeting notes with caf\u00e9 and d\u00e9j\u00e0 vu, line after line. ");
    text += QStringLiteral("\"}");
    return text;
}

// What every record read costs: open the file, load the header, read "record", close.
void BM_OpenAndReadRecord(benchmark::State &state)
{
    const QString path = bench::scratchDir(QStringLiteral("read")) + QStringLiteral("/record.dat");
    {
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(QStringLiteral("record"), recordText());
        fs.addOrUpdateEntry(QStringLiteral("image"), QString(4000, u'A'));
        fs.close();
    }
    for (auto _ : state) {
        TextFileSystem fs(path);
        std::optional<QString> text = fs.readEntry(QStringLiteral("record"));
        benchmark::DoNotOptimize(text);
        fs.close();
    }
}
BENCHMARK(BM_OpenAndReadRecord);

// The common save: the record entry stored again and again. Each copy goes
// behind the one in force; now and then the file is rewritten whole to drop
// the dead copies, and that cost is part of the average.
void BM_AddOrUpdateSameEntry(benchmark::State &state)
{
    const QString path = bench::scratchDir(QStringLiteral("same_entry")) + QStringLiteral("/record.dat");
    const QString content = recordText();
    TextFileSystem fs(path);
    for (auto _ : state)
        fs.addOrUpdateEntry(QStringLiteral("record"), content);
    fs.close();
    state.SetBytesProcessed(state.iterations() * content.toUtf8().size());
}
BENCHMARK(BM_AddOrUpdateSameEntry);

// Alternating two entries makes every write an append. The file is started
// afresh now and then, outside the timing, so it does not grow without bound.
void BM_AddOrUpdateAppend(benchmark::State &state)
{
    const QString path = bench::scratchDir(QStringLiteral("append")) + QStringLiteral("/record.dat");
    const QString content = recordText();
    const QString names[] = {QStringLiteral("record"), QStringLiteral("image")};
    auto fs = std::make_unique<TextFileSystem>(path);
    int64_t written = 0;
    for (auto _ : state) {
        if (written == 10000) {
            state.PauseTiming();
            fs->close();
            QFile::remove(path);
            fs = std::make_unique<TextFileSystem>(path);
            written = 0;
            state.ResumeTiming();
        }
        fs->addOrUpdateEntry(names[written % 2], content);
        ++written;
    }
    fs->close();
    state.SetBytesProcessed(state.iterations() * content.toUtf8().size());
}
BENCHMARK(BM_AddOrUpdateAppend);

// A whole store as the application does it: open, store "record", close.
void BM_OpenUpdateClose(benchmark::State &state)
{
    const QString path = bench::scratchDir(QStringLiteral("store")) + QStringLiteral("/record.dat");
    const QString content = recordText();
    for (auto _ : state) {
        TextFileSystem fs(path);
        fs.addOrUpdateEntry(QStringLiteral("record"), content);
        fs.close();
    }
}
BENCHMARK(BM_OpenUpdateClose);

} // namespace

BENCHMARK_MAIN();
