// Finding records by their words and by a fuzzy title: full-text queries to
// the first page of ranked hits, the quick switcher's query for a keystroke,
// storing a long note with its words, and the rebuild with the full-text
// table, with its speed, peak memory and the size of the index.
//
// The record set is large and slow to make, so it is made once and reused:
// TESSARY_FTS_SET names its folder and TESSARY_FTS_INDEX its index database
// (generate_record_set writes both). Without them a set of 10,000 records
// is generated into a scratch folder. TESSARY_FTS_ROWS, when set, adds an
// index-only database of that many rows (no record files) for the same
// queries at a million records.

#include "bench_common.h"
#include "long_note.h"
#include "record_set_generator.h"

#include "app/app_logger.h"
#include "records/index_record.h"
#include "records/note.h"
#include "store/full_text.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>

namespace {

struct DataSet
{
    QString dir;
    QString indexDbPath;
    std::unique_ptr<Store> store;
};

DataSet &dataSet()
{
    static DataSet set = [] {
        DataSet s;
        s.dir = qEnvironmentVariable("TESSARY_FTS_SET");
        s.indexDbPath = qEnvironmentVariable("TESSARY_FTS_INDEX");
        if (s.dir.isEmpty() || s.indexDbPath.isEmpty()) {
            const QString scratch = bench::scratchDir(QStringLiteral("full_text"));
            bench::RecordSetOptions options;
            options.records = 10000;
            options.seed = 20240501;
            options.lastDay = QDate(2025, 6, 30);
            const bench::RecordSetInfo info = bench::generateRecordSet(
                scratch + QStringLiteral("/set"), scratch + QStringLiteral("/index.db"), options);
            s.dir = info.dir;
            s.indexDbPath = info.indexDbPath;
        }
        s.store = std::make_unique<Store>(s.dir, s.indexDbPath);
        s.store->init();
        // A set indexed by an older build has its words indexed anew first.
        if (s.store->index().fullTextPending()) {
            std::fprintf(stderr, "Rebuilding the index of %s for its words...\n", qPrintable(s.dir));
            const QString records = s.store->recordDir();
            s.store.reset();
            const IndexBuildReport report = IndexBuilder::rebuild(records, s.indexDbPath);
            if (!report.replaced)
                std::fprintf(stderr, "The rebuild failed: %s\n", qPrintable(report.failure));
            s.store = std::make_unique<Store>(s.dir, s.indexDbPath);
            s.store->init();
        }
        return s;
    }();
    return set;
}

std::optional<double> statusMiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stod(line.substr(length + 1)) / 1024.0;
    }
    return std::nullopt;
}

void resetPeakRss()
{
    malloc_trim(0);
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
}

void query(benchmark::State &state, Index &index, const QString &text)
{
    size_t hits = 0;
    for (auto _ : state) {
        const std::vector<FullTextHit> page = index.searchFullText(text, 1, 0, 50);
        hits = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetLabel(text.toStdString());
}

// A word of the notes' vocabulary that most notes hold, one that some
// hundreds hold, and office words from the titles.
const char *const oneWordQueries[] = {"budget", "meeting", "kalo", "rimin"};
const char *const twoWordQueries[] = {"budget rev", "weekly sy", "kalo mi", "invoice pl"};

void BM_FullTextOneWord(benchmark::State &state)
{
    query(state, dataSet().store->index(), QString::fromUtf8(oneWordQueries[state.range(0)]));
}

void BM_FullTextTwoWordsPrefix(benchmark::State &state)
{
    query(state, dataSet().store->index(), QString::fromUtf8(twoWordQueries[state.range(0)]));
}

// What one keystroke in the quick switcher costs: the query for the text
// typed so far, scored over every title (as after a first letter or a
// letter taken back), with the titles already in memory.
void BM_QuickSwitcherKeystroke(benchmark::State &state)
{
    static const char *const typed[] = {"", "b", "bu", "bud", "budg", "wkly", "zzq"};
    const QString text = QString::fromUtf8(typed[state.range(0)]);
    const QString unrelated = QStringLiteral("\u00A7");
    Index &index = dataSet().store->index();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Text the next query does not continue, so it looks at every title.
        index.quickFind(unrelated, 50, now);
        state.ResumeTiming();
        const std::vector<SearchRecord> found = index.quickFind(text, 50, now);
        rows = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(QStringLiteral("\"%1\"").arg(text).toStdString());
}

// Typing a word letter by letter: each keystroke after the first looks only
// at the titles the text before matched. The time is that of the whole word.
void BM_QuickSwitcherTypingAWord(benchmark::State &state)
{
    static const char *const letters[] = {"b", "bu", "bud", "budg", "budge"};
    Index &index = dataSet().store->index();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state) {
        for (const char *typed : letters)
            benchmark::DoNotOptimize(index.quickFind(QString::fromUtf8(typed), 50, now).data());
    }
    state.counters["keystrokes"] = static_cast<double>(std::size(letters));
}

// Opening the switcher after a save: the titles are read from the index
// again before the first keystroke is scored.
void BM_QuickSwitcherAfterASave(benchmark::State &state)
{
    Store &store = *dataSet().store;
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Switcher bench note"));
    note->setSuppressUpdates(true);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state) {
        state.PauseTiming();
        store.storeRecord(*note);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.index().quickFind(QStringLiteral("b"), 50, now).data());
    }
    store.index().deleteRecord(note->id());
    QFile::remove(store.recordFilePath(note->type(), note->id()));
}

// Storing a note of 100,000 characters whose text changes each time: the
// record file, the index row and the note's words.
void BM_StoreLongNote(benchmark::State &state)
{
    Store &store = *dataSet().store;
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Long note"));
    const QString text = bench::longNote();
    note->setSuppressUpdates(true);
    note->setNotes(text);
    store.storeRecord(*note);
    qint64 revision = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A word of the text changes, as an edit does.
        QString changed = text;
        const QString mark = QStringLiteral("edit%1").arg(++revision, 6, 10, QLatin1Char('0'));
        changed.replace(20, mark.size(), mark);
        note->setNotes(changed);
        state.ResumeTiming();
        store.storeRecord(*note);
    }
    store.index().deleteRecord(note->id());
    QFile::remove(store.recordFilePath(note->type(), note->id()));
    state.counters["note_chars"] = static_cast<double>(text.size());
}

// The whole rebuild into a new database beside the set's index, with the
// full-text table, and the size of the index it makes.
void BM_RebuildWithFullText(benchmark::State &state)
{
    DataSet &set = dataSet();
    const QString target = set.indexDbPath + QStringLiteral(".bench");
    IndexBuildReport report;
    resetPeakRss();
    const double before = statusMiB("VmRSS").value_or(0);
    for (auto _ : state) {
        Index::removeDatabaseFiles(target);
        report = IndexBuilder::rebuild(set.store->recordDir(), target);
    }
    if (!report.replaced) {
        state.SkipWithError(report.failure.toStdString().c_str());
        return;
    }
    state.counters["records"] = report.indexed;
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(report.indexed) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = statusMiB("VmHWM").value_or(0);
    state.counters["rss_before_MiB"] = before;
    const double unpacked = static_cast<double>(QFileInfo(target).size()) / (1024.0 * 1024.0);
    {
        // Both sizes are of packed files, so that free pages count in neither.
        SQLite::Database db(target.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("VACUUM");
    }
    const double withText = static_cast<double>(QFileInfo(target).size()) / (1024.0 * 1024.0);
    {
        // The same index without the full-text tables, packed the same way.
        SQLite::Database db(target.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DROP TABLE record_text_fts");
        db.exec("DROP VIEW record_text_plain");
        db.exec("DROP TABLE record_text");
        db.exec("DROP TABLE record_text_body");
        db.exec("VACUUM");
    }
    const double without = static_cast<double>(QFileInfo(target).size()) / (1024.0 * 1024.0);
    state.counters["index_as_built_MiB"] = unpacked;
    state.counters["index_MiB"] = withText;
    state.counters["index_without_text_MiB"] = without;
    state.counters["size_ratio"] = without > 0 ? withText / without : 0;
    Index::removeDatabaseFiles(target);
}

// ---------------------------------------------------------------------------
// An index-only database of TESSARY_FTS_ROWS rows, a sixth of them notes of
// a few hundred words, for the queries at a million records.

const std::vector<QString> &vocabulary()
{
    static const std::vector<QString> words = [] {
        static const char *syllables[] = {"ka",  "lo",  "ver", "min", "ta", "sol", "ri",  "den", "mar", "qui",
                                          "bel", "nor", "pa",  "ste", "lu", "gra", "fen", "co",  "dra", "vi"};
        std::vector<QString> result;
        std::mt19937 rng(7);
        while (result.size() < 4000) {
            QString word;
            for (int i = 0, n = 2 + static_cast<int>(rng() % 3); i < n; ++i)
                word += QLatin1String(syllables[rng() % 20]);
            result.push_back(word);
        }
        result[0] = QStringLiteral("budget");
        result[1] = QStringLiteral("meeting");
        return result;
    }();
    return words;
}

Index &largeIndex()
{
    static Index index;
    static bool made = false;
    if (made)
        return index;
    made = true;
    const int rows = qEnvironmentVariableIntValue("TESSARY_FTS_ROWS");
    const QString path = bench::scratchDir(QStringLiteral("full_text_large")) + QStringLiteral("/index.db");
    {
        Index fill;
        fill.init(path, IndexBuilder::newIndexTuning());
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const auto &words = vocabulary();
        const double size = static_cast<double>(words.size());
        const auto word = [&] {
            return words[std::min(words.size() - 1, static_cast<size_t>(std::pow(size, unit(rng))) - 1)];
        };
        const qint64 start = QDateTime(QDate(2023, 1, 1), QTime(9, 0)).toMSecsSinceEpoch();
        fill.beginBatch();
        for (int i = 0; i < rows; ++i) {
            IndexRecord record;
            const bool note = i % 6 == 0;
            record.assignType(note ? RecordType::Note : RecordType::Task);
            record.assignTitle(word() + QLatin1Char(' ') + word() + QLatin1Char(' ') + word());
            record.assignCreateDate(start + i * 60000LL);
            record.assignLastUpdateDate(start + i * 60000LL);
            record.assignCreateDay(2023, 1, 1);
            QString body;
            for (int w = 0, n = note ? 300 : 8; w < n; ++w) {
                body += word();
                body += QLatin1Char(' ');
            }
            record.assignFullText(body);
            fill.insertRecord(record);
            if (i % 100000 == 99999) {
                fill.commitBatch();
                fill.beginBatch();
            }
        }
        fill.commitBatch();
        fill.finishBulkLoad();
    }
    index.init(path);
    return index;
}

void BM_FullTextLargeIndex(benchmark::State &state)
{
    if (qEnvironmentVariableIntValue("TESSARY_FTS_ROWS") <= 0) {
        state.SkipWithError("TESSARY_FTS_ROWS is not set");
        return;
    }
    static const char *const texts[] = {"budget", "meeting bud", "kalo"};
    query(state, largeIndex(), QString::fromUtf8(texts[state.range(0)]));
}

void BM_QuickSwitcherLargeIndex(benchmark::State &state)
{
    if (qEnvironmentVariableIntValue("TESSARY_FTS_ROWS") <= 0) {
        state.SkipWithError("TESSARY_FTS_ROWS is not set");
        return;
    }
    Index &index = largeIndex();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state) {
        state.PauseTiming();
        index.quickFind(QStringLiteral("\u00A7"), 50, now);
        state.ResumeTiming();
        benchmark::DoNotOptimize(index.quickFind(QStringLiteral("bud"), 50, now).data());
    }
}

} // namespace

BENCHMARK(BM_FullTextOneWord)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullTextTwoWordsPrefix)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickSwitcherKeystroke)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickSwitcherTypingAWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickSwitcherAfterASave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreLongNote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildWithFullText)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FullTextLargeIndex)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickSwitcherLargeIndex)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setConsoleOutput(ConsoleOutput::None);
    setLogFilePath(QString());
    return bench::runSpecifiedBenchmarks(argc, argv);
}
