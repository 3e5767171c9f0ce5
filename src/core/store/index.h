#pragma once

#include "records/index_record.h"
#include "records/search_record.h"
#include "store/full_text.h"
#include "util/file_stamp.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// How the connection trades durability for speed. The index is a cache that a
// rebuild restores from the record files, so the defaults favour speed.
struct IndexTuning
{
    // Write-ahead log with synchronous=NORMAL: a commit needs no fsync. A power
    // cut may lose the last commits but never leaves a damaged database.
    // False keeps SQLite's rollback journal with a full sync on every commit.
    bool writeAheadLog = true;
    // Page cache of the connection, in KiB. Only pages actually read take
    // memory, so a small record set costs little; a large one stays in memory
    // instead of being re-read through system calls on every listing.
    int cacheSizeKiB = 65536;
    // Bytes of the file read through a memory map instead of read() calls;
    // 0 turns mapping off.
    qint64 mmapBytes = 256LL * 1024 * 1024;
    // No journal and no syncs at all, for a database that is filled in one go
    // and thrown away if anything goes wrong (a rebuild's new index): a
    // failed write leaves what it did half done. Takes precedence over
    // writeAheadLog.
    bool bulkLoad = false;

    static IndexTuning forBulkLoad()
    {
        IndexTuning tuning;
        tuning.bulkLoad = true;
        return tuning;
    }
};

// The SQLite index of one record set: every record's common fields and every
// link, so that day, type, title and link queries never open record files.
// The index is a cache that can be rebuilt from the record files at any time.
//
// All calls are synchronous. An Index is not a QObject and has no thread
// affinity: any one thread at a time may use it (the UI thread for the store,
// a worker for a rebuild), but never two threads at once.
//
// Every SQLite failure is thrown as DatabaseError carrying SQLite's message.
// Calls other than init() on an index that is not open throw StateError.
class Index
{
public:
    // What a failed write inside a batch undoes: itself alone (each write
    // in a savepoint of its own), or, for a batch its caller drops whole on
    // any failure, nothing by itself: the caller rolls the batch back. The
    // second spares the full-text table writing out its words at every
    // record, which makes a batch of thousands several times faster.
    enum class BatchUndo { EachWrite, Whole };

    // Groups many writes into one transaction, which is what makes a rebuild of
    // thousands of records fast. Rolls back on destruction unless committed.
    class Batch
    {
    public:
        explicit Batch(Index &index, BatchUndo undo = BatchUndo::EachWrite);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

        void commit();

    private:
        Index &_index;
        bool _done = false;
    };

    Index();
    ~Index();
    Index(const Index &) = delete;
    Index &operator=(const Index &) = delete;

    // Opens the database at path, creating it and its schema when the file is
    // new (missing or empty). Closes a connection this object already had.
    // A file that is no database, or too damaged to open, throws
    // DamagedIndexError naming the file.
    void init(const QString &path, const IndexTuning &tuning = IndexTuning());
    bool isOpen() const;
    void close();

    // Writes the record's row and replaces its outgoing links, atomically: on
    // failure nothing of this call remains and the previous state stays.
    void insertRecord(const IndexRecord &record);
    // Removes the record's row and its outgoing links. Links that other records
    // hold to it stay.
    void deleteRecord(const QString &id);

    std::shared_ptr<IndexRecord> getRecord(const QString &id);
    // Active records created on that local day, newest first.
    std::vector<std::shared_ptr<IndexRecord>> getRecordsByDate(int year, int month, int day);
    // The journal's rows of a day: active records created on it, newest
    // first, as getRecordsByDate orders them, without the records of type
    // that an active record links to with any of tags (tasks shown inside a
    // project or meeting). One query, whatever the number of such tasks.
    std::vector<SearchRecord> getDayRows(int year, int month, int day, const QString &type,
                                         const QStringList &excludeTargetsOfTags);
    // Active records of the type, oldest first.
    std::vector<SearchRecord> getRecordsByType(const QString &type);
    // Active records of the type whose title matches the LIKE pattern; the
    // caller supplies the wildcards, with "\" as the escape character (see
    // escapeLike). Oldest first.
    std::vector<SearchRecord> getRecordsByTypeAndTitle(const QString &pattern, const QString &type);
    // Active tasks or projects (type) that are completed or open, oldest
    // first. With tags given, records that an active record links to with
    // any of them are left out (tasks shown inside a project or meeting).
    // Rows without indexed fields are not listed; see getRecordsWithoutFields.
    std::vector<SearchRecord> getRecordsByTypeAndCompleted(const QString &type, bool completed,
                                                           const QStringList &excludeTargetsOfTags = {});
    // The same listing, at most limit rows (all with limit < 1) from after on,
    // oldest first and by id among records of the same time.
    ListPage getRecordsByTypeAndCompletedPage(const QString &type, bool completed,
                                              const QStringList &excludeTargetsOfTags,
                                              const std::optional<ListCursor> &after, int limit);
    // Active records of the type that have no row of per-type fields: rows
    // written before the index kept them. Oldest first.
    std::vector<SearchRecord> getRecordsWithoutFields(const QString &type);
    // Records whose active flag equals active (1 or 0) and whose title
    // contains text, taken literally ("%" and "_" match themselves), by title
    // in byte order.
    std::vector<SearchRecord> searchRecordsByTitle(int active, const QString &text);
    // Every record whose active flag equals active, by title in byte order
    // and by id among equal titles, at most limit rows from after on (the
    // title and id of the last row given; from the start without it) and
    // where the next page begins (no next at the end). What an empty search
    // lists, a page at a time.
    struct TitleCursor
    {
        QString title;
        QString id;
    };
    std::vector<SearchRecord> listByTitlePage(int active, const std::optional<TitleCursor> &after, int limit);
    // Where a paged listing goes on: the sort value of the last row given
    // and its row number, which orders rows of equal value as the whole
    // listing does.
    struct TitleRowCursor
    {
        QString title;
        qint64 row = 0;
    };
    struct DateRowCursor
    {
        qint64 createDate = 0;
        qint64 row = 0;
    };
    template <typename Cursor> struct Page
    {
        std::vector<SearchRecord> rows;
        // Where the next page begins; none at the end.
        std::optional<Cursor> next;
    };
    // searchRecordsByTitle a page at a time: at most limit rows after after
    // (from the start without it), in the same order. Walks the title index,
    // so a page costs the titles it passes over, not a sort of every match.
    Page<TitleRowCursor> searchRecordsByTitlePage(int active, const QString &text,
                                                  const std::optional<TitleRowCursor> &after, int limit);
    // getRecordsByTypeAndTitle a page at a time, in the same order: walks
    // the type's active records by creation time until limit rows match.
    Page<DateRowCursor> getRecordsByTypeAndTitlePage(const QString &pattern, const QString &type,
                                                     const std::optional<DateRowCursor> &after, int limit);

    // Rows of a listing handed over one at a time, as SQLite yields them, for
    // callers that pass each row on rather than keep the listing.
    using SearchRowVisitor = std::function<void(const SearchRecord &)>;
    // The rows of getRecordsByType, in its order.
    void visitRecordsByType(const QString &type, const SearchRowVisitor &visit);
    // The rows of searchRecordsByTitle, in its order.
    void visitTitleSearch(int active, const QString &text, const SearchRowVisitor &visit);
    // Active records linked to or from id, each once, by title and then by
    // id, both compared by their UTF-16 code units as QString's operator<
    // compares them.
    void visitLinkedByTitle(const QString &id, const SearchRowVisitor &visit);
    // Records whose typed words match text (fulltext::matchExpression: words,
    // quoted phrases, the last word a prefix; case and accents do not count),
    // those whose title holds every word first, each part best first (BM25);
    // active (1) or inactive (0) ones; at most limit from offset on. Nothing
    // for a text without words.
    std::vector<FullTextHit> searchFullText(const QString &text, int active, int offset, int limit);
    // The quick switcher's answer: active records whose title holds the typed
    // letters in order (titlematch), the tightest matches and the records
    // edited most recently before nowMs first, at most limit.
    std::vector<SearchRecord> quickFind(const QString &typed, int limit, qint64 nowMs);
    // Whether records indexed before the index kept their words are missing
    // from searchFullText until the next rebuild.
    bool fullTextPending();
    // text with "%", "_" and "\" escaped by "\", for a LIKE pattern that
    // must match the text itself.
    static QString escapeLike(const QString &text);

    // Active records linked to or from id (each once, in no defined order),
    // optionally only through links carrying tag.
    std::vector<std::shared_ptr<IndexRecord>> getLinksBySourceAndTargetId(const QString &id,
                                                                          std::optional<QString> tag = {});
    // Active records that hold a link to targetId carrying at least one of tags.
    std::vector<std::shared_ptr<IndexRecord>> getLinksByTargetIdAndTags(const QString &targetId,
                                                                        const QStringList &tags);
    // Active records that hold a link to targetId, whatever its tags.
    std::vector<std::shared_ptr<IndexRecord>> getLinksByTargetId(const QString &targetId);
    // The tags of the links that point at targetId, by the id of the record
    // holding them (inactive ones too): those of all its links to it, each
    // once, by name. Links without tags give an empty list.
    QHash<QString, QStringList> incomingLinkTags(const QString &targetId);
    // Active records among ids, each once, in no defined order. Any number of
    // ids is accepted.
    std::vector<std::shared_ptr<IndexRecord>> getRecordsByIds(const QStringList &ids);

    // The records an export takes: one type or every type (empty), local
    // creation days from fromDay to toDay (year * 10000 + month * 100 + day),
    // and the inactive ones too or not.
    struct RecordSelection
    {
        QString type;
        int fromDay = 0;
        int toDay = 99999999;
        bool includeInactive = false;
    };
    struct SelectedRecord
    {
        QString id;
        QString type;
        // Where the next page begins: the row's place in the table.
        qint64 row = 0;
    };
    // How many records the selection holds.
    qint64 countSelected(const RecordSelection &selection);
    // At most limit selected records in table order, after the row given (0:
    // from the start). Each page costs its own rows only, whatever the size
    // of the set, so a walk over every record holds one page at a time.
    std::vector<SelectedRecord> selectedPage(const RecordSelection &selection, qint64 afterRow, int limit);

    // The titles of the records that link to the selected records, read
    // alongside a walk of selectedPage: one statement over the whole
    // selection, stepped a row at a time (SQLite's sorter spills to disk, so
    // memory stays flat). Cheaper than a query per record once the walk
    // covers more than a few pages.
    class LinkingTitles
    {
    public:
        ~LinkingTitles();
        // The titles for the selected record at row, in the order of the
        // linking records' ids. Rows must be asked for in increasing order.
        QStringList titlesOf(qint64 row);

    private:
        friend class Index;
        struct Cursor;
        explicit LinkingTitles(std::unique_ptr<Cursor> cursor);
        std::unique_ptr<Cursor> _cursor;
    };
    // The active records of sourceType that link to the selected records
    // with the tag. Lives no longer than this index.
    std::unique_ptr<LinkingTitles> linkingTitles(const RecordSelection &selection, const QString &tag,
                                                 const QString &sourceType);

    // The version of a record file (its path below the record directory,
    // with "/") that the index holds, and the id of the record read from it.
    struct StoredFile
    {
        QString id;
        FileStamp stamp;
    };
    std::optional<StoredFile> storedFile(const QString &relativePath);
    void setStoredFile(const QString &relativePath, const QString &id, const FileStamp &stamp);
    void removeStoredFile(const QString &relativePath);
    // Every stored file of the type's folder, by path.
    std::unordered_map<QString, StoredFile> storedFilesIn(const QString &type);
    // The type folder as it was when the index last took in all its files;
    // none before the first time. Sizes are not kept for folders.
    std::optional<FileStamp> storedFolder(const QString &type);
    void setStoredFolder(const QString &type, const FileStamp &stamp);
    // The conflict files that a sync tool left in the record folders, as
    // last seen: the type folder's list replaced whole, or one file added
    // or removed; all of them, by path.
    void setConflictFiles(const QString &type, const QStringList &relativePaths);
    void setConflictFile(const QString &relativePath, bool present);
    QStringList conflictFiles();

    // Makes the indexes that a new database opened for a bulk load goes
    // without while it is filled; nothing to do for any other database. Call
    // it once every row is in, outside a batch.
    void finishBulkLoad();

    // Explicit form of Batch, for callers whose transaction does not follow a
    // scope. Batches do not nest (StateError).
    void beginBatch(BatchUndo undo = BatchUndo::EachWrite);
    void commitBatch();
    void rollbackBatch();
    bool inBatch() const;

    // Replaces the rows of every table with those of the same table in the
    // database at otherPath, in one transaction: every connection to this
    // database sees the old index or the new one, never a mixture. Each of
    // the other database's tables must exist here with the same columns. The
    // new contents are then written from the log into the file where no
    // reader prevents it.
    void replaceContentsWith(const QString &otherPath);

    // Puts the database file at newPath in the place of the one at path, by
    // renaming it, when no other connection has that one open: copying the
    // pages of a large index takes seconds. A connection opened later opens
    // the new file. False, with both files where they were, when a
    // connection has the old file open (replaceContentsWith then brings the
    // new index to it) or the file cannot be taken. Throws IoError when the
    // new file cannot be written to the disk.
    //
    // Connections opened in rollback-journal mode hold no lock between
    // transactions and would keep reading the old file; every connection of
    // the program's uses the write-ahead log.
    static bool replaceFileIfUnused(const QString &path, const QString &newPath);
    // The lock file that init takes while it opens the database at path and
    // replaceFileIfUnused takes while it changes the files.
    static QString openingLockPath(const QString &path);

    // Deletes a database file together with the journal files SQLite keeps
    // beside it. Deleting the main file alone is unsafe: a stale write-ahead
    // log left behind would be replayed into a new database of the same name.
    // Returns false when a file exists and cannot be removed.
    static bool removeDatabaseFiles(const QString &path);

private:
    struct Impl;
    Impl &open();
    void _open(const QString &path, const IndexTuning &tuning);
    std::unique_ptr<Impl> _d;
};
