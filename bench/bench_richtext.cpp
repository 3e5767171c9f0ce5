/*
 * Times the two costs of a long note in the rich-text editor: writing the whole QTextDocument out
 * as JSON after each typed character, and loading the note's JSON into a new document. main starts
 * a QGuiApplication before any benchmark runs.
 */
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include "long_note.h"
#include "richtext/rich_text_document.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The editor serialises the whole note on every keystroke.
void BM_SerializeAfterKeystroke(benchmark::State &state)
{
    QTextDocument doc;
    richtext::loadDocument(doc, bench::longNote());
    QTextCursor cursor(&doc);
    // Each iteration adds one more "x" here, so the note grows by one character per round and the
    // reported count includes them.
    cursor.setPosition(doc.characterCount() / 2);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x"));
        const QString json = richtext::toJson(doc);
        benchmark::DoNotOptimize(json.constData());
    }
    state.counters["characters"] = double(doc.characterCount());
}
BENCHMARK(BM_SerializeAfterKeystroke)->Unit(benchmark::kMillisecond);

// Opening a record's notes tab loads its note into the editor.
void BM_LoadIntoFreshDocument(benchmark::State &state)
{
    const QString json = bench::longNote();
    for (auto _ : state) {
        QTextDocument doc;
        richtext::loadDocument(doc, json);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    // Throughput counts the note's UTF-8 JSON size once per load.
    state.SetBytesProcessed(state.iterations() * json.toUtf8().size());
}
BENCHMARK(BM_LoadIntoFreshDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is set only when the caller chose no platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
