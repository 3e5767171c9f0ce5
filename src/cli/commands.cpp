#include "commands.h"

#include "export_command.h"
#include "import_command.h"
#include "output.h"
#include "progress_bar.h"
#include "record_check.h"

#include "app/app_config.h"
#include "app/app_state.h"
#include "app/app_version.h"
#include "app/record_set_folder.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "records/person.h"
#include "records/record_sink.h"
#include "store/full_text.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/record_paths.h"
#include "store/store.h"
#include "store/store_file.h"
#include "util/errors.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace cli {

namespace {

// The command-line companion stores records itself, once all their fields
// are set; the save timers their setters start must not store them again
// (a person's destructor would flush its pending save).
class DiscardingSink : public RecordSink
{
public:
    void storeRecord(KSRecord &) override {}
};

RecordSet chooseRecordSet(const std::optional<QString> &wanted)
{
    if (!wanted)
        return AppConfig::currentRecordSet();
    // An id is unique; names need not be, and a name shared by several sets
    // cannot say which one is meant.
    if (const std::optional<RecordSet> byId = AppConfig::findRecordSet(*wanted))
        return *byId;
    std::vector<RecordSet> named;
    for (const RecordSet &set : AppConfig::recordSets()) {
        if (set.name == *wanted)
            named.push_back(set);
    }
    if (named.size() > 1)
        throw Failure(
            QCoreApplication::translate("Cli", "Several record sets are named \"%1\"; choose one by its id")
                .arg(*wanted));
    if (named.empty())
        throw Failure(
            QCoreApplication::translate("Cli", "No record set named or with id \"%1\"").arg(*wanted));
    return named.front();
}

QString indexDbPathOf(const RecordSet &set)
{
    // The same check as the window's: the id names a file in the indexes
    // folder and must not lead out of it.
    return RecordPaths::indexDbPath(AppConfig::indexDBDir(), set.id);
}

void requireFolder(const RecordSet &set)
{
    // Opening a Store creates a missing folder. For a set on a drive that is
    // not mounted that would start a new, empty set in its place; a folder
    // the program proposed and never made has nothing to lose.
    if (!QFileInfo(set.path).isDir() && !RecordSetFolder::neverMade(set))
        throw Failure(QCoreApplication::translate("Cli", "The folder %1 of record set \"%2\" does not exist")
                          .arg(set.path, set.name));
}

// How this run names its profile and record set, for a command to suggest.
QString commandPrefix(const CliOptions &options, const RecordSet &set)
{
    QString prefix = QStringLiteral("tessary-cli");
    if (options.profile)
        prefix += QStringLiteral(" --profile ") + *options.profile;
    if (options.set)
        prefix += QStringLiteral(" --set ") + set.id;
    return prefix;
}

// A new index (no file, or an empty one) for a folder that holds records
// knows none of them; it is filled before the command answers from it.
void fillNewIndex(Store &store)
{
    writeErrLine(QCoreApplication::translate("Cli", "The index %1 is new; indexing the record files")
                     .arg(QDir::toNativeSeparators(store.indexDbPath())));
    IndexBuildReport report;
    {
        ProgressBar bar(stderr);
        report = IndexBuilder::buildIndex(store.recordDir(), store.index(),
                                          [&bar](int done, int total) { bar.update(done, total); });
        bar.finish();
    }
    writeErrLine(QCoreApplication::translate("Cli", "Indexed %n records from %1 files; skipped %2", nullptr,
                                             report.indexed)
                     .arg(report.filesFound)
                     .arg(report.skipped.size()));
    for (const IndexBuildReport::Skipped &skipped : report.skipped)
        writeErrLine(lineField(skipped.path) + u'\t' + lineField(skipped.reason));
}

std::unique_ptr<Store> openStore(const RecordSet &set, const CliOptions &options)
{
    requireFolder(set);
    auto store = std::make_unique<Store>(set.path, indexDbPathOf(set));
    // One command reads each page it needs about once: a memory map of the
    // file and a large page cache would only grow with the set (a search
    // scans every row) and save nothing.
    IndexTuning tuning;
    tuning.mmapBytes = 0;
    tuning.cacheSizeKiB = 8192;
    store->setIndexTuning(tuning);
    try {
        store->init();
    } catch (const DamagedIndexError &e) {
        // The index is only a cache of the record files; nothing is lost by
        // making it anew, but that is the person's call, not a listing's.
        throw Failure(e.message() + QCoreApplication::translate(
                                        "Cli", "; '%1 rebuild-index' makes it anew from the record files")
                                        .arg(commandPrefix(options, set)));
    }
    if (store->indexFill() == Store::IndexFill::New)
        fillNewIndex(*store);
    // Files that another program (a sync tool, the window) added, replaced
    // or removed since the index last saw them are taken in first.
    store->catchUp();
    return store;
}

ListedRecord listed(const KSRecord &record)
{
    return {record.id(), record.type(), record.title()};
}

int listSets(const CliOptions &options)
{
    const QString &currentId = AppConfig::currentRecordSetId();
    if (options.json) {
        Json list = Json::array();
        for (const RecordSet &set : AppConfig::recordSets()) {
            Json object = Json::object();
            object["id"] = toStd(set.id);
            object["name"] = toStd(set.name);
            object["path"] = toStd(set.path);
            object["current"] = set.id == currentId;
            list.push_back(std::move(object));
        }
        writeOut(QByteArray::fromStdString(list.dump(2)) + '\n');
        return ExitOk;
    }
    for (const RecordSet &set : AppConfig::recordSets()) {
        const QString mark = set.id == currentId ? QStringLiteral("* ") : QStringLiteral("  ");
        writeOutLine(mark + lineField(set.id) + u'\t' + lineField(set.name) + u'\t' + lineField(set.path));
    }
    return ExitOk;
}

// A listing prints every record it can as soon as it has it, and names each
// one it cannot on standard error; any failure makes the exit code 1.
class Listing
{
public:
    Listing(Store &store, bool json) : _store(store), _printer(json) {}

    // An index row names its record file by type and id; a row that could
    // not name a file safely is a bad record, not a line of the listing.
    void addRow(const SearchRecord &row)
    {
        try {
            RecordPaths::relativeFilePath(row.type, row.id);
        } catch (const std::exception &e) {
            _fail(_store.readErrorText(row.type, row.id, QString::fromUtf8(e.what())));
            return;
        }
        _printer.print({row.id, row.type, row.title});
    }

    // Reads the record behind an index row, for listings that show records.
    void addRecord(const IndexRecord &row)
    {
        try {
            if (const std::shared_ptr<KSRecord> record = _store.readIndexedRecord(row.id(), row.type()))
                _printer.print(listed(*record));
        } catch (const std::exception &e) {
            _fail(QString::fromUtf8(e.what()));
        }
    }

    bool empty() const { return _printer.empty(); }
    bool failed() const { return _failed; }

    int finish()
    {
        _printer.finish();
        return _failed ? ExitFailure : ExitOk;
    }

private:
    void _fail(const QString &message)
    {
        _failed = true;
        std::fflush(stdout);
        reportError(message);
    }

    Store &_store;
    RecordPrinter _printer;
    bool _failed = false;
};

int listDay(const CliOptions &options, Store &store)
{
    const QDate date =
        options.args.isEmpty() ? QDate::currentDate() : QDate::fromString(options.args.first(), Qt::ISODate);
    Listing listing(store, options.json);
    // One day's rows are few; each is printed as soon as its file is read.
    for (const auto &row : store.getIndexRecordsByDate(date.year(), date.month(), date.day()))
        listing.addRecord(*row);
    return listing.finish();
}

int listType(const CliOptions &options, Store &store)
{
    // The index rows hold all a listing shows; no record file is opened.
    Listing listing(store, options.json);
    store.index().visitRecordsByType(options.args.first(),
                                     [&](const SearchRecord &row) { listing.addRow(row); });
    return listing.finish();
}

int search(const CliOptions &options, Store &store)
{
    Listing listing(store, options.json);
    store.index().visitTitleSearch(options.inactive ? 0 : 1, options.args.first(),
                                   [&](const SearchRecord &row) { listing.addRow(row); });
    return listing.finish();
}

// Records found by their words, best first, with a line of the text around
// the matches.
int find(const CliOptions &options, Store &store)
{
    constexpr int defaultLimit = 50;
    const int limit = options.limit.value_or(defaultLimit);
    Index &index = store.index();
    if (index.fullTextPending())
        writeErrLine(QCoreApplication::translate(
            "Cli", "tessary-cli: records indexed before this index kept their words are "
                   "not found until the index is rebuilt (tessary-cli rebuild-index)"));
    const std::vector<FullTextHit> hits =
        index.searchFullText(options.args.first(), options.inactive ? 0 : 1, 0,
                             limit > 0 ? limit : std::numeric_limits<int>::max());
    if (options.json) {
        Json list = Json::array();
        int rank = 0;
        for (const FullTextHit &hit : hits) {
            Json object = Json::object();
            object["id"] = toStd(hit.record.id);
            object["type"] = toStd(hit.record.type);
            object["title"] = toStd(hit.record.title);
            object["snippet"] = toStd(lineField(fulltext::plainSnippet(hit.snippet)));
            object["rank"] = ++rank;
            list.push_back(std::move(object));
        }
        writeOut(QByteArray::fromStdString(list.dump(2)) + '\n');
        return ExitOk;
    }
    for (const FullTextHit &hit : hits)
        writeOutLine(lineField(hit.record.id) + u'\t' + lineField(hit.record.type) + u'\t' +
                     lineField(hit.record.title) + u'\t' + lineField(fulltext::plainSnippet(hit.snippet)));
    return ExitOk;
}

int show(const CliOptions &options, Store &store)
{
    const QString &id = options.args.first();
    const std::shared_ptr<IndexRecord> row = store.getIndexRecord(id);
    if (!row)
        throw Failure(QCoreApplication::translate("Cli", "No record with the id %1").arg(id));
    const QString path = store.recordFilePath(row->type(), row->id());
    // Store::loadFile would leave an empty record file behind.
    if (!QFileInfo::exists(path))
        throw Failure(
            QCoreApplication::translate("Cli", "The record file %1 of record %2 is missing").arg(path, id));

    std::optional<QString> text;
    {
        TextFileSystem file(path);
        text = file.readEntry(QStringLiteral("record"), TextFileSystem::maxRecordBytes);
        file.close();
    }
    if (!text)
        throw Failure(QCoreApplication::translate("Cli", "The record file %1 holds no record").arg(path));
    // Strict UTF-8 decoding makes this the entry's bytes exactly. Valid JSON
    // holds no raw control characters but line breaks and tabs; any other in
    // a damaged entry is shown as \xNN rather than sent to the terminal.
    writeOut(escapeControls(*text, true).toUtf8() + '\n');
    return ExitOk;
}

int links(const CliOptions &options, Store &store)
{
    const QString &id = options.args.first();
    Listing listing(store, options.json);
    // The index gives the rows in a stable order, so the output is comparable.
    store.index().visitLinkedByTitle(id, [&](const SearchRecord &row) { listing.addRow(row); });
    // Links to a record outlive its row, so a missing row alone is no error;
    // with no links either, the id is most likely mistyped.
    if (listing.empty() && !listing.failed() && !store.getIndexRecord(id))
        throw Failure(QCoreApplication::translate("Cli", "No record with the id %1").arg(id));
    return listing.finish();
}

int add(const CliOptions &options, Store &store)
{
    AppState::instance().setRecordSink(std::make_shared<DiscardingSink>());
    const QString &type = options.args.first();
    std::shared_ptr<KSRecord> record = KSRecord::create(type);
    if (!record)
        throw UsageError(QCoreApplication::translate("Cli", "Unknown record type \"%1\"").arg(type));
    if (auto *person = qobject_cast<Person *>(record.get())) {
        person->setFirstName(options.args[1].trimmed());
        person->setLastName(options.args[2].trimmed());
    } else {
        record->setSuppressUpdates(true);
        record->setTitle(options.args[1]);
        record->setSuppressUpdates(false);
    }
    store.storeRecord(*record);
    writeOutLine(record->id());
    return ExitOk;
}

// Changes one record and saves it at once, the way the window saves an edit:
// through the record's own setter, then save() into the store it was read
// from, which also stamps the time of the change.
int editRecord(const CliOptions &options, std::unique_ptr<Store> owned,
               const std::function<void(KSRecord &)> &change)
{
    // A record binds itself to the shared store it was read from and saves
    // only into that one; the store stays in place until the save is done.
    const std::shared_ptr<Store> store(std::move(owned));
    struct StoreInPlace
    {
        explicit StoreInPlace(std::shared_ptr<Store> store)
        {
            AppState::instance().setStore(std::move(store));
        }
        ~StoreInPlace() { AppState::instance().setStore(nullptr); }
    } inPlace(store);
    const QString &id = options.args.first();
    const std::shared_ptr<IndexRecord> row = store->getIndexRecord(id);
    if (!row)
        throw Failure(QCoreApplication::translate("Cli", "No record with the id %1").arg(id));
    // Reading a record whose file is gone would leave an empty file behind.
    const QString path = store->recordFilePath(row->type(), row->id());
    if (!QFileInfo::exists(path))
        throw Failure(
            QCoreApplication::translate("Cli", "The record file %1 of record %2 is missing").arg(path, id));
    const std::shared_ptr<KSRecord> record = store->getRecord(id);
    if (!record)
        throw Failure(QCoreApplication::translate("Cli", "The record file %1 holds no record").arg(path));

    // The save follows at once, so the setter's save timer is not wanted.
    record->setSuppressUpdates(true);
    change(*record);
    record->setSuppressUpdates(false);
    record->save();
    return ExitOk;
}

int retitle(const CliOptions &options, std::unique_ptr<Store> store)
{
    const QString title = options.args[1];
    return editRecord(options, std::move(store), [&title](KSRecord &record) {
        // A person's title is made from the first and last name; a title of
        // its own would be replaced by the next change of either.
        if (qobject_cast<Person *>(&record))
            throw Failure(
                QCoreApplication::translate("Cli", "%1 is a person, whose title is the first and last name")
                    .arg(record.id()));
        record.setTitle(title);
    });
}

int deactivate(const CliOptions &options, std::unique_ptr<Store> store)
{
    return editRecord(options, std::move(store), [](KSRecord &record) { record.setActive(false); });
}

int rebuildIndex(const RecordSet &set)
{
    // Validates the folder and store.json. The index itself is not opened
    // first: a damaged database is exactly what a rebuild is for.
    const QString recordDir = RecordCheck::recordDirOf(set.path);
    ProgressBar bar(stderr);
    const IndexBuildReport report = IndexBuilder::rebuild(
        recordDir, indexDbPathOf(set), [&bar](int done, int total) { bar.update(done, total); });
    bar.finish();

    writeOutLine(QCoreApplication::translate("Cli", "Indexed %n records from %1 files; skipped %2", nullptr,
                                             report.indexed)
                     .arg(report.filesFound)
                     .arg(report.skipped.size()));
    for (const IndexBuildReport::Skipped &skipped : report.skipped)
        writeErrLine(lineField(skipped.path) + u'\t' + lineField(skipped.reason));
    if (!report.replaced) {
        std::fflush(stdout);
        reportError(report.failure);
        return ExitFailure;
    }
    return ExitOk;
}

int check(const RecordSet &set)
{
    RecordCheck check(RecordCheck::recordDirOf(set.path));
    check.run();
    const int files = check.filesChecked();
    if (check.problems().empty()) {
        writeOutLine(
            QCoreApplication::translate("Cli", "No problems found in %n record files", nullptr, files));
        return ExitOk;
    }
    for (const RecordCheck::Problem &problem : check.problems())
        writeOutLine(lineField(problem.path) + u'\t' + lineField(problem.problem));
    std::fflush(stdout);
    const auto problems = static_cast<int>(check.problems().size());
    reportError(
        QCoreApplication::translate("Cli", "%n problems in %1 record files", nullptr, problems).arg(files));
    return ExitFailure;
}

} // namespace

int runCommand(const CliOptions &options)
{
    const QString &command = options.command;
    if (command == QLatin1String("sets"))
        return listSets(options);

    const RecordSet set = chooseRecordSet(options.set);
    if (command == QLatin1String("check"))
        return check(set);
    if (command == QLatin1String("rebuild-index"))
        return rebuildIndex(set);

    std::unique_ptr<Store> store = openStore(set, options);
    if (command == QLatin1String("day"))
        return listDay(options, *store);
    if (command == QLatin1String("type"))
        return listType(options, *store);
    if (command == QLatin1String("search"))
        return search(options, *store);
    if (command == QLatin1String("find"))
        return find(options, *store);
    if (command == QLatin1String("show"))
        return show(options, *store);
    if (command == QLatin1String("links"))
        return links(options, *store);
    if (command == QLatin1String("add"))
        return add(options, *store);
    if (command == QLatin1String("title"))
        return retitle(options, std::move(store));
    if (command == QLatin1String("deactivate"))
        return deactivate(options, std::move(store));
    if (command == QLatin1String("export"))
        return exportRecords(options, *store);
    if (command == QLatin1String("import"))
        return importFile(options, std::move(store));
    throw UsageError(QCoreApplication::translate("Cli", "Unknown command \"%1\"").arg(command));
}

int run(const QStringList &arguments)
{
    const auto usageFailure = [](const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        writeErrLine(QCoreApplication::translate("Cli", "Try 'tessary-cli --help' for more information."));
        return ExitUsage;
    };

    CliOptions options;
    try {
        options = parseArguments(arguments);
        if (options.help) {
            writeOut(usageText().toUtf8());
            return ExitOk;
        }
        if (options.version) {
            writeOut(QByteArrayLiteral("tessary-cli " TESSARY_VERSION "\n"));
            return ExitOk;
        }
        validateCommand(options);
    } catch (const UsageError &e) {
        return usageFailure(e);
    }

    try {
        AppConfig::load(options.profile);
        return runCommand(options);
    } catch (const UsageError &e) {
        return usageFailure(e);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        return ExitFailure;
    }
}

} // namespace cli
