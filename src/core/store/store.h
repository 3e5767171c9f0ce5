#pragma once

#include "records/ks_record.h"
#include "records/record_sink.h"
#include "records/search_record.h"
#include "store/index.h"
#include "store/outside_changes.h"
#include "util/json.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Index;
class IndexRecord;
class TextFileSystem;
class IndexBuildJob;
class QDateTime;

// The one entry point through which the rest of the program reads and writes
// the records of a record set: store.json, the record files and the index.
//
// Everything is synchronous on the calling thread; the index answers in
// microseconds. Only the index rebuild runs on a worker thread, with its own
// database connection. No operation catches errors.
//
// While anything holds a record read from this store, every read of its id
// returns that same object (a weak map from id to record), so that every
// card, tab, dialog and frame edits one copy; the records it hands out save
// back into this store.
class Store : public RecordSink, public std::enable_shared_from_this<Store>
{
public:
    static inline const QString configFileName = QStringLiteral("store.json");

    // path: the record set directory; indexDbPath: its index database file.
    Store(const QString &path, const QString &indexDbPath);
    ~Store() override;

    // How init() and later openings connect to the index; the defaults suit
    // the window, which reads the index for as long as it runs.
    void setIndexTuning(const IndexTuning &tuning) { _indexTuning = tuning; }

    // Called by init() with the theme a record set's store.json names.
    void setThemeHandler(std::function<void(const QString &)> handler) { _themeHandler = std::move(handler); }

    // Why the open index must be filled from the record files before it
    // answers for them.
    enum class IndexFill {
        None,
        // There was no index file, or an empty one, and the record folder
        // holds record files.
        New,
        // The index file was damaged and replaced by an empty one.
        Damaged,
    };

    // Prepares the directory and store.json and opens the index. A damaged
    // index file throws DamagedIndexError, with the store otherwise ready:
    // replaceDamagedIndex() then opens a new, empty index in its place.
    void init();
    // Deletes the index database files and opens a new, empty index.
    void replaceDamagedIndex();
    // What opening found; None again once a rebuild has put a new index in
    // force.
    IndexFill indexFill() const { return _indexFill; }
    // Makes a folder ready to hold a record set, as init() does for a new
    // one: the folder with its missing parents, a new store.json and the
    // "records" folder. A folder that already has a store.json keeps it.
    static void prepareFolder(const QString &path);
    // Records the theme name in store.json.
    void setTheme(const QString &theme);

    const QString &path() const { return _path; }
    const QString &indexDbPath() const { return _indexDbPath; }
    const Json &config() const { return _config; }
    // The record directory: the set's directory, "/" and "record_dir".
    QString recordDir() const;
    // Where the record of that type and id lives. Throws PathError for a type
    // that is not one of the six names or an id that is not a safe file name.
    QString recordFilePath(const QString &type, const QString &id) const;
    // The record file's path as a person reads it in a message, relative to
    // the record set's folder: "records/note/<id>.dat".
    QString displayFilePath(const QString &type, const QString &id) const;
    // "Cannot read note <id> (records/note/<id>.dat): <reason>".
    QString readErrorText(const QString &type, const QString &id, const QString &reason) const;
    Index &index() { return *_index; }

    // An open record file for the record (only its type and id are used); the
    // caller closes it. Creates the file, empty, when it is missing.
    std::unique_ptr<TextFileSystem> loadFile(const KSRecord &record);
    std::unique_ptr<TextFileSystem> loadFile(const QString &type, const QString &id);

    void storeRecord(KSRecord &record) override;
    void attachmentsChanged(KSRecord &record) override { indexAttachmentNames(record.type(), record.id()); }
    // The folder of the record's attached files.
    QString attachmentsFolder(const QString &type, const QString &id) const
    {
        return attachmentsFolderOf(_path, type, id);
    }
    // The same for the record set at setPath: its fixed "attachments"
    // folder, whatever its record folder.
    static QString attachmentsFolderOf(const QString &setPath, const QString &type, const QString &id);
    // Indexes the names of the record's attached files anew, after files
    // were added or removed; a record not in the index is left alone.
    void indexAttachmentNames(const QString &type, const QString &id);
    // The live record when one is held anywhere (no file is read), else the
    // record read from its file.
    std::shared_ptr<KSRecord> getRecord(const QString &id);
    // The live record of that id, or null when nothing holds one.
    std::shared_ptr<KSRecord> liveRecord(const QString &id) const;
    std::shared_ptr<IndexRecord> getIndexRecord(const QString &id);
    // Full records created on that local day, newest first; rows whose file
    // has no record are dropped from the index.
    std::vector<std::shared_ptr<KSRecord>> getRecordsByDate(int year, int month, int day);
    // The index rows of the records created on that local day, newest first,
    // without reading any file: for callers that read the records a few at a
    // time with readIndexedRecord().
    std::vector<std::shared_ptr<IndexRecord>> getIndexRecordsByDate(int year, int month, int day);
    // The journal's rows of that day from the index alone, newest first,
    // without the tasks that an active project or meeting holds.
    std::vector<SearchRecord> getJournalRows(int year, int month, int day);
    // The record behind an index row; null, with the row dropped from the
    // index, when its file holds no record.
    std::shared_ptr<KSRecord> readIndexedRecord(const QString &id, const QString &type);
    // Full records of the type, oldest first, healing rows as above.
    std::vector<std::shared_ptr<KSRecord>> getRecordsByType(const QString &type);
    std::vector<SearchRecord> searchRecordsByTitle(const QString &text, int active = 1);
    std::vector<SearchRecord> getRecordsByTypeAndTitle(const QString &pattern, const QString &type);
    // Active tasks or projects that are completed or open, oldest first,
    // from the index alone; optionally without the records that an active
    // record links to with one of the tags. Rows indexed before the index
    // kept these fields are completed from their files first, once.
    std::vector<SearchRecord> getRecordsByTypeAndCompleted(const QString &type, bool completed,
                                                           const QStringList &excludeTargetsOfTags = {});
    // The same listing a page at a time: at most limit rows from after on
    // (from the start without after), and where the next page begins.
    ListPage getRecordsByTypeAndCompletedPage(const QString &type, bool completed,
                                              const QStringList &excludeTargetsOfTags,
                                              const std::optional<ListCursor> &after, int limit);
    std::vector<std::shared_ptr<IndexRecord>> getLinksBySourceAndTargetId(const QString &id,
                                                                          std::optional<QString> tag = {});
    std::vector<std::shared_ptr<IndexRecord>> getLinksByTargetIdAndTags(const QString &targetId,
                                                                        const QStringList &tags);
    std::vector<std::shared_ptr<IndexRecord>> getLinksByTargetId(const QString &targetId);
    QHash<QString, QStringList> incomingLinkTags(const QString &targetId);

    // A person's picture, as Base64 text, in the "image" entry of its file.
    // The live record of that id, if any, is told (pictureChanged()).
    void storeAttachment(const QString &recordId, const QString &text);
    std::optional<QString> getAttachment(const QString &recordId);
    // getAttachment() in two steps, so that the reading can happen on a
    // worker thread: the file that holds the record's picture, or nothing
    // when the index does not know the record (asks the index: the store's
    // thread only); then the "image" entry of that file, or nothing when it
    // has none (touches only the file: safe on any thread). The entry comes
    // as stored, in UTF-8, for the reader to check: it runs to megabytes.
    std::optional<QString> attachmentFilePath(const QString &recordId);
    static std::optional<QByteArray> readAttachment(const QString &filePath);

    // Starts a rebuild of the index from the record files on a worker thread
    // (IndexBuilder::rebuild). The old index answers until the new one takes
    // its place. The job reports progress and its end; it is owned by the
    // caller (a QObject without parent). Records stored while the rebuild
    // runs may have been read by its walk before they changed; once the new
    // index is in force, their rows are made again from their files (for a
    // store held by a shared pointer, as the application's is).
    IndexBuildJob *buildIndex();

    using TakenIn = OutsideChanges::TakenIn;
    // Brings the index up to date with files that other programs added,
    // replaced or removed while this store was not watching: only the type
    // folders that changed since the index last saw them are listed. Costs
    // six stat calls when nothing changed. Nothing to do while the index is
    // still to be filled or rebuilt. An index that never kept the versions
    // of the files takes them as they are, without reading them.
    TakenIn catchUp();
    // Takes in the files that scan found changed: reads them and applies
    // what they hold (takeIn), then remembers the folder as scanned.
    TakenIn takeInFiles(const QString &recordDir, const OutsideChanges::FolderScan &scan);
    // Remembers the folder as scan saw it (OutsideChanges::noteScanned).
    void noteFolderScanned(const OutsideChanges::FolderScan &scan)
    {
        OutsideChanges::noteScanned(*_index, scan);
    }
    // After changes were written into the index by another connection
    // (OutsideChanges::apply on a worker): the live records of the changed
    // files take their new versions, as takeIn does. A file the index
    // already held counts as changed unless a live record holds its very
    // version (this program wrote it). Returns what changed.
    TakenIn takenInElsewhere(TakenIn taken);
    // Applies files read by OutsideChanges::readFile: a file whose version
    // the index already holds is passed over; others have their rows
    // written or, for a removed file, deleted. A live record of a changed
    // file takes the new version (KSRecord::reloadFrom) unless it has a
    // pending edit, whose save then keeps both versions.
    TakenIn takeIn(const std::vector<OutsideChanges::FileChange> &changes);

    // Called when a record's save found its file replaced by another
    // program: the file keeps the other version, which the record now holds,
    // and the edit was stored as a new record, copyId, titled as
    // conflictCopyTitle says and holding a plain link to the record.
    using ConflictHandler = std::function<void(const QString &id, const QString &copyId)>;
    void setConflictHandler(ConflictHandler handler) { _conflictHandler = std::move(handler); }
    // "<title> (conflict YYYY-MM-DD HH:MM)", the local time given.
    static QString conflictCopyTitle(const QString &title, const QDateTime &when);

private:
    QString _recordDirText() const;
    void _checkWritable(const QString &type, const QString &id) const;
    // Makes the record the live object of its id, saving into this store.
    void _adopt(const std::shared_ptr<KSRecord> &record);
    std::shared_ptr<KSRecord> _readRecord(const QString &id, const QString &type);
    std::vector<std::shared_ptr<KSRecord>> _loadRows(const std::vector<std::pair<QString, QString>> &rows);
    void _writeConfig();
    static Json _newConfig();
    void _openIndex();
    void _rebuildEnded(bool replaced);
    void _reindexFromFile(const QString &id, const QString &type);
    void _noteOwnWrite(const QString &type, const QString &relativePath, const QString &id,
                       const FileStamp &written, const FileStamp &folderBefore);
    void _keepBothVersions(KSRecord &record, const QString &json);
    TakenIn _applyChanges(const std::vector<OutsideChanges::FileChange> &changes);
    void _noteTakenDuringRebuild(const TakenIn &taken);
    void _reloadLive(const TakenIn &taken);
    // The "record" entry of the record's file; none when the file holds
    // none. Throws what reading the file throws.
    std::optional<QString> _readRecordText(const QString &type, const QString &id);

    QString _path;
    QString _indexDbPath;
    Json _config = Json::object();
    std::unique_ptr<Index> _index;
    IndexTuning _indexTuning;
    IndexFill _indexFill = IndexFill::None;
    // Types whose rows all have their per-type fields in the open index.
    QStringList _fieldsComplete;
    std::function<void(const QString &)> _themeHandler;
    std::unordered_map<QString, std::weak_ptr<KSRecord>> _live;
    // The map's size after its last sweep of records nobody holds any more.
    std::size_t _liveSwept = 0;
    // Rebuilds running, and the records (id to type) stored meanwhile.
    int _rebuilds = 0;
    std::unordered_map<QString, QString> _storedDuringRebuild;
    ConflictHandler _conflictHandler;
};
