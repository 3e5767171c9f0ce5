#include "store.h"

#include "app/app_logger.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "store/full_text.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/outside_changes.h"
#include "store/record_paths.h"
#include "store/store_file.h"
#include "util/atomic_file.h"
#include "util/errors.h"
#include "util/rethrow.h"
#include "util/uuid.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const Logger &log()
{
    static const Logger logger = getLogger(QStringLiteral("Store"));
    return logger;
}

const QString recordEntry = QStringLiteral("record");
const QString imageEntry = QStringLiteral("image");

// Closes a record file on every path out of a scope, errors included.
struct FileCloser
{
    TextFileSystem &file;
    ~FileCloser() { file.close(); }
};

// Whether any record file lies below recordDir; stops at the first one.
bool holdsRecordFiles(const QString &recordDir)
{
    QDirIterator it(recordDir, {QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    return it.hasNext();
}

} // namespace

Store::Store(const QString &path, const QString &indexDbPath)
    : _path(path), _indexDbPath(indexDbPath), _index(std::make_unique<Index>())
{
}

Store::~Store() = default;

void Store::init()
{
    if (!QDir().mkpath(_path))
        throw IoError(QStringLiteral("Cannot create the record set folder ") + _path);

    const QString configPath = _path + QLatin1Char('/') + configFileName;
    if (QFileInfo::exists(configPath)) {
        QFile file(configPath);
        if (!file.open(QIODevice::ReadOnly))
            throw IoError(QStringLiteral("Cannot read %1: %2").arg(configPath, file.errorString()));
        const QByteArray bytes = file.readAll();
        Json config;
        try {
            config = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        } catch (const Json::exception &e) {
            throw FormatError(
                QStringLiteral("%1 is not valid JSON: %2").arg(configPath, QString::fromUtf8(e.what())));
        }
        if (!config.is_object())
            throw TypeError(configPath + QStringLiteral(" is not a JSON object"));
        const auto recordDirValue = config.find("record_dir");
        if (recordDirValue != config.end() && !recordDirValue->is_string())
            throw TypeError(configPath + QStringLiteral(": \"record_dir\" must be a text"));
        if (recordDirValue != config.end())
            RecordPaths::recordDirectory(_path, toQString(recordDirValue->get<std::string>()));
        _config = std::move(config);

        const auto theme = _config.find("theme");
        if (theme == _config.end()) {
            _config["theme"] = "blue";
            _writeConfig();
        } else if (!theme->is_null() && _themeHandler) {
            if (!theme->is_string())
                throw TypeError(configPath + QStringLiteral(": \"theme\" must be a text"));
            _themeHandler(toQString(theme->get<std::string>()));
        }
    } else {
        _config = _newConfig();
        _writeConfig();
        QDir().mkpath(_path + QStringLiteral("/records"));
    }

    // An index made new for a folder that holds records knows none of them
    // until it is filled.
    const QFileInfo indexFile(_indexDbPath);
    const bool newIndex = !indexFile.exists() || indexFile.size() == 0;
    _indexFill = IndexFill::None;
    _openIndex();
    if (newIndex && holdsRecordFiles(recordDir()))
        _indexFill = IndexFill::New;
}

Json Store::_newConfig()
{
    Json config = Json::object();
    config["id"] = toStd(newUuid());
    config["record_dir"] = "./records";
    config["theme"] = "blue";
    return config;
}

void Store::prepareFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw IoError(QStringLiteral("Cannot create the record set folder ") + path);
    const QString configPath = path + QLatin1Char('/') + configFileName;
    if (QFileInfo::exists(configPath))
        return;
    writeFileAtomically(configPath, _newConfig().dump());
    if (!QDir().mkpath(path + QStringLiteral("/records")))
        throw IoError(QStringLiteral("Cannot create the record folder %1/records").arg(path));
}

void Store::_openIndex()
{
    _index = std::make_unique<Index>();
    _fieldsComplete.clear();
    log().debug(QStringLiteral("DB Path: ") + _indexDbPath);
    _index->init(_indexDbPath, _indexTuning);
}

void Store::replaceDamagedIndex()
{
    _index = std::make_unique<Index>();
    if (!Index::removeDatabaseFiles(_indexDbPath))
        throw IoError(QStringLiteral("Cannot delete the damaged index database ") + _indexDbPath);
    _openIndex();
    _indexFill = IndexFill::Damaged;
}

void Store::setTheme(const QString &theme)
{
    // Every start hands the set's own theme back here; writing it again would
    // only risk the file on a full disk.
    const auto current = _config.find("theme");
    if (current != _config.end() && current->is_string() && toQString(current->get<std::string>()) == theme)
        return;
    _config["theme"] = toStd(theme);
    _writeConfig();
}

void Store::_writeConfig()
{
    writeFileAtomically(_path + QLatin1Char('/') + configFileName, _config.dump());
}

QString Store::_recordDirText() const
{
    const auto it = _config.find("record_dir");
    return it != _config.end() && it->is_string() ? toQString(it->get<std::string>())
                                                  : QStringLiteral("./records");
}

QString Store::recordDir() const
{
    return RecordPaths::recordDirectory(_path, _recordDirText());
}

QString Store::displayFilePath(const QString &type, const QString &id) const
{
    return RecordPaths::displayRecordDir(_recordDirText()) + QLatin1Char('/') + type + QLatin1Char('/') + id +
           QStringLiteral(".dat");
}

void Store::_checkWritable(const QString &type, const QString &id) const
{
    RecordPaths::checkWritable(recordDir(), type, recordFilePath(type, id));
}

QString Store::recordFilePath(const QString &type, const QString &id) const
{
    return recordDir() + QLatin1Char('/') + RecordPaths::relativeFilePath(type, id);
}

std::unique_ptr<TextFileSystem> Store::loadFile(const KSRecord &record)
{
    return loadFile(record.type(), record.id());
}

std::unique_ptr<TextFileSystem> Store::loadFile(const QString &type, const QString &id)
{
    // The record file creates its type folder when the file is new, so reads
    // of existing records cost no extra file-system call.
    return std::make_unique<TextFileSystem>(recordFilePath(type, id));
}

void Store::storeRecord(KSRecord &record)
{
    // The JSON is made before the file is opened, so a record that cannot be
    // written (a person without a first name) leaves no trace on disk.
    const QString json = record.toJson();
    _checkWritable(record.type(), record.id());
    const QString path = recordFilePath(record.type(), record.id());
    // Another program replaced the file since this record was read: its
    // version stays, and this one is kept beside it.
    if (const FileStamp onDisk = FileStamp::of(path);
        record.fileStamp().exists() && onDisk.exists() && !(onDisk == record.fileStamp())) {
        _keepBothVersions(record, json);
        return;
    }
    const QString folder = recordDir() + QLatin1Char('/') + record.type();
    const FileStamp folderBefore = FileStamp::ofFolder(folder);
    {
        // A new record's file appears only with its entry in it, so a failed
        // store leaves no empty file behind.
        TextFileSystem file(path, TextFileSystem::OpenMode::CreateOnStore);
        FileCloser closer{file};
        file.addOrUpdateEntry(recordEntry, json);
    }
    const FileStamp written = FileStamp::of(path);
    record.assignFileStamp(written);
    const std::shared_ptr<IndexRecord> row = IndexRecord::fromRecord(record);
    row->assignFullText(fulltext::withAttachmentNames(fulltext::bodyOfRecordJson(json),
                                                      attachmentsFolder(record.type(), record.id())));
    {
        std::optional<Index::Batch> batch;
        if (!_index->inBatch())
            batch.emplace(*_index);
        _index->insertRecord(*row);
        _noteOwnWrite(record.type(), RecordPaths::relativeFilePath(record.type(), record.id()), record.id(),
                      written, folderBefore);
        if (batch)
            batch->commit();
    }
    if (_rebuilds > 0)
        _storedDuringRebuild[record.id()] = record.type();
    // A new record becomes the live object of its id once it is stored.
    if (std::shared_ptr<KSRecord> shared = record.weak_from_this().lock()) {
        if (!liveRecord(shared->id()))
            _adopt(shared);
    }
}

void Store::_noteOwnWrite(const QString &type, const QString &relativePath, const QString &id,
                          const FileStamp &written, const FileStamp &folderBefore)
{
    _index->setStoredFile(relativePath, id, written);
    // The write renamed a file into the folder. When the index knew the
    // folder as it was just before, nobody else changed it, and it knows it
    // as it is now.
    if (const std::optional<FileStamp> stored = _index->storedFolder(type); stored && *stored == folderBefore)
        _index->setStoredFolder(type, FileStamp::ofFolder(recordDir() + QLatin1Char('/') + type));
}

void Store::_keepBothVersions(KSRecord &record, const QString &json)
{
    // The copy holds this edit under a new id, with links of its own ids (a
    // link's id keys its index row) and a plain link to the original.
    const std::shared_ptr<KSRecord> copy = KSRecord::getRecord(json, record.type());
    if (!copy)
        throw TypeError(QStringLiteral("Unknown record type \"%1\"").arg(record.type()));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    copy->assignId(newUuid());
    copy->assignCreated(now);
    copy->assignLastUpdateDate(now);
    copy->assignFileStamp({});
    copy->assignTitle(conflictCopyTitle(record.title(), QDateTime::fromMSecsSinceEpoch(now)));
    std::vector<KSRecordLinkPtr> links;
    for (const KSRecordLinkPtr &link : record.links()) {
        auto own = std::make_shared<KSRecordLink>(*link);
        own->setId(newUuid());
        links.push_back(std::move(own));
    }
    auto original = std::make_shared<KSRecordLink>();
    original->setRecordId(record.id());
    original->setRecordTitle(record.title());
    original->setRecordType(record.type());
    original->setCreateDate(now);
    original->addTag(LinkTag::Link);
    links.push_back(std::move(original));
    copy->assignLinks(std::move(links));
    storeRecord(*copy);

    // The record itself now holds the other program's version.
    const QString relative = RecordPaths::relativeFilePath(record.type(), record.id());
    OutsideChanges::FileChange onDisk = OutsideChanges::readFile(recordDir(), relative);
    std::vector<OutsideChanges::FileChange> changes;
    changes.push_back(onDisk);
    _applyChanges(changes);
    try {
        const std::optional<QString> text = _readRecordText(record.type(), record.id());
        if (!text)
            throw FormatError("the file holds no record");
        record.reloadFrom(*text, onDisk.stamp);
    } catch (const std::exception &e) {
        // The other version cannot be read; the next save writes this one
        // over it, now that it has been seen.
        record.assignFileStamp(onDisk.stamp);
        log().warning(readErrorText(record.type(), record.id(), QString::fromUtf8(e.what())));
    }
    log().warning(
        QStringLiteral("Another program changed %1 while it was edited; the edit was kept as \"%2\"")
            .arg(displayFilePath(record.type(), record.id()), copy->title()));
    if (_conflictHandler)
        _conflictHandler(record.id(), copy->id());
}

QString Store::conflictCopyTitle(const QString &title, const QDateTime &when)
{
    return QStringLiteral("%1 (conflict %2)").arg(title, when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

std::shared_ptr<KSRecord> Store::liveRecord(const QString &id) const
{
    const auto it = _live.find(id);
    return it != _live.end() ? it->second.lock() : nullptr;
}

void Store::_adopt(const std::shared_ptr<KSRecord> &record)
{
    if (!record->isBoundTo(*this)) {
        // A store not held by a shared pointer (a test's, or the command-line
        // tool's) leaves the record saving to the application's store.
        if (std::weak_ptr<Store> self = weak_from_this(); !self.expired())
            record->bindSink(std::move(self));
    }
    _live[record->id()] = record;
    if (_live.size() >= 2 * _liveSwept + 256) {
        std::erase_if(_live, [](const auto &entry) { return entry.second.expired(); });
        _liveSwept = _live.size();
    }
}

std::shared_ptr<KSRecord> Store::getRecord(const QString &id)
{
    if (std::shared_ptr<KSRecord> live = liveRecord(id))
        return live;
    const std::shared_ptr<IndexRecord> row = _index->getRecord(id);
    if (!row)
        return nullptr;
    return _readRecord(row->id(), row->type());
}

std::shared_ptr<KSRecord> Store::_readRecord(const QString &id, const QString &type)
{
    if (std::shared_ptr<KSRecord> live = liveRecord(id))
        return live;
    try {
        // Taken before the reading: a file replaced meanwhile differs from
        // it, and its version is not written over.
        const FileStamp stamp = FileStamp::of(recordFilePath(type, id));
        const std::optional<QString> text = _readRecordText(type, id);
        if (!text)
            return nullptr;
        std::shared_ptr<KSRecord> record = KSRecord::getRecord(*text, type);
        if (!record)
            throw TypeError(QStringLiteral("Unknown record type \"%1\"").arg(type));
        record->assignFileStamp(stamp);
        _adopt(record);
        return record;
    } catch (const std::exception &e) {
        rethrowWithMessage(readErrorText(type, id, QString::fromUtf8(e.what())));
    }
}

QString Store::readErrorText(const QString &type, const QString &id, const QString &reason) const
{
    // The reason comes from deep in the reader as a sentence of its own;
    // here it follows a colon.
    QString why = reason;
    if (why.size() > 1 && why.at(0).isUpper() && why.at(1).isLower())
        why[0] = why.at(0).toLower();
    QString where;
    try {
        RecordPaths::relativeFilePath(type, id);
        where = QStringLiteral(" (") + displayFilePath(type, id) + QLatin1Char(')');
    } catch (const std::exception &) {
        // An unsafe type or id names no file; the reason says why.
    }
    return QStringLiteral("Cannot read %1 %2%3: %4").arg(type, id, where, why);
}

std::shared_ptr<IndexRecord> Store::getIndexRecord(const QString &id)
{
    return _index->getRecord(id);
}

// The index rows already carry each record's type, so the files are read
// straight away; rows whose file holds no record heal themselves here.
std::vector<std::shared_ptr<KSRecord>> Store::_loadRows(const std::vector<std::pair<QString, QString>> &rows)
{
    std::vector<std::shared_ptr<KSRecord>> records;
    records.reserve(rows.size());
    for (const auto &[id, type] : rows) {
        if (std::shared_ptr<KSRecord> record = readIndexedRecord(id, type))
            records.push_back(std::move(record));
    }
    return records;
}

std::shared_ptr<KSRecord> Store::readIndexedRecord(const QString &id, const QString &type)
{
    std::shared_ptr<KSRecord> record = _readRecord(id, type);
    if (!record) {
        log().info(QStringLiteral("File does not exist for record: ") + id);
        _index->deleteRecord(id);
    }
    return record;
}

std::vector<std::shared_ptr<IndexRecord>> Store::getIndexRecordsByDate(int year, int month, int day)
{
    return _index->getRecordsByDate(year, month, day);
}

std::vector<SearchRecord> Store::getJournalRows(int year, int month, int day)
{
    return _index->getDayRows(year, month, day, RecordType::Task,
                              {LinkTag::ProjectTask, LinkTag::MeetingTask});
}

std::vector<std::shared_ptr<KSRecord>> Store::getRecordsByDate(int year, int month, int day)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const auto &row : _index->getRecordsByDate(year, month, day))
        rows.emplace_back(row->id(), row->type());
    return _loadRows(rows);
}

std::vector<std::shared_ptr<KSRecord>> Store::getRecordsByType(const QString &type)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const SearchRecord &row : _index->getRecordsByType(type))
        rows.emplace_back(row.id, row.type);
    return _loadRows(rows);
}

std::vector<SearchRecord> Store::searchRecordsByTitle(const QString &text, int active)
{
    return _index->searchRecordsByTitle(active, text);
}

std::vector<SearchRecord> Store::getRecordsByTypeAndCompleted(const QString &type, bool completed,
                                                              const QStringList &excludeTargetsOfTags)
{
    return getRecordsByTypeAndCompletedPage(type, completed, excludeTargetsOfTags, std::nullopt, 0).rows;
}

ListPage Store::getRecordsByTypeAndCompletedPage(const QString &type, bool completed,
                                                 const QStringList &excludeTargetsOfTags,
                                                 const std::optional<ListCursor> &after, int limit)
{
    // Rows indexed before the index kept per-type fields get them now, from
    // their files, once; afterwards the answer needs no file at all. Every
    // row written since has its fields, so one look per type and opening is
    // enough.
    if (!after && !_fieldsComplete.contains(type)) {
        const std::vector<SearchRecord> missing = _index->getRecordsWithoutFields(type);
        if (!missing.empty()) {
            log().info(
                QStringLiteral("Indexing fields of %1 records of type %2").arg(missing.size()).arg(type));
            Index::Batch batch(*_index);
            for (const SearchRecord &row : missing) {
                std::shared_ptr<KSRecord> record;
                try {
                    record = readIndexedRecord(row.id, row.type);
                } catch (const std::exception &e) {
                    // An unreadable file costs its own row only; it stays unlisted.
                    log().warning(QStringLiteral("Could not read record %1: %2")
                                      .arg(row.id, QString::fromUtf8(e.what())));
                }
                if (!record)
                    continue;
                std::shared_ptr<IndexRecord> indexRow = IndexRecord::fromRecord(*record);
                // The row keeps the path the index had for it.
                if (const std::shared_ptr<IndexRecord> old = _index->getRecord(row.id))
                    indexRow->assignPath(old->path());
                if (!indexRow->completed())
                    indexRow->assignCompleted(false);
                _index->insertRecord(*indexRow);
            }
            batch.commit();
        } else {
            _fieldsComplete.append(type);
        }
    }
    return _index->getRecordsByTypeAndCompletedPage(type, completed, excludeTargetsOfTags, after, limit);
}

std::vector<SearchRecord> Store::getRecordsByTypeAndTitle(const QString &pattern, const QString &type)
{
    return _index->getRecordsByTypeAndTitle(pattern, type);
}

std::vector<std::shared_ptr<IndexRecord>> Store::getLinksBySourceAndTargetId(const QString &id,
                                                                             std::optional<QString> tag)
{
    return _index->getLinksBySourceAndTargetId(id, std::move(tag));
}

QHash<QString, QStringList> Store::incomingLinkTags(const QString &targetId)
{
    return _index->incomingLinkTags(targetId);
}

std::vector<std::shared_ptr<IndexRecord>> Store::getLinksByTargetIdAndTags(const QString &targetId,
                                                                           const QStringList &tags)
{
    return _index->getLinksByTargetIdAndTags(targetId, tags);
}

std::vector<std::shared_ptr<IndexRecord>> Store::getLinksByTargetId(const QString &targetId)
{
    return _index->getLinksByTargetId(targetId);
}

void Store::storeAttachment(const QString &recordId, const QString &text)
{
    const std::shared_ptr<IndexRecord> row = _index->getRecord(recordId);
    if (!row)
        return;
    _checkWritable(row->type(), row->id());
    const QString path = recordFilePath(row->type(), row->id());
    const FileStamp before = FileStamp::of(path);
    const FileStamp folderBefore = FileStamp::ofFolder(recordDir() + QLatin1Char('/') + row->type());
    {
        TextFileSystem file(path, TextFileSystem::OpenMode::CreateOnStore);
        FileCloser closer{file};
        file.addOrUpdateEntry(imageEntry, text);
    }
    // The picture went into the file the record was read from: the record
    // entry in it is the same, so the live record holds the new version.
    // Written into a file another program had replaced, it leaves the live
    // record's older version to be kept apart at its next save.
    const FileStamp written = FileStamp::of(path);
    const std::shared_ptr<KSRecord> live = liveRecord(recordId);
    if (live && live->fileStamp() == before)
        live->assignFileStamp(written);
    if (const std::optional<Index::StoredFile> stored =
            _index->storedFile(RecordPaths::relativeFilePath(row->type(), row->id()));
        stored && stored->stamp == before)
        _noteOwnWrite(row->type(), RecordPaths::relativeFilePath(row->type(), row->id()), row->id(), written,
                      folderBefore);
    // Every card that shows the record shows the new picture.
    if (live)
        live->notifyPictureChanged();
}

std::optional<QString> Store::getAttachment(const QString &recordId)
{
    const std::shared_ptr<IndexRecord> row = _index->getRecord(recordId);
    if (!row)
        return std::nullopt;
    std::unique_ptr<TextFileSystem> file = loadFile(*row);
    FileCloser closer{*file};
    return file->readEntry(imageEntry);
}

std::optional<QString> Store::attachmentFilePath(const QString &recordId)
{
    const std::shared_ptr<IndexRecord> row = _index->getRecord(recordId);
    if (!row)
        return std::nullopt;
    return recordFilePath(row->type(), row->id());
}

std::optional<QByteArray> Store::readAttachment(const QString &filePath)
{
    TextFileSystem file(filePath, TextFileSystem::OpenMode::ReadOnly);
    FileCloser closer{file};
    return file.readEntryBytes(imageEntry);
}

IndexBuildJob *Store::buildIndex()
{
    // The store goes on with its own connection: the old index answers until
    // the new one takes its place, in one transaction.
    auto *job = new IndexBuildJob(recordDir(), _indexDbPath);
    if (std::weak_ptr<Store> self = weak_from_this(); !self.expired()) {
        ++_rebuilds;
        // Runs before any handler the caller connects afterwards, so screens
        // told of the new index find these rows already mended.
        QObject::connect(job, &IndexBuildJob::finished, job, [self](const IndexBuildReport &report) {
            if (std::shared_ptr<Store> store = self.lock())
                store->_rebuildEnded(report.replaced);
        });
    }
    job->start();
    return job;
}

void Store::_rebuildEnded(bool replaced)
{
    --_rebuilds;
    if (replaced) {
        _indexFill = IndexFill::None;
        for (const auto &[id, type] : _storedDuringRebuild) {
            try {
                _reindexFromFile(id, type);
            } catch (const std::exception &e) {
                log().warning(QStringLiteral("Could not index record %1 again after the rebuild: %2")
                                  .arg(id, QString::fromUtf8(e.what())));
            }
        }
    }
    if (_rebuilds == 0)
        _storedDuringRebuild.clear();
}

void Store::_reindexFromFile(const QString &id, const QString &type)
{
    const QString relative = RecordPaths::relativeFilePath(type, id);
    const QString path = recordFilePath(type, id);
    const FileStamp stamp = FileStamp::of(path);
    if (!stamp.exists()) {
        _index->deleteRecord(id);
        _index->removeStoredFile(relative);
        return;
    }
    const std::shared_ptr<IndexRecord> row = IndexBuilder::readIndexRow({path, relative});
    if (row->fullText())
        row->assignFullText(fulltext::withAttachmentNames(*row->fullText(), attachmentsFolder(type, id)));
    _index->insertRecord(*row);
    _index->setStoredFile(relative, row->id(), stamp);
}

Store::TakenIn Store::catchUp()
{
    TakenIn taken;
    if (_indexFill != IndexFill::None || _rebuilds > 0)
        return taken;
    const QString dir = recordDir();
    for (const QString &type : RecordType::all()) {
        const OutsideChanges::FolderLook look = OutsideChanges::lookAtFolder(*_index, dir, type);
        if (look == OutsideChanges::FolderLook::Unchanged)
            continue;
        OutsideChanges::FolderScan scan = OutsideChanges::scanFolder(dir, type, _index->storedFilesIn(type));
        // An index made before it kept the versions of the files is taken
        // to hold the files as they are, as it did before; only later
        // changes are taken in.
        if (look == OutsideChanges::FolderLook::NeverSeen)
            OutsideChanges::adopt(*_index, scan);
        else
            taken.add(takeInFiles(dir, scan));
    }
    return taken;
}

Store::TakenIn Store::takeInFiles(const QString &dir, const OutsideChanges::FolderScan &scan)
{
    std::vector<OutsideChanges::FileChange> changes;
    changes.reserve(scan.changed.size() + scan.removed.size());
    for (const auto &[relative, stamp] : scan.changed)
        changes.push_back(OutsideChanges::readFile(dir, relative));
    for (const QString &relative : scan.removed)
        changes.push_back(OutsideChanges::FileChange{relative, {}, nullptr, QString()});
    TakenIn taken = takeIn(changes);
    noteFolderScanned(scan);
    return taken;
}

Store::TakenIn Store::takeIn(const std::vector<OutsideChanges::FileChange> &changes)
{
    TakenIn taken = _applyChanges(changes);
    _reloadLive(taken);
    return taken;
}

Store::TakenIn Store::takenInElsewhere(TakenIn taken)
{
    for (const QString &id : std::as_const(taken.indexedIds)) {
        const std::shared_ptr<KSRecord> live = liveRecord(id);
        if (live && live->fileStamp() == FileStamp::of(recordFilePath(live->type(), live->id())))
            continue;
        taken.changedIds.append(id);
    }
    taken.indexedIds.clear();
    _noteTakenDuringRebuild(taken);
    _reloadLive(taken);
    return taken;
}

void Store::_reloadLive(const TakenIn &taken)
{
    // The records that are open somewhere show the new version, unless an
    // edit of theirs waits to be saved: that save keeps both.
    for (const QString &id : taken.changedIds) {
        const std::shared_ptr<KSRecord> live = liveRecord(id);
        if (!live || live->hasPendingSave())
            continue;
        const QString path = recordFilePath(live->type(), live->id());
        const FileStamp stamp = FileStamp::of(path);
        if (stamp == live->fileStamp())
            continue;
        try {
            if (const std::optional<QString> text = _readRecordText(live->type(), live->id()))
                live->reloadFrom(*text, stamp);
        } catch (const std::exception &e) {
            log().warning(readErrorText(live->type(), live->id(), QString::fromUtf8(e.what())));
        }
    }
}

Store::TakenIn Store::_applyChanges(const std::vector<OutsideChanges::FileChange> &changes)
{
    TakenIn taken = OutsideChanges::apply(*_index, recordDir(), _path, changes, false);
    _noteTakenDuringRebuild(taken);
    return taken;
}

void Store::_noteTakenDuringRebuild(const TakenIn &taken)
{
    if (_rebuilds == 0)
        return;
    for (const QString &id : taken.changedIds + taken.removedIds) {
        if (const std::shared_ptr<IndexRecord> row = _index->getRecord(id))
            _storedDuringRebuild[id] = row->type();
    }
}

QString Store::attachmentsFolderOf(const QString &setPath, const QString &type, const QString &id)
{
    return setPath + QStringLiteral("/attachments/") + type + QLatin1Char('/') + id;
}

std::optional<QString> Store::_readRecordText(const QString &type, const QString &id)
{
    std::unique_ptr<TextFileSystem> file = loadFile(type, id);
    FileCloser closer{*file};
    return file->readEntry(recordEntry, TextFileSystem::maxRecordBytes);
}

void Store::indexAttachmentNames(const QString &type, const QString &id)
{
    const std::shared_ptr<IndexRecord> held = _index->getRecord(id);
    if (!held || held->type() != type)
        return;
    _reindexFromFile(id, type);
}
