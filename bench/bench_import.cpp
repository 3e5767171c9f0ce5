// Importing 10,000 vCards and 10,000 to-dos into an empty record set: the
// file read and parsed, every record written to its file and the index.
// The files are generated once per process; each iteration imports into a
// new record set (made outside the measured time). Logging goes nowhere.

#include "bench_common.h"

#include "app/app_logger.h"
#include "exchange/importer.h"
#include "store/index.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>

namespace {

// Both generated files hold this many items, and both the import check and the records/s counters
// rely on it, so changing it changes all three.
constexpr int itemCount = 10000;

// Writes into one scratch folder shared by both files and returns the path; a failed open or a
// short write ends the whole process through qFatal.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    // One folder for both files, made once.
    static const QString dir = bench::scratchDir(QStringLiteral("import-files"));
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

const QString &vCardFile()
{
    // Built on the first call only; later calls return the same path without writing the file
    // again.
    static const QString path = [] {
        QByteArray text;
        for (int i = 0; i < itemCount; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Each card's UID, names, address and numbers come from i, so all cards differ, while
            // ORG cycles through 100 companies (i % 100). TITLE carries an escaped comma.
            text += "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:bench-person-" + n + "\r\nN:Family" + n +
                    ";Given" + n + ";;;\r\nFN:Given" + n + " Family" + n + "\r\nEMAIL;TYPE=work:person" + n +
                    "@example.com\r\nTEL;TYPE=cell:+49 170 " + n + "\r\nTEL;TYPE=work:+49 30 " + n +
                    "\r\nORG:Example Company " + QByteArray::number(i % 100) +
                    "\r\nTITLE:Engineer\\, senior\r\nURL:https://example.com/people/" + n +
                    "\r\nBDAY:19800101\r\nEND:VCARD\r\n";
        }
        return writeFile(QStringLiteral("people.vcf"), text);
    }();
    return path;
}

const QString &toDoFile()
{
    static const QString path = [] {
        // A single VCALENDAR wraps every to-do.
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
        for (int i = 0; i < itemCount; ++i) {
            const QByteArray n = QByteArray::number(i);
            // PRIORITY runs 1 to 9 as 1 + i % 9, e.g. i = 10 gives 2. Items with i % 3 == 0 (0, 3,
            // 6, …) are completed, which makes 3,334 of 10,000.
            text += "BEGIN:VTODO\r\nUID:bench-todo-" + n +
                    "@example.com\r\nDTSTAMP:20240501T080000Z\r\n"
                    "CREATED:20240501T080000Z\r\nSUMMARY:Task number " +
                    n +
                    "\r\nDESCRIPTION:Something to do\\, with a second line\\nhere\r\nDUE;VALUE=DATE:20240520"
                    "\r\nPRIORITY:" +
                    QByteArray::number(1 + i % 9) + "\r\n" +
                    (i % 3 == 0 ? QByteArray("STATUS:COMPLETED\r\nCOMPLETED:20240519T101500Z\r\n")
                                : QByteArray()) +
                    "END:VTODO\r\n";
        }
        text += "END:VCALENDAR\r\n";
        return writeFile(QStringLiteral("todos.ics"), text);
    }();
    return path;
}

// Creating the new store and deleting it afterwards happen while timing is paused, so only reading
// the file and importAll are measured.
void importInto(benchmark::State &state, const QString &file)
{
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // ++run gives each iteration a folder of its own.
        const QString dir = bench::scratchDir(QStringLiteral("import-set-%1").arg(++run));
        auto store = std::make_shared<Store>(dir + QStringLiteral("/set"), dir + QStringLiteral("/index.db"));
        store->init();
        state.ResumeTiming();

        const exchange::ImportReport report =
            exchange::Importer::importAll(store, exchange::readImportFile(file));
        // The run counts as failed unless exactly itemCount records were created and the report
        // shows no failure.
        if (report.created != itemCount || report.failed())
            state.SkipWithError("the import did not create every record");

        state.PauseTiming();
        // The store is released before its folder is deleted.
        store.reset();
        QDir(dir).removeRecursively();
        state.ResumeTiming();
    }
    // The counter is itemCount times the iterations over the elapsed time, e.g. 2 iterations in 4
    // s give 20,000 / 4 = 5,000 records/s.
    state.counters["records/s"] =
        benchmark::Counter(itemCount, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportVCards(benchmark::State &state)
{
    importInto(state, vCardFile());
}

void BM_ImportToDos(benchmark::State &state)
{
    importInto(state, toDoFile());
}

// Only the reading and parsing, for the share of the whole it takes.
void BM_ReadVCardFile(benchmark::State &state)
{
    // The file is read and parsed again on every iteration, with no store involved.
    for (auto _ : state)
        benchmark::DoNotOptimize(exchange::readImportFile(vCardFile()));
    state.counters["records/s"] =
        benchmark::Counter(itemCount, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Exactly two iterations, each of which imports into a record set of its own.
BENCHMARK(BM_ImportVCards)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportToDos)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadVCardFile)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    setLogFilePath(QString());
    return bench::runSpecifiedBenchmarks(argc, argv);
}
