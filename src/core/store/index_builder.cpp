#include "index_builder.h"
#include "records/ks_record.h"
#include "store/outside_changes.h"

#include "app/app_logger.h"
#include "records/index_record.h"
#include "store/full_text.h"
#include "store/index.h"
#include "store/record_paths.h"
#include "store/store_file.h"
#include "util/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace {

const Logger &log()
{
    static const Logger logger = getLogger(QStringLiteral("Store"));
    return logger;
}

// Progress is reported this often, and at the end.
constexpr int progressEvery = 250;

} // namespace

namespace {

// The *.dat files below a record directory (links followed), one at a time
// and in the order of their full paths, holding only the names of the
// folders on the way down. Sorting each folder's entries with a "/" after
// every folder's name gives exactly the order of the full paths: all paths
// below a folder begin with its name and "/".
class RecordFileWalk
{
public:
    RecordFileWalk(const QString &recordDir, QStringList *unreadable, QStringList *conflicts = nullptr)
        : _root(QDir::cleanPath(recordDir)), _unreadable(unreadable), _conflicts(conflicts)
    {
        const QFileInfo root(recordDir);
        _check(root);
        _base = _root.endsWith(QLatin1Char('/')) ? _root : _root + QLatin1Char('/');
        _enter(QString());
    }

    std::optional<IndexBuilder::RecordFile> next()
    {
        while (!_folders.empty()) {
            Folder &folder = _folders.back();
            if (folder.at == folder.entries.size()) {
                _folders.pop_back();
                continue;
            }
            const QString key = folder.entries[folder.at++];
            if (!key.endsWith(QLatin1Char('/')))
                return IndexBuilder::RecordFile{_base + folder.relative + key, folder.relative + key};
            const QString relative = folder.relative + key;
            // A folder reached through a link is walked once, so that a link
            // to a folder above it does not loop.
            const QFileInfo entry(_base + relative.chopped(1));
            if (entry.isSymLink()) {
                const QString target = entry.canonicalFilePath();
                if (_visitedLinks.contains(target))
                    continue;
                _visitedLinks.insert(target);
            }
            _check(entry);
            _enter(relative);
        }
        return std::nullopt;
    }

private:
    struct Folder
    {
        QString relative; // "" or ending in "/"
        QStringList entries;
        qsizetype at = 0;
    };

    void _check(const QFileInfo &folder)
    {
        if (_unreadable && (!folder.isDir() || !folder.isReadable() || !folder.isExecutable()))
            _unreadable->append(folder.filePath());
    }

    // Only folders are kept besides the files: a dangling link or a named
    // pipe among the files is a file that cannot be read, not a folder that
    // hides files. The name test is the one of the "*.dat" filter: any name
    // that ends so, in any case.
    void _enter(const QString &relative)
    {
        Folder folder{relative, {}, 0};
        QDirIterator it(_base + relative,
                        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QFileInfo entry = it.nextFileInfo();
            if (entry.isDir())
                folder.entries.append(entry.fileName() + QLatin1Char('/'));
            else if (OutsideChanges::isConflictFileName(entry.fileName())) {
                // Another computer's version of a record, which a sync tool
                // put beside the record's own file: never the record itself.
                if (_conflicts)
                    _conflicts->append(relative + entry.fileName());
            } else if (entry.fileName().endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
                folder.entries.append(entry.fileName());
        }
        std::sort(folder.entries.begin(), folder.entries.end());
        _folders.push_back(std::move(folder));
    }

    QString _root;
    QString _base;
    QStringList *_unreadable;
    QStringList *_conflicts;
    std::vector<Folder> _folders;
    QSet<QString> _visitedLinks;
};

} // namespace

std::vector<IndexBuilder::RecordFile>
IndexBuilder::listRecordFiles(const QString &recordDir, QStringList *unreadable, QStringList *conflicts)
{
    std::vector<RecordFile> files;
    RecordFileWalk walk(recordDir, unreadable, conflicts);
    while (std::optional<RecordFile> file = walk.next())
        files.push_back(std::move(*file));
    return files;
}

namespace {

// One record file as the reader leaves it for the writer: its index row, or
// why it was skipped.
struct ParsedFile
{
    QString relative;
    std::shared_ptr<IndexRecord> row;
    QString reason;
    // The file's version, taken before it was read.
    FileStamp stamp;
};

// Reading and parsing the files runs on threads of their own, ahead of the
// database writes, so the two halves of the work overlap. The readers take
// files in turn, and the writer takes their results in the order of the
// files, so a rebuild is repeatable however the threads run. At most
// `capacity` results wait for the writer, which keeps the memory flat. The
// files come by type, and the types differ in what costs most, reading or
// writing: room for a few thousand results lets either side run ahead
// through a stretch that is slow for the other (at 100,000 records, 512
// left the writer and the readers each waiting for the other about a
// second; 4096 costs some 20 MB).
class ParsedQueue
{
public:
    static constexpr size_t capacity = 4096;
    // Files a reader takes at once; the hand-over of each chunk costs one
    // lock on either side instead of one a file.
    static constexpr size_t chunk = 16;

    ParsedQueue(RecordFileWalk &walk, int readers) : _walk(walk), _readersLeft(readers), _slots(capacity) {}

    // The position of the first of the next files for a reader to parse, and
    // the files; none when every file was taken or the writer has stopped.
    size_t claim(std::vector<IndexBuilder::RecordFile> &files)
    {
        files.clear();
        std::unique_lock lock(_mutex);
        const auto roomFor = [this] { return _next + chunk <= _taken + capacity || _stopped; };
        if (!roomFor()) {
            ++_readersWaiting;
            _spaceFree.wait(lock, roomFor);
            --_readersWaiting;
        }
        const size_t first = _next;
        if (_stopped)
            return first;
        while (files.size() < chunk) {
            std::optional<IndexBuilder::RecordFile> file = _walk.next();
            if (!file)
                break;
            files.push_back(std::move(*file));
        }
        _next += files.size();
        return first;
    }
    // How many files the walk gave.
    size_t claimed()
    {
        std::lock_guard lock(_mutex);
        return _next;
    }
    void put(size_t first, std::vector<ParsedFile> &items)
    {
        std::lock_guard lock(_mutex);
        for (size_t i = 0; i < items.size(); ++i)
            _slots[(first + i) % capacity] = std::move(items[i]);
        // The writer is woken only when it waits, for the file it waits for.
        if (first == _taken && _writerWaiting)
            _itemReady.notify_one();
    }
    // A reader is done, after its last put.
    void readerFinished()
    {
        std::lock_guard lock(_mutex);
        --_readersLeft;
        if (_writerWaiting)
            _itemReady.notify_one();
    }
    // The results that are ready, in file order, from the next file on; empty
    // when the readers have finished without it.
    void take(std::vector<ParsedFile> &out)
    {
        out.clear();
        std::unique_lock lock(_mutex);
        if (!_slots[_taken % capacity] && _readersLeft > 0) {
            _writerWaiting = true;
            _itemReady.wait(lock, [&] { return _slots[_taken % capacity].has_value() || _readersLeft == 0; });
            _writerWaiting = false;
        }
        while (auto &slot = _slots[_taken % capacity]) {
            out.push_back(std::move(*slot));
            slot.reset();
            ++_taken;
        }
        if (_readersWaiting > 0 && !out.empty())
            _spaceFree.notify_all();
    }
    void stop()
    {
        std::lock_guard lock(_mutex);
        _stopped = true;
        _spaceFree.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _itemReady;
    std::condition_variable _spaceFree;
    RecordFileWalk &_walk;
    int _readersLeft;
    size_t _next = 0;
    size_t _taken = 0;
    int _readersWaiting = 0;
    bool _writerWaiting = false;
    std::vector<std::optional<ParsedFile>> _slots;
    bool _stopped = false;
};

// Readers beside the writer: one a spare core, and at least four. Files
// that are not in memory yet (the first rebuild after a restart) keep a
// reader waiting on the disk, and four reads in flight instead of one took
// a third off such a rebuild at 100,000 records on two cores; with the files
// in memory, the extra readers cost nothing measurable.
int readerCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 4u, 8u));
}

} // namespace

std::shared_ptr<IndexRecord> IndexBuilder::readIndexRow(const RecordFile &file)
{
    std::shared_ptr<IndexRecord> row;
    {
        // Read-only, so that a record set on a read-only medium or with
        // read-only files is indexed like any other.
        TextFileSystem container(file.fullPath, TextFileSystem::OpenMode::ReadOnly);
        const std::optional<QByteArray> bytes =
            container.readEntryBytes(QStringLiteral("record"), TextFileSystem::maxRecordBytes);
        if (!bytes)
            throw FormatError("the file holds no record");
        row = IndexRecord::fromPlainJson(bytes->constData(), bytes->size());
        if (!row) {
            // Not plainly readable: the full way decides, with its own
            // errors, as it does for a record opened in the program.
            const std::optional<QString> text =
                container.readEntry(QStringLiteral("record"), TextFileSystem::maxRecordBytes);
            if (!text)
                throw FormatError("the file holds no record");
            row = std::make_shared<IndexRecord>();
            row->fromJson(*text);
        }
        row->assignFullText(fulltext::bodyOfRecordJson(*bytes));
        container.close();
    }
    RecordPaths::checkType(row->type());
    RecordPaths::checkId(row->id());
    row->assignPath(file.relativePath);
    return row;
}

namespace {

// The records of a set that have a folder of attached files, found by one
// listing of the set's "attachments" folder, so that the walk looks for the
// names of attached files only where there are some.
class AttachmentFolders
{
public:
    // The set's folder is the nearest folder holding store.json, from the
    // record directory (which may be the set's folder itself) upwards.
    explicit AttachmentFolders(const QString &recordDir)
    {
        QDir dir(QDir::cleanPath(recordDir));
        for (int up = 0; up < 8; ++up) {
            if (QFileInfo::exists(dir.filePath(QStringLiteral("store.json")))) {
                _root = dir.filePath(QStringLiteral("attachments"));
                break;
            }
            if (!dir.cdUp())
                break;
        }
        if (_root.isEmpty())
            return;
        const QDir root(_root);
        for (const QString &type : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString &id : QDir(root.filePath(type)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                _folders.insert(type + QLatin1Char('/') + id);
        }
    }

    void addNames(IndexRecord &row) const
    {
        if (_folders.empty() || !row.fullText())
            return;
        const QString key = row.type() + QLatin1Char('/') + row.id();
        if (_folders.count(key))
            row.assignFullText(
                fulltext::withAttachmentNames(*row.fullText(), _root + QLatin1Char('/') + key));
    }

private:
    QString _root;
    std::unordered_set<QString> _folders;
};

ParsedFile parseRecordFile(const IndexBuilder::RecordFile &file, const AttachmentFolders &attachments)
{
    log().info(QStringLiteral("Processing file: ") + file.relativePath);
    ParsedFile parsed{file.relativePath, nullptr, QString(), FileStamp::of(file.fullPath)};
    try {
        std::shared_ptr<IndexRecord> row = IndexBuilder::readIndexRow(file);
        attachments.addNames(*row);
        log().info(QStringLiteral("Title: ") + row->title());
        log().info(QStringLiteral("Type: ") + row->type());
        parsed.row = std::move(row);
    } catch (const std::exception &e) {
        parsed.reason = QString::fromUtf8(e.what());
        log().warning(QStringLiteral("Skipped file: ") + file.relativePath + QStringLiteral(": ") +
                      parsed.reason);
    }
    return parsed;
}

} // namespace

IndexBuildReport IndexBuilder::buildIndex(const QString &recordDir, Index &index, const Progress &progress,
                                          const std::atomic<bool> *cancel, int readers)
{
    IndexBuildReport report;
    // A first walk counts the files for the progress and finds the folders
    // that cannot be listed: files in them are missing from the walk, and a
    // rebuild without them would drop their records from the index. The
    // second walk hands the files to the readers as they go, so that no list
    // of every file is ever held.
    QStringList unreadable;
    int total = 0;
    {
        RecordFileWalk count(recordDir, &unreadable);
        while (count.next())
            ++total;
    }
    if (!unreadable.isEmpty())
        throw IoError(QStringLiteral("Cannot read the record folder ") +
                      unreadable.join(QStringLiteral(", ")));

    if (progress)
        progress(0, total);

    if (readers <= 0)
        readers = readerCount();
    const AttachmentFolders attachments(recordDir);
    // The folders as they are before the walk: a file that comes, goes or
    // is replaced from now on makes its folder differ from this, and the
    // next catch-up looks at it.
    for (const QString &type : RecordType::all())
        index.setStoredFolder(type, FileStamp::ofFolder(recordDir + QLatin1Char('/') + type));
    QStringList conflicts;
    // Folders that became unreadable since the count are found again here.
    RecordFileWalk walk(recordDir, &unreadable, &conflicts);
    ParsedQueue queue(walk, readers);
    std::vector<std::thread> threads;
    // The readers are stopped and joined on every way out of here.
    struct Joiner
    {
        ParsedQueue &queue;
        std::vector<std::thread> &threads;
        ~Joiner()
        {
            queue.stop();
            for (std::thread &thread : threads)
                thread.join();
        }
    } joiner{queue, threads};
    for (int i = 0; i < readers; ++i) {
        threads.emplace_back([&queue, &attachments, cancel] {
            std::vector<RecordFile> files;
            std::vector<ParsedFile> parsed;
            while (true) {
                const size_t first = queue.claim(files);
                if (files.empty() || (cancel && cancel->load()))
                    break;
                parsed.clear();
                {
                    const LogBatch batch;
                    for (const RecordFile &file : files)
                        parsed.push_back(parseRecordFile(file, attachments));
                }
                queue.put(first, parsed);
            }
            queue.readerFinished();
        });
    }

    int done = 0;
    int inBatch = 0;
    bool stopped = false;
    index.beginBatch(Index::BatchUndo::Whole);
    try {
        std::vector<ParsedFile> ready;
        while (!stopped) {
            queue.take(ready);
            if (ready.empty())
                break;
            for (ParsedFile &parsed : ready) {
                if (cancel && cancel->load()) {
                    stopped = true;
                    break;
                }
                if (parsed.row) {
                    index.insertRecord(*parsed.row);
                    index.setStoredFile(parsed.relative, parsed.row->id(), parsed.stamp);
                    ++report.indexed;
                    if (++inBatch >= batchSize) {
                        index.commitBatch();
                        index.beginBatch(Index::BatchUndo::Whole);
                        inBatch = 0;
                    }
                } else {
                    report.skipped.push_back({parsed.relative, parsed.reason});
                }
                ++done;
                // Files added since the count make the total grow.
                if (progress && (done % progressEvery == 0))
                    progress(done, std::max(done, total));
            }
        }
        for (const QString &type : RecordType::all()) {
            const QString prefix = type + QLatin1Char('/');
            QStringList inFolder;
            for (const QString &path : conflicts) {
                if (path.startsWith(prefix) && path.indexOf(QLatin1Char('/'), prefix.size()) < 0)
                    inFolder.append(path);
            }
            index.setConflictFiles(type, inFolder);
        }
        index.commitBatch();
        if (!stopped)
            index.finishBulkLoad();
    } catch (...) {
        if (index.inBatch())
            index.rollbackBatch();
        throw;
    }
    // A stopped walk found what the count found; a finished one what it
    // handed out, which may differ when files came or went meanwhile.
    report.filesFound = stopped ? total : static_cast<int>(queue.claimed());
    if (!unreadable.isEmpty())
        throw IoError(QStringLiteral("Cannot read the record folder ") +
                      unreadable.join(QStringLiteral(", ")));
    if (progress)
        progress(done, report.filesFound);
    return report;
}

IndexTuning IndexBuilder::newIndexTuning()
{
    IndexTuning tuning = IndexTuning::forBulkLoad();
    // Written once and never read back through a map: a memory map would only
    // add to the peak memory.
    tuning.mmapBytes = 0;
    // Links arrive in random order of their ids, so the trees of their keys
    // are written all over; a cache that holds them saves re-reading and
    // re-writing their pages. The other trees grow at their ends or are made
    // at the end, so 32 MiB holds what is written at random at 100,000
    // records.
    tuning.cacheSizeKiB = 32768;
    return tuning;
}

QString IndexBuilder::rebuildPath(const QString &dbPath)
{
    return dbPath + QStringLiteral(".rebuild");
}

IndexBuildReport IndexBuilder::rebuild(const QString &recordDir, const QString &dbPath,
                                       const Progress &progress, const std::atomic<bool> *cancel)
{
    const QString newPath = rebuildPath(dbPath);
    IndexBuildReport report;
    // One rebuild of an index at a time, whether the window or the
    // command-line tool started it: both build in the same place. A lock left
    // by a rebuild that was killed is taken over.
    QLockFile lock(newPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        report.failure =
            QStringLiteral("Another rebuild of this index is running; the old index stays in force");
        log().error(QStringLiteral("Index rebuild failed: ") + report.failure);
        return report;
    }
    const auto dropNewIndex = [&] { Index::removeDatabaseFiles(newPath); };
    try {
        // A rebuild that was killed may have left its database behind.
        if (!Index::removeDatabaseFiles(newPath))
            throw IoError(QStringLiteral("Cannot delete the unfinished index ") + newPath);
        {
            Index fresh;
            fresh.init(newPath, newIndexTuning());
            report = buildIndex(recordDir, fresh, progress, cancel);
            fresh.close();
        }
        const int failed = static_cast<int>(report.skipped.size());
        if (cancel && cancel->load()) {
            report.failure = QStringLiteral("The rebuild was stopped; the old index stays in force");
        } else if (failed > 0 && failed * 2 >= report.filesFound) {
            report.failure =
                QStringLiteral("%1 of %2 record files could not be read; the old index stays in force")
                    .arg(failed)
                    .arg(report.filesFound);
        } else {
            _putInForce(newPath, dbPath);
            report.replaced = true;
        }
    } catch (const std::exception &e) {
        report.failure = QString::fromUtf8(e.what());
    }
    if (!report.finished())
        log().error(QStringLiteral("Index rebuild of %1 failed: %2").arg(dbPath, report.failure));
    dropNewIndex();
    return report;
}

namespace {

// Whether the file at path could be an SQLite database: missing, empty or
// starting with SQLite's header.
bool mayBeDatabase(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return true; // opening it as a database reports why
    const QByteArray start = file.read(16);
    return start.isEmpty() || start == QByteArray("SQLite format 3", 16);
}

} // namespace

void IndexBuilder::_putInForce(const QString &newPath, const QString &dbPath)
{
    if (mayBeDatabase(dbPath)) {
        // Taking the old file's place is quickest; while the window has the
        // index open, its connection is given the new contents instead.
        if (Index::replaceFileIfUnused(dbPath, newPath))
            return;
        Index live;
        IndexTuning tuning;
        tuning.mmapBytes = 0;
        tuning.cacheSizeKiB = 16384;
        live.init(dbPath, tuning);
        live.replaceContentsWith(newPath);
        live.close();
        return;
    }
    // A file that is no database at all cannot be opened by anyone; the new
    // index takes its place as a file.
    log().warning(QStringLiteral("Replacing the index file that is no database: ") + dbPath);
    if (!Index::removeDatabaseFiles(dbPath))
        throw IoError(QStringLiteral("Cannot delete the damaged index database ") + dbPath);
    if (!QFile::rename(newPath, dbPath))
        throw IoError(QStringLiteral("Cannot put the new index database in place of ") + dbPath);
}

struct IndexBuildJob::Worker
{
    QThread *thread = nullptr;
};

IndexBuildJob::IndexBuildJob(const QString &recordDir, const QString &indexDbPath, QObject *parent)
    : QObject(parent), _recordDir(recordDir), _indexDbPath(indexDbPath), _worker(std::make_unique<Worker>())
{
}

IndexBuildJob::~IndexBuildJob()
{
    _cancel = true;
    wait();
    delete _worker->thread;
}

void IndexBuildJob::start()
{
    if (_worker->thread)
        return;
    const QString recordDir = _recordDir;
    const QString dbPath = _indexDbPath;
    const std::atomic<bool> *cancel = &_cancel;
    _worker->thread = QThread::create([recordDir, dbPath, cancel, this]() {
        // The rebuild has connections of its own, so the store keeps
        // answering on the UI thread from the old index while the worker
        // builds the new one.
        const IndexBuildReport report = IndexBuilder::rebuild(
            recordDir, dbPath,
            [this](int done, int total) {
                QMetaObject::invokeMethod(
                    this, [this, done, total]() { Q_EMIT progress(done, total); }, Qt::QueuedConnection);
            },
            cancel);
        QMetaObject::invokeMethod(
            this,
            [this, report]() {
                _report = report;
                Q_EMIT finished(_report);
            },
            Qt::QueuedConnection);
    });
    _worker->thread->start();
}

void IndexBuildJob::wait()
{
    if (_worker && _worker->thread)
        _worker->thread->wait();
}

bool IndexBuildJob::isRunning() const
{
    return _worker->thread && _worker->thread->isRunning();
}
