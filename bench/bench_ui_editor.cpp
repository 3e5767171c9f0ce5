// The notes editor with a long note open: what one keystroke costs from the
// key press to the report of the whole document (the editor serialises the
// note on every change), and what opening the note costs.
#include "app/app_logger.h"
#include "bench_common.h"
#include "long_note.h"
#include "widgets/editor/editor_text_edit.h"
#include "widgets/editor/simple_editor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

namespace {

void BM_EditorKeystrokeToReport(benchmark::State &state)
{
    SimpleEditor editor;
    editor.resize(1000, 600);
    editor.show();
    QCoreApplication::processEvents();
    editor.setContent(bench::longNote());
    QTextEdit *text = editor.textEdit();
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(text->document()->characterCount() / 2);
    text->setTextCursor(cursor);
    text->setFocus();
    qsizetype reported = 0;
    int reports = 0;
    editor.addChangeListener([&](const QString &json) {
        reported = json.size();
        ++reports;
    });
    for (auto _ : state) {
        QTest::keyClick(text, Qt::Key_X);
        // The report may come at the end of the key's event.
        QCoreApplication::processEvents();
    }
    state.counters["reports_per_key"] = double(reports) / double(state.iterations());
    state.counters["json_chars"] = double(reported);
}

void BM_EditorOpenLongNote(benchmark::State &state)
{
    const QString note = bench::longNote();
    for (auto _ : state) {
        SimpleEditor editor;
        editor.resize(1000, 600);
        editor.show();
        editor.setContent(note);
        // Laid out and painted once, as the user sees it.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(editor.textEdit()->document()->characterCount());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    setConsoleOutput(ConsoleOutput::None);
    benchmark::RegisterBenchmark("BM_EditorKeystrokeToReport", BM_EditorKeystrokeToReport)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EditorOpenLongNote", BM_EditorOpenLongNote)
        ->Unit(benchmark::kMillisecond);
    return bench::runSpecifiedBenchmarks(argc, argv);
}
