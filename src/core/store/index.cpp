#include "store/index.h"

#include "app/app_logger.h"
#include "store/full_text_table.h"
#include "store/title_match.h"
#include "util/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The records columns in the order every query selects them; the keys are what
// KSRecord::fromMap reads.
constexpr std::array<const char *, 10> recordKeys = {
    "_id",         "_path",        "_title",     "_type",   "_createDate", "_lastUpdateDate",
    "_createYear", "_createMonth", "_createDay", "_active",
};
#define TESSARY_RECORD_COLUMNS                                                                               \
    "_id, _path, _title, _type, _createDate, _lastUpdateDate, _createYear, _createMonth, _createDay, "       \
    "_active"
#define TESSARY_SELECT_RECORDS "SELECT " TESSARY_RECORD_COLUMNS " FROM records "
// Search rows need three columns only; the sorter of a long listing then moves
// a third of the data.
#define TESSARY_SELECT_SEARCH_ROWS "SELECT _id, _title, _type FROM records "

// The statements do not tolerate existing tables: a file that has the tables
// but no user version fails to open instead of being silently adopted.
constexpr const char *schemaSql = R"sql(
CREATE TABLE records (
    _id TEXT PRIMARY KEY,
    _path TEXT NOT NULL,
    _title TEXT NOT NULL,
    _type TEXT NOT NULL,
    _createDate INTEGER NOT NULL,
    _lastUpdateDate INTEGER NOT NULL,
    _createYear INTEGER NOT NULL,
    _createMonth INTEGER NOT NULL,
    _createDay INTEGER NOT NULL,
    _active INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE links (
    _id TEXT PRIMARY KEY,
    _sourceId TEXT NOT NULL,
    _targetId TEXT NOT NULL,
    _targetType TEXT NOT NULL,
    _createDate INTEGER NOT NULL,
    FOREIGN KEY (_sourceId) REFERENCES records (_id) ON DELETE CASCADE,
    FOREIGN KEY (_targetId) REFERENCES records (_id) ON DELETE CASCADE
);
CREATE TABLE link_tags (
    _linkId TEXT NOT NULL,
    _tag TEXT NOT NULL,
    PRIMARY KEY (_linkId, _tag),
    FOREIGN KEY (_linkId) REFERENCES links (_id) ON DELETE CASCADE
);
)sql";

// The user version of every index, whatever tables it holds beside those of
// its schema.
constexpr int schemaVersion = 1;
// Earlier builds counted the fields table below into the user version and
// wrote this one; such an index is set back to schemaVersion on opening.
constexpr int fieldsTableVersion = 2;

// Tables the index keeps beside those of its schema. Each is told by its
// presence in sqlite_master alone, never by the user version, so that an
// index written by any build opens in any other: one without such a table
// (made before the table existed, or with it dropped) gets it on opening,
// empty, and whoever fills the table mends the missing rows.
struct DerivedTable
{
    const char *name;
    const char *sql;
};
constexpr std::array<DerivedTable, 4> derivedTables = {{
    // The fields of some types that lists filter on, one row per task or
    // project. The store fills missing rows from the record files when a
    // list needs them (Store::getRecordsByTypeAndCompleted).
    {"record_fields", "CREATE TABLE record_fields (_id TEXT PRIMARY KEY, _completed INTEGER NOT NULL)"},
    // The version of each record file that the index holds (path below the
    // record directory, with "/"), so that a file another program replaced
    // or removed is told from one that this index already knows.
    {"record_files", "CREATE TABLE record_files (_path TEXT PRIMARY KEY, _id TEXT NOT NULL, _mtime INTEGER "
                     "NOT NULL, _ctime INTEGER NOT NULL, _size INTEGER NOT NULL, _inode INTEGER NOT NULL) "
                     "WITHOUT ROWID"},
    // Each type folder as it was when the index last took in all of its
    // files: an unchanged folder has had no file added, removed or renamed
    // into place since.
    {"record_folders", "CREATE TABLE record_folders (_type TEXT PRIMARY KEY, _mtime INTEGER NOT NULL, "
                       "_ctime INTEGER NOT NULL, _inode INTEGER NOT NULL) WITHOUT ROWID"},
    // Conflict files that a sync tool left beside record files.
    {"record_conflicts", "CREATE TABLE record_conflicts (_path TEXT PRIMARY KEY) WITHOUT ROWID"},
}};

bool hasTable(SQLite::Database &db, const char *name)
{
    SQLite::Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    q.bind(1, name);
    return q.executeStep();
}

// Makes the derived tables that the open database lacks, inside the caller's
// transaction.
void ensureDerivedTables(SQLite::Database &db)
{
    for (const DerivedTable &table : derivedTables) {
        if (!hasTable(db, table.name))
            db.exec(table.sql);
    }
}

// The indexes beside the tables' keys. Every opening makes those that are
// missing: databases made before an index existed get it then.
//
// A database filled in one go gets the indexes whose rows arrive in random
// order only when it is full (Index::finishBulkLoad): sorting the rows once
// is many times faster than keeping such an index in order through each
// insert. The builder writes records in the order of their files, by type and
// id, so the rows of the type index and of the links by source arrive nearly
// in order and cost little to keep; the second also makes a record's earlier
// links found and replaced as on any other database.
struct IndexSql
{
    const char *sql;
    bool deferredInBulkLoad;
};
constexpr std::array<IndexSql, 6> indexSql = {{
    {"CREATE INDEX IF NOT EXISTS idx_records_title ON records (_title)", true},
    {"CREATE INDEX IF NOT EXISTS idx_records_type ON records (_type)", false},
    {"CREATE INDEX IF NOT EXISTS idx_records_year_month_day ON records (_createYear, _createMonth, "
     "_createDay)",
     true},
    {"CREATE UNIQUE INDEX IF NOT EXISTS idx_links_source_target ON links (_sourceId, _targetId)", false},
    // The links that point at a record are looked up by target on every
    // journal day (one query per task) and in every links tab; without this
    // index each lookup scans the whole links table.
    {"CREATE INDEX IF NOT EXISTS idx_links_target ON links (_targetId)", true},
    // The tasks and projects lists walk a type's active records in creation
    // order a page at a time; without this index every page would sort the
    // whole type.
    {"CREATE INDEX IF NOT EXISTS idx_records_type_date ON records (_type, _active, _createDate)", true},
}};

// Cached statements, one per hot query.
enum Slot {
    DeleteLinksOfSource,
    ReplaceRecord,
    ReplaceLink,
    ReplaceLinkTag,
    DeleteRecord,
    ReplaceFields,
    DeleteFields,
    SelectById,
    SelectExists,
    SelectByDate,
    SelectByType,
    SelectByTypeAndTitle,
    SelectByTitle,
    SelectLinked,
    SelectLinkedWithTag,
    SelectSourcesOfTarget,
    SelectTagsOfLinksTo,
    SavepointBegin,
    SavepointRelease,
    SelectRowOfId,
    SelectStoredFile,
    ReplaceStoredFile,
    DeleteStoredFile,
    SelectStoredFolder,
    ReplaceStoredFolder,
    SlotCount
};

const char *slotSql(Slot slot)
{
    switch (slot) {
    case DeleteLinksOfSource:
        return "DELETE FROM links WHERE _sourceId = ?1";
    case ReplaceRecord:
        return "INSERT OR REPLACE INTO records (" TESSARY_RECORD_COLUMNS
               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
    case ReplaceLink:
        return "INSERT OR REPLACE INTO links (_id, _sourceId, _targetId, _targetType, _createDate) "
               "VALUES (?1, ?2, ?3, ?4, ?5)";
    case ReplaceLinkTag:
        return "INSERT OR REPLACE INTO link_tags (_linkId, _tag) VALUES (?1, ?2)";
    case DeleteRecord:
        return "DELETE FROM records WHERE _id = ?1";
    case ReplaceFields:
        return "INSERT OR REPLACE INTO record_fields (_id, _completed) VALUES (?1, ?2)";
    case DeleteFields:
        return "DELETE FROM record_fields WHERE _id = ?1";
    case SelectRowOfId:
        return "SELECT rowid FROM records WHERE _id = ?1";
    case SelectStoredFile:
        return "SELECT _id, _mtime, _ctime, _size, _inode FROM record_files WHERE _path = ?1";
    case ReplaceStoredFile:
        return "INSERT OR REPLACE INTO record_files (_path, _id, _mtime, _ctime, _size, _inode) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
    case DeleteStoredFile:
        return "DELETE FROM record_files WHERE _path = ?1";
    case SelectStoredFolder:
        return "SELECT _mtime, _ctime, _inode FROM record_folders WHERE _type = ?1";
    case ReplaceStoredFolder:
        return "INSERT OR REPLACE INTO record_folders (_type, _mtime, _ctime, _inode) VALUES (?1, ?2, ?3, "
               "?4)";
    case SelectById:
        return TESSARY_SELECT_RECORDS "WHERE _id = ?1";
    case SelectExists:
        return "SELECT 1 FROM records WHERE _id = ?1";
    case SelectByDate:
        return TESSARY_SELECT_RECORDS
            "WHERE _createYear = ?1 AND _createMonth = ?2 AND _createDay = ?3 AND _active = 1 "
            "ORDER BY _createDate DESC";
    case SelectByType:
        return TESSARY_SELECT_SEARCH_ROWS "WHERE _type = ?1 AND _active = 1 ORDER BY _createDate ASC";
    case SelectByTypeAndTitle:
        return TESSARY_SELECT_SEARCH_ROWS
            "WHERE _type = ?2 AND _title LIKE ?1 ESCAPE '\\' AND _active = 1 ORDER BY _createDate ASC";
    case SelectByTitle:
        // A leading wildcard defeats the title index for the match, and
        // walking the index for its order costs a random table lookup per
        // row: scanning the table and sorting the matches measured up to
        // twice as fast; an empty text, which lists everything, is about 10 %
        // slower this way.
        return "SELECT _id, _title, _type FROM records NOT INDEXED "
               "WHERE _title LIKE ?2 ESCAPE '\\' AND _active = ?1 ORDER BY _title ASC";
    case SelectLinked:
        return TESSARY_SELECT_RECORDS "WHERE _active = 1 AND _id IN ("
                                      "SELECT _targetId FROM links WHERE _sourceId = ?1 "
                                      "UNION SELECT _sourceId FROM links WHERE _targetId = ?1)";
    case SelectLinkedWithTag:
        return TESSARY_SELECT_RECORDS
            "WHERE _active = 1 AND _id IN ("
            "SELECT l._targetId FROM links l JOIN link_tags t ON t._linkId = l._id AND t._tag = ?2 "
            "WHERE l._sourceId = ?1 "
            "UNION SELECT l._sourceId FROM links l JOIN link_tags t ON t._linkId = l._id AND t._tag = ?2 "
            "WHERE l._targetId = ?1)";
    case SelectSourcesOfTarget:
        return TESSARY_SELECT_RECORDS
            "WHERE _active = 1 AND _id IN (SELECT _sourceId FROM links WHERE _targetId = ?1)";
    case SelectTagsOfLinksTo:
        return "SELECT l._sourceId, t._tag FROM links l LEFT JOIN link_tags t ON t._linkId = l._id "
               "WHERE l._targetId = ?1 ORDER BY l._sourceId, t._tag";
    case SavepointBegin:
        return "SAVEPOINT index_write";
    case SavepointRelease:
        return "RELEASE index_write";
    case SlotCount:
        break;
    }
    return "";
}

// Statements whose IN list holds one bound parameter per value.
enum class ListQuery { RecordsByIds, SourcesByTargetAndTags };

// How many values one list statement takes at most. Far below SQLite's bound-
// parameter limit (32766 by default, less on some builds), and small enough
// that padding a short list to the next cached size costs nothing.
constexpr int maxListChunk = 512;

QString columnText(const SQLite::Column &column)
{
    const char *text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

Json columnValue(const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return column.getInt64();
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT: {
        const char *text = column.getText();
        return std::string(text, static_cast<size_t>(column.getBytes()));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const std::uint8_t *>(column.getBlob());
        return Json::binary(std::vector<std::uint8_t>(bytes, bytes + column.getBytes()));
    }
    default:
        return nullptr;
    }
}

std::shared_ptr<IndexRecord> readIndexRecord(const SQLite::Statement &query)
{
    Json row = Json::object();
    for (size_t i = 0; i < recordKeys.size(); ++i)
        row[recordKeys[i]] = columnValue(query.getColumn(static_cast<int>(i)));
    auto record = std::make_shared<IndexRecord>();
    record->fromMap(row);
    return record;
}

// The type names of a listing, one shared string each: a listing of 100,000
// rows holds six type names, not 100,000 copies of them.
class TypeNames
{
public:
    QString get(const SQLite::Column &column)
    {
        const char *text = column.getText();
        const int bytes = column.getBytes();
        for (const auto &[utf8, name] : _names) {
            if (utf8.size() == static_cast<size_t>(bytes) && std::memcmp(utf8.data(), text, utf8.size()) == 0)
                return name;
        }
        _names.emplace_back(std::string(text, static_cast<size_t>(bytes)), QString::fromUtf8(text, bytes));
        return _names.back().second;
    }

private:
    std::vector<std::pair<std::string, QString>> _names;
};

SearchRecord readSearchRecord(const SQLite::Statement &query, TypeNames &types)
{
    // Same rule as SearchRecord::fromMap, without building a JSON object per
    // row. The columns are _id, _title, _type.
    static constexpr std::array<const char *, 3> keys = {"_id", "_title", "_type"};
    std::array<QString, 3> values;
    for (size_t i = 0; i < keys.size(); ++i) {
        const SQLite::Column column = query.getColumn(static_cast<int>(i));
        if (!column.isText())
            throw TypeError(QStringLiteral("Search row field %1 must be text").arg(QLatin1String(keys[i])));
        values[i] = i == 2 ? types.get(column) : columnText(column);
    }
    return SearchRecord{std::move(values[0]), std::move(values[1]), std::move(values[2])};
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Whether an active record links to the row r with one of count tags, bound
// from ?5 on: the rule by which tasks held by a project or a meeting are
// left out of listings.
std::string linkedFromActiveWithTagsSql(size_t count)
{
    std::string sql = "EXISTS (SELECT 1 FROM links l "
                      "JOIN link_tags t ON t._linkId = l._id "
                      "JOIN records s ON s._id = l._sourceId AND s._active = 1 "
                      "WHERE l._targetId = r._id AND t._tag IN (";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            sql += ", ";
        sql += '?';
        sql += std::to_string(i + 5);
    }
    return sql + "))";
}

// Resets a cached statement when the scope ends, however it ends, so that a
// statement never keeps a read snapshot open or refuses its next use.
class StatementUse
{
public:
    explicit StatementUse(SQLite::Statement &statement) : _statement(statement) {}
    ~StatementUse() { _statement.tryReset(); }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

    SQLite::Statement &operator*() const { return _statement; }
    SQLite::Statement *operator->() const { return &_statement; }

private:
    SQLite::Statement &_statement;
};

// Runs body and turns SQLite's exceptions into ours.
template <typename Body> auto translated(Body &&body) -> decltype(body())
{
    try {
        return body();
    } catch (const SQLite::Exception &e) {
        throw DatabaseError(QString::fromUtf8(e.what()));
    }
}

// The values of a list, each once, in first-seen order.
std::vector<std::string> uniqueUtf8(const QStringList &values)
{
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(values.size()));
    QSet<QString> seen;
    seen.reserve(values.size());
    for (const QString &value : values) {
        if (!seen.contains(value)) {
            seen.insert(value);
            result.push_back(utf8(value));
        }
    }
    return result;
}

// Orders texts as QString's operator< does, by UTF-16 code units; SQLite's
// own order is that of the UTF-8 bytes, which differs for characters beyond
// U+FFFF.
int compareUtf16Units(void *, int leftBytes, const void *left, int rightBytes, const void *right)
{
    const auto *a = static_cast<const char16_t *>(left);
    const auto *b = static_cast<const char16_t *>(right);
    const int n = std::min(leftBytes, rightBytes) / 2;
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return leftBytes == rightBytes ? 0 : (leftBytes < rightBytes ? -1 : 1);
}

} // namespace

struct Index::Impl
{
    explicit Impl(const QString &path)
        : db(path.toUtf8().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX)
    {
        const int limit = sqlite3_limit(db.getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
        listChunk = std::max(2, std::min(maxListChunk, limit));
    }

    SQLite::Statement &statement(Slot slot)
    {
        auto &cached = statements[slot];
        if (!cached)
            cached = std::make_unique<SQLite::Statement>(db, slotSql(slot));
        return *cached;
    }

    // The cached list statement for exactly size values (plus its fixed
    // leading parameters).
    SQLite::Statement &listStatement(ListQuery query, int size)
    {
        auto &cached = listStatements[{query, size}];
        if (!cached) {
            std::string sql;
            int first = 1;
            if (query == ListQuery::RecordsByIds) {
                sql = TESSARY_SELECT_RECORDS "WHERE _active = 1 AND _id IN (";
            } else {
                sql = TESSARY_SELECT_RECORDS
                    "WHERE _active = 1 AND _id IN (SELECT l._sourceId FROM links l "
                    "JOIN link_tags t ON t._linkId = l._id WHERE l._targetId = ?1 AND t._tag IN (";
                first = 2;
            }
            for (int i = 0; i < size; ++i) {
                if (i > 0)
                    sql += ", ";
                sql += '?';
                sql += std::to_string(first + i);
            }
            sql += query == ListQuery::RecordsByIds ? ")" : "))";
            cached = std::make_unique<SQLite::Statement>(db, sql);
        }
        return *cached;
    }

    // The cached statement size for n values: 1, 8, 64, ... up to listChunk,
    // so that a handful of statements serve every list length.
    int listSize(int n) const
    {
        int size = 1;
        while (size < n)
            size *= 8;
        return std::min(size, listChunk);
    }

    // Runs body inside a savepoint: on its own a transaction of its own, inside
    // a batch a nested one, so that a failing write undoes itself and nothing
    // else.
    template <typename Body> void write(Body &&body)
    {
        if (bulkLoad) {
            body();
            return;
        }
        // A savepoint makes the full-text table write out the words it
        // holds in memory, one segment per write, which the table then
        // spends its time merging: a batch of thousands of records that is
        // undone whole goes without.
        if (inBatch && wholeBatch) {
            try {
                body();
            } catch (...) {
                titlesLoaded = false;
                if (fullText)
                    fullText->forgetRows();
                throw;
            }
            return;
        }
        try {
            {
                StatementUse begin(statement(SavepointBegin));
                begin->exec();
            }
            body();
            StatementUse release(statement(SavepointRelease));
            release->exec();
        } catch (...) {
            titlesLoaded = false;
            if (fullText)
                fullText->forgetRows();
            db.tryExec("ROLLBACK TO index_write");
            db.tryExec("RELEASE index_write");
            // Outside a batch no transaction may outlive the call, even when
            // SQLite refused to end it above (a failed commit keeps it open).
            if (!inBatch && !sqlite3_get_autocommit(db.getHandle()))
                db.tryExec("ROLLBACK");
            throw;
        }
    }

    // The connection comes first so that it is closed after every statement.
    SQLite::Database db;
    std::array<std::unique_ptr<SQLite::Statement>, SlotCount> statements;
    std::map<std::pair<ListQuery, int>, std::unique_ptr<SQLite::Statement>> listStatements;
    int listChunk = maxListChunk;
    bool inBatch = false;
    // The open batch is undone whole on any failure: its writes need no
    // savepoints of their own.
    bool wholeBatch = false;
    // A database filled in one go and thrown away on any failure: a failed
    // insert needs no savepoint of its own.
    bool bulkLoad = false;
    // A new database filled in one go lacks some of its indexes until
    // finishBulkLoad.
    bool indexesDeferred = false;
    // The titles and typed texts of the records, for searches of their words.
    std::unique_ptr<FullTextTable> fullText;
    // The quick switcher's titles of the active records. Writes through
    // this connection keep them up to date; a write of another connection
    // (told by PRAGMA data_version) or one undone has them read again.
    titlematch::TitleList titles;
    bool titlesLoaded = false;
    int64_t titlesDataVersionSeen = 0;

    // The row of a record id now, or 0; asked only while the titles are held.
    int64_t rowOfId(const std::string &id)
    {
        StatementUse q(statement(SelectRowOfId));
        q->bindNoCopy(1, id);
        return q->executeStep() ? q->getColumn(0).getInt64() : 0;
    }
    // Whether the record id may hold links in the table already. In a bulk
    // load into a new database, only a record written earlier in the load
    // can: its row says so. Asking the records table costs one lookup of a
    // key that the insert that follows reads anyway, and keeps nothing in
    // memory that grows with the set.
    bool mayHaveLinks(const std::string &id)
    {
        if (!indexesDeferred)
            return true;
        StatementUse q(statement(SelectExists));
        q->bindNoCopy(1, id);
        return q->executeStep();
    }

    // UTF-8 copies of the texts of the row being written, one buffer a
    // column, reused from row to row.
    struct Utf8Buffers
    {
        enum Slot { id, path, title, type, linkId, target, targetType, tag, count };
        std::array<std::string, count> texts;

        const std::string &set(Slot slot, const QString &text)
        {
            std::string &out = texts[slot];
            const qsizetype size = text.size();
            const QChar *units = text.constData();
            out.resize(static_cast<size_t>(size));
            for (qsizetype i = 0; i < size; ++i) {
                if (units[i].unicode() >= 0x80) {
                    const QByteArray encoded = text.toUtf8();
                    out.assign(encoded.constData(), static_cast<size_t>(encoded.size()));
                    return out;
                }
                out[static_cast<size_t>(i)] = static_cast<char>(units[i].unicode());
            }
            return out;
        }
    } utf8;
};

Index::Index() = default;

Index::~Index()
{
    close();
}

void Index::init(const QString &path, const IndexTuning &tuning)
{
    getLogger(QStringLiteral("Index")).debug(QStringLiteral("Opening database at ") + path);
    close();
    // A rebuild may be putting its new file in the place of this one
    // (replaceFileIfUnused). A connection must not open the old file just
    // before it goes: it would go on reading and writing a file that no one
    // else sees. Once open, the connection's shared lock on the file, which
    // SQLite keeps for a write-ahead-logged database as long as it is open,
    // stops the rebuild from taking the file's place. Without the opening
    // lock (a folder without write access, a rebuild that does not let go)
    // the opening goes on.
    // SQLite keeps count of its memory under a global mutex on every
    // allocation, some forty of them for each row a rebuild writes. Nothing
    // here reads the counts. The setting takes only before SQLite's first
    // use in the process, and is refused harmlessly after it.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    std::optional<QLockFile> opening;
    if (!tuning.bulkLoad) {
        opening.emplace(openingLockPath(path));
        opening->setStaleLockTime(0);
        if (!opening->tryLock(10000))
            getLogger(QStringLiteral("Index"))
                .debug(QStringLiteral("Opening without the lock ") + openingLockPath(path));
    }
    try {
        _open(path, tuning);
    } catch (const SQLite::Exception &e) {
        const int code = e.getErrorCode() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            throw DamagedIndexError(QStringLiteral("The index database %1 is damaged: %2")
                                        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
        throw DatabaseError(QString::fromUtf8(e.what()));
    }
}

void Index::_open(const QString &path, const IndexTuning &tuning)
{
    {
        auto d = std::make_unique<Impl>(path);
        SQLite::Database &db = d->db;
        // Another connection (a rebuild, the command-line tool) may hold the
        // write lock for a moment; wait for it rather than fail at once. A
        // rebuild puts its new index in force in one write of a second or two
        // at 100,000 records, longer on a loaded machine.
        db.setBusyTimeout(10000);
        // Links may name records that are not indexed yet, and deleting a
        // record must not cascade: the declared references stay unenforced
        // even on a SQLite built to enforce them by default.
        db.exec("PRAGMA foreign_keys = OFF");
        d->bulkLoad = tuning.bulkLoad;
        if (tuning.bulkLoad) {
            db.exec("PRAGMA journal_mode = OFF");
            db.exec("PRAGMA synchronous = OFF");
            db.exec("PRAGMA locking_mode = EXCLUSIVE");
        } else if (tuning.writeAheadLog) {
            db.exec("PRAGMA journal_mode = WAL");
            db.exec("PRAGMA synchronous = NORMAL");
        } else {
            db.exec("PRAGMA journal_mode = DELETE");
            db.exec("PRAGMA synchronous = FULL");
        }
        // Sorts of large listings stay in memory instead of temporary files.
        // A bulk load's sorts are those that make its deferred indexes, of
        // every row: in memory they would hold the whole set at once.
        db.exec(tuning.bulkLoad ? "PRAGMA temp_store = FILE" : "PRAGMA temp_store = MEMORY");
        db.exec("PRAGMA cache_size = " + std::to_string(-std::max(1, tuning.cacheSizeKiB)));
        db.exec("PRAGMA mmap_size = " + std::to_string(std::max<qint64>(0, tuning.mmapBytes)));

        // IMMEDIATE, so that two connections opening a new file at once cannot
        // both decide to create the schema.
        db.exec("BEGIN IMMEDIATE");
        try {
            const int version = db.execAndGet("PRAGMA user_version").getInt();
            if (version == 0)
                db.exec(schemaSql);
            if (version == 0 || version == fieldsTableVersion)
                db.exec("PRAGMA user_version = " + std::to_string(schemaVersion));
            ensureDerivedTables(db);
            d->indexesDeferred = tuning.bulkLoad && version == 0;
            for (const IndexSql &index : indexSql) {
                if (!d->indexesDeferred || !index.deferredInBulkLoad)
                    db.exec(index.sql);
            }
            FullTextTable::ensureTables(db);
            db.exec("COMMIT");
        } catch (...) {
            db.tryExec("ROLLBACK");
            throw;
        }
        d->fullText = std::make_unique<FullTextTable>(d->db);
        sqlite3_create_collation_v2(d->db.getHandle(), "utf16_units", SQLITE_UTF16, nullptr,
                                    compareUtf16Units, nullptr);
        _d = std::move(d);
    }
}

bool Index::isOpen() const
{
    return _d != nullptr;
}

void Index::close()
{
    if (!_d)
        return;
    // An open batch is dropped: only a commit makes its writes count.
    if (_d->inBatch && !sqlite3_get_autocommit(_d->db.getHandle()))
        _d->db.tryExec("ROLLBACK");
    _d.reset();
}

Index::Impl &Index::open()
{
    if (!_d)
        throw StateError(QStringLiteral("The index database is not open"));
    return *_d;
}

void Index::insertRecord(const IndexRecord &record)
{
    Impl &d = open();
    // The texts are bound without a copy from buffers that stay from row to
    // row: a rebuild binds some two million texts.
    Impl::Utf8Buffers &b = d.utf8;
    const std::string &id = b.set(b.id, record.id());
    const bool keepTitles = d.titlesLoaded;
    int64_t oldRow = 0;
    int64_t newRow = 0;
    translated([&] {
        d.write([&] {
            if (keepTitles)
                oldRow = d.rowOfId(id);
            const bool mayExist = d.mayHaveLinks(id);
            if (mayExist) {
                StatementUse q(d.statement(DeleteLinksOfSource));
                q->bindNoCopy(1, id);
                q->exec();
            }
            {
                StatementUse q(d.statement(ReplaceRecord));
                q->bindNoCopy(1, id);
                q->bindNoCopy(2, b.set(b.path, record.path()));
                q->bindNoCopy(3, b.set(b.title, record.title()));
                q->bindNoCopy(4, b.set(b.type, record.type()));
                q->bind(5, static_cast<int64_t>(record.createDate()));
                q->bind(6, static_cast<int64_t>(record.lastUpdateDate()));
                q->bind(7, record.createYear());
                q->bind(8, record.createMonth());
                q->bind(9, record.createDay());
                q->bind(10, record.active() ? 1 : 0);
                q->exec();
                newRow = d.db.getLastInsertRowid();
            }
            d.fullText->write(id, record.title(), record.fullText(), record.active(), mayExist);
            // A row that carries no fields (read back from the index, or of
            // a type without them) leaves what the table holds.
            if (record.completed()) {
                StatementUse q(d.statement(ReplaceFields));
                q->bindNoCopy(1, id);
                q->bind(2, *record.completed() ? 1 : 0);
                q->exec();
            }
            for (const KSRecordLinkPtr &link : record.links()) {
                if (!link)
                    continue;
                const std::string &linkId = b.set(b.linkId, link->id());
                {
                    StatementUse q(d.statement(ReplaceLink));
                    q->bindNoCopy(1, linkId);
                    q->bindNoCopy(2, id);
                    q->bindNoCopy(3, b.set(b.target, link->recordId()));
                    q->bindNoCopy(4, b.set(b.targetType, link->recordType()));
                    q->bind(5, static_cast<int64_t>(link->createDate()));
                    q->exec();
                }
                for (const QString &tag : link->tags()) {
                    StatementUse q(d.statement(ReplaceLinkTag));
                    q->bindNoCopy(1, linkId);
                    q->bindNoCopy(2, b.set(b.tag, tag));
                    q->exec();
                }
            }
        });
    });
    if (keepTitles && d.titlesLoaded) {
        if (oldRow != 0)
            d.titles.remove(oldRow);
        if (record.active())
            d.titles.add(newRow, b.texts[Impl::Utf8Buffers::title],
                         static_cast<int64_t>(record.lastUpdateDate()));
    }
}

void Index::deleteRecord(const QString &id)
{
    Impl &d = open();
    const std::string key = utf8(id);
    const bool keepTitles = d.titlesLoaded;
    int64_t oldRow = 0;
    translated([&] {
        d.write([&] {
            if (keepTitles)
                oldRow = d.rowOfId(key);
            {
                StatementUse q(d.statement(DeleteLinksOfSource));
                q->bind(1, key);
                q->exec();
            }
            {
                StatementUse q(d.statement(DeleteFields));
                q->bind(1, key);
                q->exec();
            }
            d.fullText->remove(key);
            StatementUse q(d.statement(DeleteRecord));
            q->bind(1, key);
            q->exec();
        });
    });
    if (keepTitles && d.titlesLoaded && oldRow != 0)
        d.titles.remove(oldRow);
}

namespace {

std::vector<std::shared_ptr<IndexRecord>> readIndexRecords(SQLite::Statement &query)
{
    std::vector<std::shared_ptr<IndexRecord>> result;
    while (query.executeStep())
        result.push_back(readIndexRecord(query));
    return result;
}

std::vector<SearchRecord> readSearchRecords(SQLite::Statement &query)
{
    std::vector<SearchRecord> result;
    TypeNames types;
    while (query.executeStep())
        result.push_back(readSearchRecord(query, types));
    return result;
}

} // namespace

QString Index::escapeLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

std::shared_ptr<IndexRecord> Index::getRecord(const QString &id)
{
    Impl &d = open();
    return translated([&]() -> std::shared_ptr<IndexRecord> {
        StatementUse q(d.statement(SelectById));
        q->bind(1, utf8(id));
        if (!q->executeStep())
            return nullptr;
        return readIndexRecord(*q);
    });
}

std::vector<std::shared_ptr<IndexRecord>> Index::getRecordsByDate(int year, int month, int day)
{
    Impl &d = open();
    return translated([&] {
        StatementUse q(d.statement(SelectByDate));
        q->bind(1, year);
        q->bind(2, month);
        q->bind(3, day);
        return readIndexRecords(*q);
    });
}

std::vector<SearchRecord> Index::getDayRows(int year, int month, int day, const QString &type,
                                            const QStringList &excludeTargetsOfTags)
{
    Impl &d = open();
    const std::vector<std::string> tags = uniqueUtf8(excludeTargetsOfTags);
    // Same rows and order as SelectByDate; the links are asked only for the
    // rows of the type, through idx_links_target.
    std::string sql = "SELECT r._id, r._title, r._type FROM records r "
                      "WHERE r._createYear = ?1 AND r._createMonth = ?2 AND r._createDay = ?3 "
                      "AND r._active = 1";
    if (!tags.empty()) {
        sql += " AND NOT (r._type = ?4 AND " + linkedFromActiveWithTagsSql(tags.size()) + ")";
    }
    sql += " ORDER BY r._createDate DESC";
    return translated([&] {
        SQLite::Statement q(d.db, sql);
        q.bind(1, year);
        q.bind(2, month);
        q.bind(3, day);
        if (!tags.empty())
            q.bind(4, utf8(type));
        for (size_t i = 0; i < tags.size(); ++i)
            q.bind(static_cast<int>(i + 5), tags[i]);
        return readSearchRecords(q);
    });
}

std::vector<SearchRecord> Index::getRecordsByType(const QString &type)
{
    Impl &d = open();
    return translated([&] {
        StatementUse q(d.statement(SelectByType));
        q->bind(1, utf8(type));
        return readSearchRecords(*q);
    });
}

std::vector<SearchRecord> Index::getRecordsByTypeAndTitle(const QString &pattern, const QString &type)
{
    Impl &d = open();
    return translated([&] {
        StatementUse q(d.statement(SelectByTypeAndTitle));
        q->bind(1, utf8(pattern));
        q->bind(2, utf8(type));
        return readSearchRecords(*q);
    });
}

std::vector<SearchRecord> Index::listByTitlePage(int active, const std::optional<TitleCursor> &after,
                                                 int limit)
{
    Impl &d = open();
    // Walks idx_records_title, so a page costs its own rows rather than a
    // sort of every record.
    std::string sql =
        "SELECT _id, _title, _type FROM records INDEXED BY idx_records_title WHERE _active = ?1";
    if (after)
        sql += " AND _title >= ?2 AND (_title > ?2 OR _id > ?3)";
    sql += " ORDER BY _title ASC, _id ASC LIMIT " + std::to_string(std::max(1, limit));
    return translated([&] {
        SQLite::Statement q(d.db, sql);
        q.bind(1, active);
        if (after) {
            q.bind(2, utf8(after->title));
            q.bind(3, utf8(after->id));
        }
        return readSearchRecords(q);
    });
}

std::vector<SearchRecord> Index::searchRecordsByTitle(int active, const QString &text)
{
    Impl &d = open();
    return translated([&] {
        StatementUse q(d.statement(SelectByTitle));
        q->bind(1, active);
        q->bind(2, utf8(QLatin1Char('%') + escapeLike(text) + QLatin1Char('%')));
        return readSearchRecords(*q);
    });
}

namespace {

void visitSearchRows(SQLite::Statement &query, const Index::SearchRowVisitor &visit)
{
    TypeNames types;
    while (query.executeStep())
        visit(readSearchRecord(query, types));
}

} // namespace

namespace {

// The title search in the order of the title index, ties in row order, as
// the sort of the whole result gives them; from after on when given, and at
// most limit rows when limit > 0. The title test needs only the index, so
// the table is read for matches alone.
std::string titleSearchSql(bool after, int limit)
{
    std::string sql = "SELECT _id, _title, _type, rowid FROM records INDEXED BY idx_records_title "
                      "WHERE _title LIKE ?2 ESCAPE '\\' AND _active = ?1";
    if (after)
        sql += " AND _title >= ?3 AND (_title > ?3 OR rowid > ?4)";
    sql += " ORDER BY _title ASC, rowid ASC";
    if (limit > 0)
        sql += " LIMIT " + std::to_string(limit);
    return sql;
}

} // namespace

Index::Page<Index::TitleRowCursor> Index::searchRecordsByTitlePage(int active, const QString &text,
                                                                   const std::optional<TitleRowCursor> &after,
                                                                   int limit)
{
    Impl &d = open();
    limit = std::max(1, limit);
    return translated([&] {
        SQLite::Statement q(d.db, titleSearchSql(after.has_value(), limit));
        q.bind(1, active);
        q.bind(2, utf8(QLatin1Char('%') + escapeLike(text) + QLatin1Char('%')));
        if (after) {
            q.bind(3, utf8(after->title));
            q.bind(4, static_cast<int64_t>(after->row));
        }
        Page<TitleRowCursor> page;
        TypeNames types;
        qint64 lastRow = 0;
        while (q.executeStep()) {
            page.rows.push_back(readSearchRecord(q, types));
            lastRow = q.getColumn(3).getInt64();
        }
        if (page.rows.size() == static_cast<size_t>(limit))
            page.next = TitleRowCursor{page.rows.back().title, lastRow};
        return page;
    });
}

Index::Page<Index::DateRowCursor>
Index::getRecordsByTypeAndTitlePage(const QString &pattern, const QString &type,
                                    const std::optional<DateRowCursor> &after, int limit)
{
    Impl &d = open();
    limit = std::max(1, limit);
    std::string sql = "SELECT _id, _title, _type, _createDate, rowid FROM records "
                      "INDEXED BY idx_records_type_date "
                      "WHERE _type = ?2 AND _active = 1 AND _title LIKE ?1 ESCAPE '\\'";
    if (after)
        sql += " AND _createDate >= ?3 AND (_createDate > ?3 OR rowid > ?4)";
    sql += " ORDER BY _createDate ASC, rowid ASC LIMIT " + std::to_string(limit);
    return translated([&] {
        SQLite::Statement q(d.db, sql);
        q.bind(1, utf8(pattern));
        q.bind(2, utf8(type));
        if (after) {
            q.bind(3, static_cast<int64_t>(after->createDate));
            q.bind(4, static_cast<int64_t>(after->row));
        }
        Page<DateRowCursor> page;
        TypeNames types;
        DateRowCursor last;
        while (q.executeStep()) {
            page.rows.push_back(readSearchRecord(q, types));
            last = DateRowCursor{q.getColumn(3).getInt64(), q.getColumn(4).getInt64()};
        }
        if (page.rows.size() == static_cast<size_t>(limit))
            page.next = last;
        return page;
    });
}

void Index::visitRecordsByType(const QString &type, const SearchRowVisitor &visit)
{
    Impl &d = open();
    translated([&] {
        StatementUse q(d.statement(SelectByType));
        q->bind(1, utf8(type));
        visitSearchRows(*q, visit);
    });
}

void Index::visitTitleSearch(int active, const QString &text, const SearchRowVisitor &visit)
{
    Impl &d = open();
    translated([&] {
        // The title index gives the rows in order as they are read; a sort
        // would hold every match first.
        SQLite::Statement q(d.db, titleSearchSql(false, 0));
        q.bind(1, active);
        q.bind(2, utf8(QLatin1Char('%') + escapeLike(text) + QLatin1Char('%')));
        visitSearchRows(q, visit);
    });
}

void Index::visitLinkedByTitle(const QString &id, const SearchRowVisitor &visit)
{
    Impl &d = open();
    translated([&] {
        SQLite::Statement q(d.db, "SELECT _id, _title, _type FROM records WHERE _active = 1 AND _id IN ("
                                  "SELECT _targetId FROM links WHERE _sourceId = ?1 "
                                  "UNION SELECT _sourceId FROM links WHERE _targetId = ?1) "
                                  "ORDER BY _title COLLATE utf16_units, _id COLLATE utf16_units");
        q.bind(1, utf8(id));
        visitSearchRows(q, visit);
    });
}

std::vector<SearchRecord> Index::getRecordsByTypeAndCompleted(const QString &type, bool completed,
                                                              const QStringList &excludeTargetsOfTags)
{
    return getRecordsByTypeAndCompletedPage(type, completed, excludeTargetsOfTags, std::nullopt, 0).rows;
}

ListPage Index::getRecordsByTypeAndCompletedPage(const QString &type, bool completed,
                                                 const QStringList &excludeTargetsOfTags,
                                                 const std::optional<ListCursor> &after, int limit)
{
    Impl &d = open();
    const std::vector<std::string> tags = uniqueUtf8(excludeTargetsOfTags);
    // Walks idx_records_type_date in the listing's order, so a page costs
    // the rows it passes over, not the whole type.
    std::string sql = "SELECT r._id, r._title, r._type, r._createDate FROM records r "
                      "JOIN record_fields f ON f._id = r._id "
                      "WHERE r._type = ?1 AND r._active = 1 AND f._completed = ?2";
    if (after)
        sql += " AND r._createDate >= ?3 AND (r._createDate > ?3 OR r._id > ?4)";
    if (!tags.empty()) {
        // A record is left out when an active record links to it with one of
        // the tags, as getLinksByTargetIdAndTags would find.
        sql += " AND NOT " + linkedFromActiveWithTagsSql(tags.size());
    }
    sql += " ORDER BY r._createDate ASC, r._id ASC";
    if (limit > 0)
        sql += " LIMIT " + std::to_string(limit);
    return translated([&] {
        SQLite::Statement q(d.db, sql);
        q.bind(1, utf8(type));
        q.bind(2, completed ? 1 : 0);
        if (after) {
            q.bind(3, static_cast<int64_t>(after->createDate));
            q.bind(4, utf8(after->id));
        }
        for (size_t i = 0; i < tags.size(); ++i)
            q.bind(static_cast<int>(i + 5), tags[i]);
        ListPage page;
        TypeNames types;
        qint64 lastDate = 0;
        while (q.executeStep()) {
            page.rows.push_back(readSearchRecord(q, types));
            lastDate = q.getColumn(3).getInt64();
        }
        if (limit > 0 && page.rows.size() == static_cast<size_t>(limit))
            page.next = ListCursor{lastDate, page.rows.back().id};
        return page;
    });
}

std::vector<SearchRecord> Index::getRecordsWithoutFields(const QString &type)
{
    Impl &d = open();
    return translated([&] {
        SQLite::Statement q(d.db, "SELECT r._id, r._title, r._type FROM records r "
                                  "LEFT JOIN record_fields f ON f._id = r._id "
                                  "WHERE r._type = ?1 AND r._active = 1 AND f._id IS NULL "
                                  "ORDER BY r._createDate ASC");
        q.bind(1, utf8(type));
        return readSearchRecords(q);
    });
}

std::vector<std::shared_ptr<IndexRecord>> Index::getLinksBySourceAndTargetId(const QString &id,
                                                                             std::optional<QString> tag)
{
    Impl &d = open();
    return translated([&] {
        StatementUse q(d.statement(tag ? SelectLinkedWithTag : SelectLinked));
        q->bind(1, utf8(id));
        if (tag)
            q->bind(2, utf8(*tag));
        return readIndexRecords(*q);
    });
}

std::vector<std::shared_ptr<IndexRecord>> Index::getLinksByTargetIdAndTags(const QString &targetId,
                                                                           const QStringList &tags)
{
    Impl &d = open();
    const std::vector<std::string> values = uniqueUtf8(tags);
    const std::string target = utf8(targetId);
    return translated([&] {
        std::vector<std::shared_ptr<IndexRecord>> result;
        QSet<QString> seen;
        // Each list statement takes one parameter fewer than a chunk: the target.
        const size_t chunk = static_cast<size_t>(d.listChunk - 1);
        for (size_t start = 0; start < values.size(); start += chunk) {
            const size_t n = std::min(chunk, values.size() - start);
            const int size = std::min(d.listSize(static_cast<int>(n)), static_cast<int>(chunk));
            StatementUse q(d.listStatement(ListQuery::SourcesByTargetAndTags, size));
            q->bind(1, target);
            // Short lists repeat their last value up to the cached size.
            for (int i = 0; i < size; ++i)
                q->bind(i + 2, values[start + std::min(static_cast<size_t>(i), n - 1)]);
            while (q->executeStep()) {
                auto record = readIndexRecord(*q);
                if (!seen.contains(record->id())) {
                    seen.insert(record->id());
                    result.push_back(std::move(record));
                }
            }
        }
        return result;
    });
}

std::vector<std::shared_ptr<IndexRecord>> Index::getLinksByTargetId(const QString &targetId)
{
    Impl &d = open();
    return translated([&] {
        StatementUse q(d.statement(SelectSourcesOfTarget));
        q->bind(1, utf8(targetId));
        return readIndexRecords(*q);
    });
}

QHash<QString, QStringList> Index::incomingLinkTags(const QString &targetId)
{
    Impl &d = open();
    return translated([&] {
        StatementUse q(d.statement(SelectTagsOfLinksTo));
        q->bind(1, utf8(targetId));
        QHash<QString, QStringList> tags;
        while (q->executeStep()) {
            QStringList &ofSource = tags[QString::fromUtf8(q->getColumn(0).getText())];
            if (!q->getColumn(1).isNull()) {
                const QString tag = QString::fromUtf8(q->getColumn(1).getText());
                // Rows come by tag within a source: a repeat follows its twin.
                if (ofSource.isEmpty() || ofSource.last() != tag)
                    ofSource.append(tag);
            }
        }
        return tags;
    });
}

std::vector<std::shared_ptr<IndexRecord>> Index::getRecordsByIds(const QStringList &ids)
{
    Impl &d = open();
    // Unique ids, so that a record cannot come back twice from two chunks.
    const std::vector<std::string> values = uniqueUtf8(ids);
    return translated([&] {
        std::vector<std::shared_ptr<IndexRecord>> result;
        const size_t chunk = static_cast<size_t>(d.listChunk);
        for (size_t start = 0; start < values.size(); start += chunk) {
            const size_t n = std::min(chunk, values.size() - start);
            const int size = d.listSize(static_cast<int>(n));
            StatementUse q(d.listStatement(ListQuery::RecordsByIds, size));
            // Short lists repeat their last id up to the cached size.
            for (int i = 0; i < size; ++i)
                q->bind(i + 1, values[start + std::min(static_cast<size_t>(i), n - 1)]);
            while (q->executeStep())
                result.push_back(readIndexRecord(*q));
        }
        return result;
    });
}

std::vector<FullTextHit> Index::searchFullText(const QString &text, int active, int offset, int limit)
{
    Impl &d = open();
    return translated([&] { return d.fullText->search(text, active, offset, limit); });
}

std::vector<SearchRecord> Index::quickFind(const QString &typed, int limit, qint64 nowMs)
{
    Impl &d = open();
    return translated([&] {
        // The titles are read once and kept until this connection or another
        // one writes; each keystroke then scores them in memory.
        const int64_t dataVersion = d.db.execAndGet("PRAGMA data_version").getInt64();
        if (!d.titlesLoaded || d.titlesDataVersionSeen != dataVersion) {
            d.titles.clear();
            d.titlesLoaded = false;
            SQLite::Statement all(d.db,
                                  "SELECT rowid, _title, _lastUpdateDate FROM records WHERE _active = 1");
            while (all.executeStep()) {
                const SQLite::Column title = all.getColumn(1);
                d.titles.add(all.getColumn(0).getInt64(),
                             std::string_view(title.getText(), static_cast<size_t>(title.getBytes())),
                             all.getColumn(2).getInt64());
            }
            d.titlesLoaded = true;
            d.titlesDataVersionSeen = dataVersion;
        }
        const std::vector<titlematch::TitleList::Found> found =
            d.titles.best(utf8(typed), std::max(1, limit), nowMs);
        SQLite::Statement row(d.db, "SELECT _id, _title, _type FROM records WHERE rowid = ?1");
        std::vector<SearchRecord> result;
        result.reserve(found.size());
        TypeNames types;
        for (const titlematch::TitleList::Found &match : found) {
            row.bind(1, match.row);
            if (row.executeStep())
                result.push_back(readSearchRecord(row, types));
            row.reset();
        }
        return result;
    });
}

bool Index::fullTextPending()
{
    Impl &d = open();
    return translated([&] { return d.fullText->pending(); });
}

void Index::finishBulkLoad()
{
    Impl &d = open();
    if (!d.indexesDeferred)
        return;
    if (d.inBatch)
        throw StateError(QStringLiteral("The index cannot finish its bulk load inside a batch"));
    translated([&] {
        d.db.exec("BEGIN IMMEDIATE");
        try {
            for (const IndexSql &index : indexSql)
                d.db.exec(index.sql);
            d.db.exec("COMMIT");
        } catch (...) {
            d.db.tryExec("ROLLBACK");
            throw;
        }
    });
    d.indexesDeferred = false;
}

void Index::beginBatch(BatchUndo undo)
{
    Impl &d = open();
    if (d.inBatch)
        throw StateError(QStringLiteral("An index batch is already open"));
    translated([&] { d.db.exec("BEGIN IMMEDIATE"); });
    d.inBatch = true;
    d.wholeBatch = undo == BatchUndo::Whole;
}

void Index::commitBatch()
{
    Impl &d = open();
    if (!d.inBatch)
        throw StateError(QStringLiteral("No index batch is open"));
    d.inBatch = false;
    // SQLite ends a transaction by itself after some failures (a full disk,
    // an I/O error); the writes since then were committed one by one.
    if (sqlite3_get_autocommit(d.db.getHandle()))
        throw DatabaseError(QStringLiteral("The index batch was rolled back by an earlier failure"));
    translated([&] {
        try {
            d.db.exec("COMMIT");
        } catch (...) {
            d.db.tryExec("ROLLBACK");
            throw;
        }
    });
}

void Index::rollbackBatch()
{
    Impl &d = open();
    if (!d.inBatch)
        throw StateError(QStringLiteral("No index batch is open"));
    d.inBatch = false;
    d.titlesLoaded = false;
    d.fullText->forgetRows();
    if (!sqlite3_get_autocommit(d.db.getHandle()))
        translated([&] { d.db.exec("ROLLBACK"); });
}

bool Index::inBatch() const
{
    return _d && _d->inBatch;
}

namespace {

std::string quotedName(const std::string &name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

std::vector<std::string> columnsOf(SQLite::Database &db, const std::string &schema, const std::string &table)
{
    std::vector<std::string> columns;
    SQLite::Statement q(db, "SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid");
    q.bind(1, table);
    q.bind(2, schema);
    while (q.executeStep())
        columns.push_back(q.getColumn(0).getString());
    return columns;
}

} // namespace

namespace {

// Runs body with the database at path attached to db as "rebuilt".
template <typename Body> void withAttached(SQLite::Database &db, const QString &path, Body &&body)
{
    {
        SQLite::Statement attach(db, "ATTACH DATABASE ?1 AS rebuilt");
        attach.bind(1, path.toUtf8().toStdString());
        attach.exec();
    }
    try {
        body();
    } catch (...) {
        db.tryExec("DETACH DATABASE rebuilt");
        throw;
    }
    db.exec("DETACH DATABASE rebuilt");
}

std::vector<std::string> tablesOf(SQLite::Database &db, const std::string &schema)
{
    std::vector<std::string> tables;
    SQLite::Statement q(db, "SELECT name FROM " + schema +
                                ".sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
                                "AND sql NOT LIKE 'CREATE VIRTUAL TABLE%' ORDER BY name");
    while (q.executeStep())
        tables.push_back(q.getColumn(0).getString());
    return tables;
}

// Whether the attached database has the same tables with the same columns.
void checkSameTables(SQLite::Database &db, const QString &otherPath)
{
    withAttached(db, otherPath, [&] {
        const std::vector<std::string> tables = tablesOf(db, "rebuilt");
        if (tables != tablesOf(db, "main"))
            throw DatabaseError(QStringLiteral("The new index does not have the tables of this one"));
        for (const std::string &table : tables) {
            if (columnsOf(db, "main", table) != columnsOf(db, "rebuilt", table))
                throw DatabaseError(QStringLiteral("The table %1 of the new index does not match this one")
                                        .arg(QString::fromStdString(table)));
        }
    });
}

// Replaces the rows of every table with those of the database at otherPath,
// in one transaction.
void copyRows(SQLite::Database &db, const QString &otherPath)
{
    withAttached(db, otherPath, [&] {
        db.exec("BEGIN IMMEDIATE");
        try {
            for (const std::string &table : tablesOf(db, "rebuilt")) {
                std::string list;
                for (const std::string &column : columnsOf(db, "rebuilt", table))
                    list += (list.empty() ? "" : ", ") + quotedName(column);
                db.exec("DELETE FROM main." + quotedName(table));
                db.exec("INSERT INTO main." + quotedName(table) + " (" + list + ") SELECT " + list +
                        " FROM rebuilt." + quotedName(table));
            }
            db.exec("COMMIT");
        } catch (...) {
            db.tryExec("ROLLBACK");
            throw;
        }
    });
}

// Copies every page of the database at sourcePath over the database of dest,
// in one write transaction of dest. False when SQLite cannot copy pages into
// this database (a write-ahead log with another page size); the caller then
// copies the rows instead. Waits a while for a writer on another connection.
bool copyPages(sqlite3 *dest, const QString &sourcePath)
{
    sqlite3 *source = nullptr;
    const QByteArray path = sourcePath.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(source ? sqlite3_errmsg(source) : sqlite3_errstr(rc));
        sqlite3_close(source);
        throw DatabaseError(QStringLiteral("Cannot open the new index %1: %2").arg(sourcePath, message));
    }
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(source);
        throw DatabaseError(QStringLiteral("Cannot copy the new index: ") + message);
    }
    // A save of another connection holds the write lock for milliseconds.
    constexpr int busyRetries = 400;
    constexpr int busyWaitMs = 25;
    int retries = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && retries++ < busyRetries)
            sqlite3_sleep(busyWaitMs);
        else if (rc != SQLITE_OK)
            break;
    } while (true);
    sqlite3_backup_finish(backup);
    sqlite3_close(source);
    if (rc == SQLITE_DONE)
        return true;
    if (rc == SQLITE_READONLY)
        return false;
    throw DatabaseError(QStringLiteral("Cannot copy the new index: ") +
                        QString::fromUtf8(sqlite3_errstr(rc)));
}

} // namespace

void Index::replaceContentsWith(const QString &otherPath)
{
    Impl &d = open();
    if (d.inBatch)
        throw StateError(QStringLiteral("The index cannot take new contents inside a batch"));
    translated([&] {
        // Cached statements hold the old schema; they are made again on their
        // next use.
        d.statements = {};
        d.listStatements.clear();
        d.fullText->resetStatements();
        d.titlesLoaded = false;
        // The new database is checked as the row copy would check it: the
        // same tables with the same columns, so that a foreign file cannot
        // take the index's place.
        checkSameTables(d.db, otherPath);
        // Copying pages is many times faster than copying rows, which would
        // rebuild every table and index of the new database page by page.
        if (!copyPages(d.db.getHandle(), otherPath))
            copyRows(d.db, otherPath);
        // The whole index now sits in the write-ahead log. Written back here,
        // on the rebuild's thread, it does not fall to the next commit of
        // another connection (the window's next save), and the log file
        // shrinks. A reader that holds the log back leaves it to that commit.
        d.db.tryExec("PRAGMA wal_checkpoint(TRUNCATE)");
    });
}

QString Index::openingLockPath(const QString &path)
{
    return path + QStringLiteral(".opening.lock");
}

namespace {

// The files SQLite keeps beside a database; false when one exists and cannot
// be removed.
bool removeJournalFiles(const QString &path)
{
    bool removed = true;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFile::exists(file) && !QFile::remove(file))
            removed = false;
    }
    return removed;
}

#ifdef Q_OS_UNIX
// Writes what the system holds of a file or a folder's entries to the disk;
// the error number, or 0.
int syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}
#endif

} // namespace

bool Index::replaceFileIfUnused(const QString &path, const QString &newPath)
{
#ifdef Q_OS_UNIX
    // A link stays: renaming over it would leave the file it leads to, the
    // one every connection opens, as it was.
    if (QFileInfo(path).isSymLink())
        return false;
    // The pages must be on the disk before the name is: after a power cut the
    // name would otherwise lead to a file that was never written.
    if (const int error = syncPath(newPath, O_RDONLY))
        throw IoError(QStringLiteral("Cannot write %1 to the disk: %2").arg(newPath, qt_error_string(error)));

    // Connections that open the file meanwhile wait for this lock (init), so
    // that none opens the file that is about to go.
    QLockFile opening(openingLockPath(path));
    opening.setStaleLockTime(0);
    if (!opening.tryLock(10000))
        return false;
    // Journal files left beside the new database would be replayed into it.
    const auto moveIn = [&] {
        if (!removeJournalFiles(path) ||
            ::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(path).constData()) != 0)
            return false;
        // The new name on the disk too. Some file systems cannot sync a
        // folder; the rename stands all the same.
        syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
        return true;
    };
    if (!QFileInfo::exists(path))
        return moveIn();

    sqlite3 *db = nullptr;
    const QByteArray dbPath = path.toUtf8();
    if (sqlite3_open_v2(dbPath.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // The result code of a statement that gives at most one text.
    const auto run = [db](const char *sql, std::string *result = nullptr) {
        sqlite3_stmt *statement = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW && result)
            *result = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return rc;
    };
    // A connection in write-ahead-log mode holds a shared lock on the file as
    // long as it is open, so leaving that mode fails while any other
    // connection is open. Leaving it also writes the log into the file and
    // removes it, and the exclusive lock then keeps out anyone who has not
    // taken the opening lock.
    std::string mode;
    const int rc = run("PRAGMA journal_mode = DELETE", &mode);
    bool replaced = false;
    if (rc == SQLITE_DONE && mode == "delete" && run("BEGIN EXCLUSIVE") == SQLITE_DONE) {
        replaced = moveIn();
        run("ROLLBACK");
    }
    sqlite3_close(db);
    // A database too damaged to be read is of no use to anyone, and can be
    // neither copied into nor opened: the new one takes its place.
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
        replaced = moveIn();
    return replaced;
#else
    Q_UNUSED(path)
    Q_UNUSED(newPath)
    return false;
#endif
}

bool Index::removeDatabaseFiles(const QString &path)
{
    const bool removed = !QFile::exists(path) || QFile::remove(path);
    return removeJournalFiles(path) && removed;
}

Index::Batch::Batch(Index &index, BatchUndo undo) : _index(index)
{
    _index.beginBatch(undo);
}

Index::Batch::~Batch()
{
    if (_done || !_index.inBatch())
        return;
    try {
        _index.rollbackBatch();
    } catch (...) {
        // A destructor must not throw; the connection ends the transaction
        // when it closes at the latest.
    }
}

void Index::Batch::commit()
{
    _done = true;
    _index.commitBatch();
}

namespace {

void bindStamp(SQLite::Statement &q, int first, const FileStamp &stamp, bool withSize)
{
    q.bind(first, static_cast<int64_t>(stamp.mtimeNs));
    q.bind(first + 1, static_cast<int64_t>(stamp.ctimeNs));
    int next = first + 2;
    if (withSize)
        q.bind(next++, static_cast<int64_t>(stamp.size));
    q.bind(next, static_cast<int64_t>(stamp.inode));
}

// A folder of prefix "type/": the paths from "type/" up to, not including,
// "type0" ("0" follows "/").
std::pair<std::string, std::string> folderRange(const QString &type)
{
    const std::string name = utf8(type);
    return {name + '/', name + '0'};
}

} // namespace

std::optional<Index::StoredFile> Index::storedFile(const QString &relativePath)
{
    Impl &d = open();
    return translated([&]() -> std::optional<StoredFile> {
        StatementUse q(d.statement(SelectStoredFile));
        q->bind(1, utf8(relativePath));
        if (!q->executeStep())
            return std::nullopt;
        StoredFile file;
        file.id = QString::fromUtf8(q->getColumn(0).getText());
        file.stamp.mtimeNs = q->getColumn(1).getInt64();
        file.stamp.ctimeNs = q->getColumn(2).getInt64();
        file.stamp.size = q->getColumn(3).getInt64();
        file.stamp.inode = static_cast<uint64_t>(q->getColumn(4).getInt64());
        return file;
    });
}

void Index::setStoredFile(const QString &relativePath, const QString &id, const FileStamp &stamp)
{
    Impl &d = open();
    translated([&] {
        StatementUse q(d.statement(ReplaceStoredFile));
        q->bind(1, utf8(relativePath));
        q->bind(2, utf8(id));
        bindStamp(*q, 3, stamp, true);
        q->exec();
    });
}

void Index::removeStoredFile(const QString &relativePath)
{
    Impl &d = open();
    translated([&] {
        StatementUse q(d.statement(DeleteStoredFile));
        q->bind(1, utf8(relativePath));
        q->exec();
    });
}

std::unordered_map<QString, Index::StoredFile> Index::storedFilesIn(const QString &type)
{
    Impl &d = open();
    return translated([&] {
        std::unordered_map<QString, StoredFile> files;
        const auto [from, to] = folderRange(type);
        SQLite::Statement q(d.db, "SELECT _path, _id, _mtime, _ctime, _size, _inode FROM record_files "
                                  "WHERE _path >= ?1 AND _path < ?2");
        q.bind(1, from);
        q.bind(2, to);
        while (q.executeStep()) {
            StoredFile file;
            file.id = QString::fromUtf8(q.getColumn(1).getText());
            file.stamp.mtimeNs = q.getColumn(2).getInt64();
            file.stamp.ctimeNs = q.getColumn(3).getInt64();
            file.stamp.size = q.getColumn(4).getInt64();
            file.stamp.inode = static_cast<uint64_t>(q.getColumn(5).getInt64());
            files.emplace(QString::fromUtf8(q.getColumn(0).getText()), std::move(file));
        }
        return files;
    });
}

std::optional<FileStamp> Index::storedFolder(const QString &type)
{
    Impl &d = open();
    return translated([&]() -> std::optional<FileStamp> {
        StatementUse q(d.statement(SelectStoredFolder));
        q->bind(1, utf8(type));
        if (!q->executeStep())
            return std::nullopt;
        FileStamp stamp;
        stamp.mtimeNs = q->getColumn(0).getInt64();
        stamp.ctimeNs = q->getColumn(1).getInt64();
        stamp.size = 0;
        stamp.inode = static_cast<uint64_t>(q->getColumn(2).getInt64());
        return stamp;
    });
}

void Index::setStoredFolder(const QString &type, const FileStamp &stamp)
{
    Impl &d = open();
    translated([&] {
        StatementUse q(d.statement(ReplaceStoredFolder));
        q->bind(1, utf8(type));
        bindStamp(*q, 2, stamp, false);
        q->exec();
    });
}

void Index::setConflictFiles(const QString &type, const QStringList &relativePaths)
{
    Impl &d = open();
    translated([&] {
        d.write([&] {
            const auto [from, to] = folderRange(type);
            SQLite::Statement clear(d.db, "DELETE FROM record_conflicts WHERE _path >= ?1 AND _path < ?2");
            clear.bind(1, from);
            clear.bind(2, to);
            clear.exec();
            SQLite::Statement add(d.db, "INSERT OR REPLACE INTO record_conflicts (_path) VALUES (?1)");
            for (const QString &path : relativePaths) {
                add.bind(1, utf8(path));
                add.exec();
                add.reset();
            }
        });
    });
}

void Index::setConflictFile(const QString &relativePath, bool present)
{
    Impl &d = open();
    translated([&] {
        SQLite::Statement q(d.db, present ? "INSERT OR REPLACE INTO record_conflicts (_path) VALUES (?1)"
                                          : "DELETE FROM record_conflicts WHERE _path = ?1");
        q.bind(1, utf8(relativePath));
        q.exec();
    });
}

QStringList Index::conflictFiles()
{
    Impl &d = open();
    return translated([&] {
        QStringList paths;
        SQLite::Statement q(d.db, "SELECT _path FROM record_conflicts ORDER BY _path");
        while (q.executeStep())
            paths.append(QString::fromUtf8(q.getColumn(0).getText()));
        return paths;
    });
}

namespace {

// The WHERE clause of a selection, its parameters numbered from 1 to 4.
constexpr const char *selectionWhere =
    "WHERE (?1 = '' OR _type = ?1) AND (?2 = 1 OR _active = 1) "
    "AND _createYear * 10000 + _createMonth * 100 + _createDay BETWEEN ?3 AND ?4 ";

void bindSelection(SQLite::Statement &q, const Index::RecordSelection &selection)
{
    q.bind(1, utf8(selection.type));
    q.bind(2, selection.includeInactive ? 1 : 0);
    q.bind(3, selection.fromDay);
    q.bind(4, selection.toDay);
}

} // namespace

qint64 Index::countSelected(const RecordSelection &selection)
{
    Impl &d = open();
    return translated([&] {
        SQLite::Statement q(d.db, std::string("SELECT COUNT(*) FROM records ") + selectionWhere);
        bindSelection(q, selection);
        q.executeStep();
        return q.getColumn(0).getInt64();
    });
}

std::vector<Index::SelectedRecord> Index::selectedPage(const RecordSelection &selection, qint64 afterRow,
                                                       int limit)
{
    Impl &d = open();
    return translated([&] {
        // Walking the table by rowid needs no sort and no index: every page
        // starts where the last one ended.
        SQLite::Statement q(d.db, std::string("SELECT _id, _type, rowid FROM records ") + selectionWhere +
                                      "AND rowid > ?5 ORDER BY rowid LIMIT ?6");
        bindSelection(q, selection);
        q.bind(5, static_cast<int64_t>(afterRow));
        q.bind(6, limit);
        std::vector<SelectedRecord> rows;
        while (q.executeStep())
            rows.push_back(
                {columnText(q.getColumn(0)), columnText(q.getColumn(1)), q.getColumn(2).getInt64()});
        return rows;
    });
}

struct Index::LinkingTitles::Cursor
{
    Cursor(SQLite::Database &db, const char *sql) : q(db, sql) {}

    SQLite::Statement q;
    bool hasRow = false;
    qint64 row = 0;

    void step()
    {
        translated([&] {
            hasRow = q.executeStep();
            if (hasRow)
                row = q.getColumn(0).getInt64();
        });
    }
};

Index::LinkingTitles::LinkingTitles(std::unique_ptr<Cursor> cursor) : _cursor(std::move(cursor)) {}

Index::LinkingTitles::~LinkingTitles() = default;

QStringList Index::LinkingTitles::titlesOf(qint64 row)
{
    QStringList titles;
    Cursor &c = *_cursor;
    while (c.hasRow && c.row < row)
        c.step();
    while (c.hasRow && c.row == row) {
        titles.append(columnText(c.q.getColumn(1)));
        c.step();
    }
    return titles;
}

std::unique_ptr<Index::LinkingTitles> Index::linkingTitles(const RecordSelection &selection,
                                                           const QString &tag, const QString &sourceType)
{
    Impl &d = open();
    return translated([&] {
        // Starting from the linking records of the type keeps the join to
        // the links of those records alone; starting from the selected
        // records would look at every link that points at them, whatever
        // its tag. The CROSS JOINs hold the planner to that order.
        auto cursor = std::make_unique<LinkingTitles::Cursor>(
            d.db, "SELECT p.rowid, s._title FROM records s CROSS JOIN links l "
                  "CROSS JOIN records p CROSS JOIN link_tags t "
                  "WHERE s._type = ?5 AND s._active = 1 AND l._sourceId = s._id "
                  "AND p._id = l._targetId AND t._linkId = l._id AND t._tag = ?6 "
                  "AND (?1 = '' OR p._type = ?1) AND (?2 = 1 OR p._active = 1) "
                  "AND p._createYear * 10000 + p._createMonth * 100 + p._createDay "
                  "BETWEEN ?3 AND ?4 ORDER BY p.rowid, s._id");
        bindSelection(cursor->q, selection);
        cursor->q.bind(5, utf8(sourceType));
        cursor->q.bind(6, utf8(tag));
        cursor->step();
        return std::unique_ptr<LinkingTitles>(new LinkingTitles(std::move(cursor)));
    });
}
