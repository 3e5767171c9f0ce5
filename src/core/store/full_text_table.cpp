#include "store/full_text_table.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QByteArray>

#include <zlib.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

// The low bits of a row's entry in memory: its length in tokens.
constexpr uint32_t lengthMask = 0x3FFFFFFFu;
// What a row whose title holds every phrase gains over any other.
constexpr double titleLift = 1e9;

// The content table holds each record's text once, compressed; the FTS5
// table indexes it without a copy of its own (external content) and reads
// it back through the view, which inflates it, for snippets. The old text
// that a 'delete' needs is inflated here. _docId is the FTS row id: an
// INTEGER PRIMARY KEY keeps its value through copies and VACUUM, which a
// plain row id would not. _active mirrors the record's row, so that a search
// can leave inactive records out without a look at the records table.
constexpr const char *tableSql = R"sql(CREATE TABLE record_text (
    _docId INTEGER PRIMARY KEY,
    _id TEXT NOT NULL UNIQUE,
    _active INTEGER NOT NULL,
    _title TEXT NOT NULL
))sql";
// The bodies apart, so that a pass over the rows' ids and activity does not
// read every text.
constexpr const char *bodyTableSql = R"sql(CREATE TABLE record_text_body (
    _docId INTEGER PRIMARY KEY,
    _body BLOB NOT NULL
))sql";
constexpr const char *viewSql =
    "CREATE VIEW record_text_plain AS SELECT t._docId AS _docId, t._title AS _title, "
    "text_inflate(b._body) AS _body FROM record_text t JOIN record_text_body b ON b._docId = t._docId";
// Prefixes of two letters have an index of their own: the last word typed
// is a prefix, and one of two letters would otherwise merge the lists of
// every word it starts. Longer prefixes start fewer words.
constexpr const char *ftsSql = R"sql(CREATE VIRTUAL TABLE record_text_fts USING fts5 (
    _title, _body,
    content = 'record_text_plain', content_rowid = '_docId',
    tokenize = 'unicode61 remove_diacritics 2',
    prefix = '2'
))sql";

// The row that marks a table made for a database that already had records:
// an id no record can have.
constexpr const char *pendingMarkSql = "INSERT INTO record_text (_id, _active, _title) VALUES ('', 0, '')";

enum Slot {
    SelectOld,
    DeleteFromIndex,
    UpdateContent,
    UpdateBody,
    UpdateActive,
    InsertContent,
    InsertBody,
    InsertIntoIndex,
    DeleteContent,
    DeleteBody,
    SelectPending,
    SelectSize,
    SelectRanked,
    SelectSnippet,
    SelectRecord,
    SlotCount
};

const char *slotSql(int slot)
{
    switch (slot) {
    case SelectOld:
        return "SELECT t._docId, t._title, b._body, t._active FROM record_text t "
               "LEFT JOIN record_text_body b ON b._docId = t._docId WHERE t._id = ?1";
    case DeleteFromIndex:
        return "INSERT INTO record_text_fts (record_text_fts, rowid, _title, _body) VALUES ('delete', ?1, "
               "?2, ?3)";
    case UpdateContent:
        return "UPDATE record_text SET _title = ?2, _active = ?3 WHERE _docId = ?1";
    case UpdateBody:
        return "INSERT OR REPLACE INTO record_text_body (_docId, _body) VALUES (?1, ?2)";
    case UpdateActive:
        return "UPDATE record_text SET _active = ?2 WHERE _docId = ?1";
    case InsertContent:
        return "INSERT INTO record_text (_id, _title, _active) VALUES (?1, ?2, ?3)";
    case InsertBody:
        return "INSERT INTO record_text_body (_docId, _body) VALUES (?1, ?2)";
    case InsertIntoIndex:
        return "INSERT INTO record_text_fts (rowid, _title, _body) VALUES (?1, ?2, ?3)";
    case DeleteContent:
        return "DELETE FROM record_text WHERE _docId = ?1";
    case DeleteBody:
        return "DELETE FROM record_text_body WHERE _docId = ?1";
    case SelectPending:
        return "SELECT 1 FROM record_text WHERE _id = ''";
    case SelectSize:
        return "SELECT sz FROM record_text_fts_docsize WHERE id = ?1";
    case SelectRanked:
        // Every match, scored in one pass; the best are picked in memory.
        return "SELECT rowid, text_rank(record_text_fts, ?2) FROM record_text_fts WHERE record_text_fts "
               "MATCH ?1";
    case SelectSnippet:
        // One pass over the matches for all the rows of a page: a row id
        // given to FTS5 as a constraint would have it expand the query's
        // prefixes once a row. The unary plus keeps the row ids a filter.
        return "SELECT rowid, snippet(record_text_fts, 1, ?3, ?4, '\xE2\x80\xA6', 12) FROM record_text_fts "
               "WHERE record_text_fts MATCH ?1 AND +rowid IN (SELECT value FROM json_each(?2))";
    case SelectRecord:
        return "SELECT r._id, r._title, r._type FROM record_text t JOIN records r ON r._id = t._id "
               "WHERE t._docId = ?1";
    default:
        return "";
    }
}

// The texts as stored: without the characters that mark highlights.
std::string stored(const QString &text)
{
    QString clean = text;
    clean.remove(QChar(fulltext::highlightStart));
    clean.remove(QChar(fulltext::highlightEnd));
    return clean.toStdString();
}

// The body as kept in record_text: zlib's fast level, which halves the
// typed text at a fraction of what indexing its words costs, in qCompress's
// layout (the length, 4 bytes big-endian, then a zlib stream) so that
// qUncompress reads it. An empty text stays empty.
//
// Each thread keeps one stream with a small window and hash table: a new
// stream for every record, as qCompress makes, clears some 200 KB of tables
// first, which cost more than the compression of a typical record itself.
// Any zlib reader takes a stream made with a smaller window.
QByteArray deflated(const std::string &text)
{
    if (text.empty())
        return {};
    struct Stream
    {
        z_stream z{};
        bool ready = false;
        Stream() { ready = deflateInit2(&z, 1, Z_DEFLATED, 12, 2, Z_DEFAULT_STRATEGY) == Z_OK; }
        ~Stream()
        {
            if (ready)
                deflateEnd(&z);
        }
    };
    thread_local Stream stream;
    if (!stream.ready || text.size() > 0x7fffffffu - 64)
        return qCompress(reinterpret_cast<const uchar *>(text.data()), static_cast<qsizetype>(text.size()),
                         1);
    z_stream &z = stream.z;
    deflateReset(&z);
    const uLong bound = deflateBound(&z, static_cast<uLong>(text.size()));
    QByteArray out(static_cast<qsizetype>(4 + bound), Qt::Uninitialized);
    const auto size = static_cast<quint32>(text.size());
    out[0] = static_cast<char>((size >> 24) & 0xff);
    out[1] = static_cast<char>((size >> 16) & 0xff);
    out[2] = static_cast<char>((size >> 8) & 0xff);
    out[3] = static_cast<char>(size & 0xff);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data() + 4);
    z.avail_out = static_cast<uInt>(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return qCompress(reinterpret_cast<const uchar *>(text.data()), static_cast<qsizetype>(text.size()),
                         1);
    out.resize(static_cast<qsizetype>(4 + z.total_out));
    return out;
}

std::string inflated(const void *data, int bytes)
{
    if (bytes <= 0)
        return {};
    const QByteArray plain = qUncompress(static_cast<const uchar *>(data), bytes);
    return std::string(plain.constData(), static_cast<size_t>(plain.size()));
}

class Reset
{
public:
    explicit Reset(SQLite::Statement &statement) : _statement(statement) {}
    ~Reset() { _statement.tryReset(); }
    Reset(const Reset &) = delete;
    Reset &operator=(const Reset &) = delete;

private:
    SQLite::Statement &_statement;
};

const std::string highlightStartUtf8 = QString(QChar(fulltext::highlightStart)).toStdString();
const std::string highlightEndUtf8 = QString(QChar(fulltext::highlightEnd)).toStdString();

// text_inflate(blob): the text of a compressed body.
void inflateFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const std::string text = inflated(sqlite3_value_blob(argv[0]), sqlite3_value_bytes(argv[0]));
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The numbers of tokens in the columns of an FTS5 docsize row (SQLite
// varints), added up.
uint32_t sizeOfRow(const unsigned char *data, int bytes)
{
    uint64_t total = 0;
    int i = 0;
    while (i < bytes) {
        uint64_t value = 0;
        int n = 0;
        while (i < bytes) {
            const unsigned char byte = data[i++];
            if (++n == 9) {
                value = (value << 8) | byte;
                break;
            }
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        total += value;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(total, lengthMask));
}

} // namespace

// The length and activity of each row of the FTS table, by row id, so that
// ranking reads neither the docsize table nor the records table per match.
struct FullTextTable::Rows
{
    static constexpr uint32_t known = 0x80000000u;
    static constexpr uint32_t activeBit = 0x40000000u;

    std::vector<uint32_t> packed;
    bool loaded = false;
    int64_t dataVersion = 0;
    // Set by the ranking function when a match had no entry.
    bool missed = false;

    void set(int64_t docId, uint32_t length, bool active)
    {
        if (docId < 0)
            return;
        const auto at = static_cast<size_t>(docId);
        if (at >= packed.size())
            packed.resize(std::max(at + 1, packed.size() + packed.size() / 2));
        packed[at] = known | (active ? activeBit : 0u) | std::min(length, lengthMask);
    }
    uint32_t get(int64_t docId) const
    {
        return docId >= 0 && static_cast<size_t>(docId) < packed.size() ? packed[static_cast<size_t>(docId)]
                                                                        : 0u;
    }
};

namespace {

// BM25 as FTS5's bm25() computes it (k1 1.2, b 0.75, the title weighing
// four times the text), with the row's length taken from memory, and every
// phrase found in the title lifting the row above all those where one is
// not. NULL for a row of the other activity; a row unknown in memory marks
// the table's rows as missed.
struct QueryTerms
{
    std::vector<double> idf;
    double averageLength = 1.0;
};

int countRow(const Fts5ExtensionApi *, Fts5Context *, void *count)
{
    ++*static_cast<int64_t *>(count);
    return SQLITE_OK;
}

void rankFunction(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int argc,
                  sqlite3_value **argv)
{
    auto *rows = static_cast<FullTextTable::Rows *>(api->xUserData(fts));
    const uint32_t entry = rows->get(api->xRowid(fts));
    if (!(entry & FullTextTable::Rows::known)) {
        rows->missed = true;
        sqlite3_result_null(context);
        return;
    }
    const bool wantActive = argc < 1 || sqlite3_value_int(argv[0]) != 0;
    if (((entry & FullTextTable::Rows::activeBit) != 0) != wantActive) {
        sqlite3_result_null(context);
        return;
    }
    const int phrases = api->xPhraseCount(fts);
    auto *terms = static_cast<QueryTerms *>(api->xGetAuxdata(fts, 0));
    if (!terms) {
        auto made = std::make_unique<QueryTerms>();
        sqlite3_int64 rowCount = 0;
        sqlite3_int64 tokens = 0;
        if (api->xRowCount(fts, &rowCount) != SQLITE_OK ||
            api->xColumnTotalSize(fts, -1, &tokens) != SQLITE_OK) {
            sqlite3_result_error(context, "the full-text table's totals cannot be read", -1);
            return;
        }
        made->averageLength = rowCount > 0 ? std::max(1.0, double(tokens) / double(rowCount)) : 1.0;
        for (int i = 0; i < phrases; ++i) {
            int64_t hits = 0;
            if (api->xQueryPhrase(fts, i, &hits, countRow) != SQLITE_OK) {
                sqlite3_result_error(context, "a phrase of the query cannot be counted", -1);
                return;
            }
            double idf = std::log((0.5 + double(rowCount) - double(hits)) / (0.5 + double(hits)));
            if (idf <= 0.0)
                idf = 1e-6;
            made->idf.push_back(idf);
        }
        terms = made.get();
        if (api->xSetAuxdata(fts, made.release(), [](void *p) { delete static_cast<QueryTerms *>(p); }) !=
            SQLITE_OK) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    // Each phrase's instances in this row, read straight from its position
    // list: cheaper than the instance array that xInst builds for all.
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    const double length = double(entry & lengthMask);
    const double norm = k1 * (1.0 - b + b * length / terms->averageLength);
    double score = 0.0;
    bool wholeInTitle = phrases > 0;
    for (int i = 0; i < phrases; ++i) {
        double f = 0.0;
        bool inTitle = false;
        Fts5PhraseIter iter;
        int column = -1;
        int offset = -1;
        for (api->xPhraseFirst(fts, i, &iter, &column, &offset); column >= 0;
             api->xPhraseNext(fts, &iter, &column, &offset)) {
            f += column == 0 ? 4.0 : 1.0;
            inTitle = inTitle || column == 0;
        }
        wholeInTitle = wholeInTitle && inTitle;
        score += terms->idf[static_cast<size_t>(i)] * (f * (k1 + 1.0)) / (f + norm);
    }
    sqlite3_result_double(context, (wholeInTitle ? titleLift : 0.0) + score);
}

void registerFunctions(sqlite3 *db, FullTextTable::Rows *rows)
{
    sqlite3_create_function_v2(db, "text_inflate", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, inflateFunction, nullptr, nullptr, nullptr);
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (!api)
        throw SQLite::Exception("SQLite was built without FTS5", SQLITE_ERROR);
    api->xCreateFunction(api, "text_rank", rows, rankFunction, nullptr);
}

} // namespace

FullTextTable::FullTextTable(SQLite::Database &db) : _db(db), _rows(std::make_shared<Rows>())
{
    _statements.resize(SlotCount);
    registerFunctions(_db.getHandle(), _rows.get());
}

FullTextTable::~FullTextTable() = default;

void FullTextTable::ensureTables(SQLite::Database &db)
{
    // The statements SQLite keeps are those that made the tables: tables of
    // any other layout are made anew.
    const auto madeBy = [&](const char *name, const char *sql) {
        SQLite::Statement q(db, "SELECT sql FROM sqlite_master WHERE name = ?1");
        q.bind(1, name);
        return q.executeStep() && q.getColumn(0).getString() == sql;
    };
    if (madeBy("record_text_fts", ftsSql) && madeBy("record_text_plain", viewSql) &&
        madeBy("record_text", tableSql) && madeBy("record_text_body", bodyTableSql))
        return;
    // A table made for a database without one (made by an older program,
    // by a rebuild that gave up halfway, or in an earlier layout) starts
    // empty and is refilled by the next rebuild.
    db.exec("DROP TABLE IF EXISTS record_text_fts");
    db.exec("DROP VIEW IF EXISTS record_text_plain");
    db.exec("DROP TABLE IF EXISTS record_text");
    db.exec("DROP TABLE IF EXISTS record_text_body");
    const bool hadRecords =
        db.tableExists("records") && db.execAndGet("SELECT EXISTS (SELECT 1 FROM records)").getInt() != 0;
    db.exec(tableSql);
    db.exec(bodyTableSql);
    db.exec(viewSql);
    db.exec(ftsSql);
    if (hadRecords)
        db.exec(pendingMarkSql);
}

SQLite::Statement &FullTextTable::_statement(int slot)
{
    auto &cached = _statements[static_cast<size_t>(slot)];
    if (!cached)
        cached = std::make_unique<SQLite::Statement>(_db, slotSql(slot));
    return *cached;
}

void FullTextTable::resetStatements()
{
    for (auto &statement : _statements)
        statement.reset();
    forgetRows();
}

void FullTextTable::forgetRows()
{
    _rows->loaded = false;
    _rows->packed.clear();
    _rows->packed.shrink_to_fit();
}

bool FullTextTable::pending()
{
    SQLite::Statement &q = _statement(SelectPending);
    Reset reset(q);
    return q.executeStep();
}

void FullTextTable::_loadRows()
{
    forgetRows();
    const int64_t dataVersion = _db.execAndGet("PRAGMA data_version").getInt64();
    const int64_t last = _db.execAndGet("SELECT coalesce(max(_docId), 0) FROM record_text").getInt64();
    _rows->packed.assign(static_cast<size_t>(std::max<int64_t>(0, last)) + 1, 0u);
    SQLite::Statement q(_db, "SELECT t._docId, t._active, d.sz FROM record_text t "
                             "LEFT JOIN record_text_fts_docsize d ON d.id = t._docId");
    while (q.executeStep()) {
        const SQLite::Column size = q.getColumn(2);
        _rows->set(q.getColumn(0).getInt64(),
                   size.isNull()
                       ? 0u
                       : sizeOfRow(static_cast<const unsigned char *>(size.getBlob()), size.getBytes()),
                   q.getColumn(1).getInt() != 0);
    }
    _rows->dataVersion = dataVersion;
    _rows->loaded = true;
}

void FullTextTable::_noteRow(int64_t docId, bool active)
{
    if (!_rows->loaded)
        return;
    SQLite::Statement &q = _statement(SelectSize);
    Reset reset(q);
    q.bind(1, docId);
    uint32_t length = 0;
    if (q.executeStep()) {
        const SQLite::Column size = q.getColumn(0);
        length = sizeOfRow(static_cast<const unsigned char *>(size.getBlob()), size.getBytes());
    }
    _rows->set(docId, length, active);
}

void FullTextTable::write(const std::string &id, const QString &title, const std::optional<QString> &body,
                          bool active, bool mayExist)
{
    const std::string newTitle = stored(title);
    std::optional<std::string> newBody;
    if (body)
        newBody = stored(*body);
    std::optional<int64_t> docId;
    if (mayExist) {
        SQLite::Statement &old = _statement(SelectOld);
        Reset resetOld(old);
        old.bindNoCopy(1, id);
        if (old.executeStep()) {
            docId = old.getColumn(0).getInt64();
            const std::string oldTitle = old.getColumn(1).getString();
            const SQLite::Column oldBlob = old.getColumn(2);
            std::string oldBody = inflated(oldBlob.getBlob(), oldBlob.getBytes());
            const bool wasActive = old.getColumn(3).getInt() != 0;
            old.tryReset();
            // A save that changed no word (most saves of a record with a
            // long note change another field) costs one lookup, and one
            // small update when only the activity changed.
            if (oldTitle == newTitle && (!newBody || *newBody == oldBody)) {
                if (wasActive != active) {
                    SQLite::Statement &update = _statement(UpdateActive);
                    Reset reset(update);
                    update.bind(1, *docId);
                    update.bind(2, active ? 1 : 0);
                    update.exec();
                    _noteRow(*docId, active);
                }
                return;
            }
            {
                SQLite::Statement &drop = _statement(DeleteFromIndex);
                Reset resetDrop(drop);
                drop.bind(1, *docId);
                drop.bindNoCopy(2, oldTitle);
                drop.bindNoCopy(3, oldBody);
                drop.exec();
            }
            if (!newBody)
                newBody = std::move(oldBody);
        }
    }
    if (!newBody)
        newBody.emplace();
    const QByteArray packed = deflated(*newBody);
    if (docId) {
        SQLite::Statement &update = _statement(UpdateContent);
        Reset reset(update);
        update.bind(1, *docId);
        update.bindNoCopy(2, newTitle);
        update.bind(3, active ? 1 : 0);
        update.exec();
    } else {
        SQLite::Statement &insert = _statement(InsertContent);
        Reset reset(insert);
        insert.bindNoCopy(1, id);
        insert.bindNoCopy(2, newTitle);
        insert.bind(3, active ? 1 : 0);
        insert.exec();
        docId = _db.getLastInsertRowid();
    }
    {
        SQLite::Statement &body = _statement(mayExist ? UpdateBody : InsertBody);
        Reset reset(body);
        body.bind(1, *docId);
        body.bindNoCopy(2, packed.constData(), static_cast<int>(packed.size()));
        body.exec();
    }
    {
        SQLite::Statement &index = _statement(InsertIntoIndex);
        Reset reset(index);
        index.bind(1, *docId);
        index.bindNoCopy(2, newTitle);
        index.bindNoCopy(3, *newBody);
        index.exec();
    }
    _noteRow(*docId, active);
}

void FullTextTable::remove(const std::string &id)
{
    SQLite::Statement &old = _statement(SelectOld);
    Reset resetOld(old);
    old.bindNoCopy(1, id);
    if (!old.executeStep())
        return;
    const int64_t docId = old.getColumn(0).getInt64();
    const std::string oldTitle = old.getColumn(1).getString();
    const SQLite::Column oldBlob = old.getColumn(2);
    const std::string oldBody = inflated(oldBlob.getBlob(), oldBlob.getBytes());
    old.tryReset();
    {
        SQLite::Statement &drop = _statement(DeleteFromIndex);
        Reset reset(drop);
        drop.bind(1, docId);
        drop.bindNoCopy(2, oldTitle);
        drop.bindNoCopy(3, oldBody);
        drop.exec();
    }
    for (const Slot slot : {DeleteContent, DeleteBody}) {
        SQLite::Statement &content = _statement(slot);
        Reset reset(content);
        content.bind(1, docId);
        content.exec();
    }
    if (_rows->loaded && docId >= 0 && static_cast<size_t>(docId) < _rows->packed.size())
        _rows->packed[static_cast<size_t>(docId)] = 0;
}

std::vector<FullTextHit> FullTextTable::search(const QString &text, int active, int offset, int limit)
{
    const QString expression = fulltext::matchExpression(text);
    if (expression.isEmpty() || limit <= 0)
        return {};
    offset = std::max(0, offset);
    const std::string match = expression.toStdString();

    struct Scored
    {
        int64_t docId;
        double score;
    };
    std::vector<Scored> scored;
    // Rows written by another connection since the lengths were read are
    // unknown to the ranking: the lengths are read again, and at most once
    // more if a row is still missed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!_rows->loaded || _db.execAndGet("PRAGMA data_version").getInt64() != _rows->dataVersion)
            _loadRows();
        _rows->missed = false;
        scored.clear();
        SQLite::Statement &q = _statement(SelectRanked);
        Reset reset(q);
        q.bindNoCopy(1, match);
        q.bind(2, active);
        while (q.executeStep()) {
            const SQLite::Column score = q.getColumn(1);
            if (!score.isNull())
                scored.push_back(Scored{q.getColumn(0).getInt64(), score.getDouble()});
        }
        if (!_rows->missed)
            break;
        _rows->loaded = false;
    }
    const size_t end = std::min(scored.size(), static_cast<size_t>(offset) + static_cast<size_t>(limit));
    if (static_cast<size_t>(offset) >= end)
        return {};
    const auto better = [](const Scored &a, const Scored &b) {
        return a.score != b.score ? a.score > b.score : a.docId < b.docId;
    };
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(end), scored.end(),
                      better);

    std::string wanted = "[";
    for (size_t i = static_cast<size_t>(offset); i < end; ++i) {
        if (wanted.size() > 1)
            wanted += ',';
        wanted += std::to_string(scored[i].docId);
    }
    wanted += ']';
    std::unordered_map<int64_t, QString> snippets;
    {
        SQLite::Statement &snippet = _statement(SelectSnippet);
        Reset reset(snippet);
        snippet.bindNoCopy(1, match);
        snippet.bindNoCopy(2, wanted);
        snippet.bindNoCopy(3, highlightStartUtf8);
        snippet.bindNoCopy(4, highlightEndUtf8);
        while (snippet.executeStep())
            snippets.emplace(snippet.getColumn(0).getInt64(),
                             QString::fromStdString(snippet.getColumn(1).getString()));
    }

    std::vector<FullTextHit> hits;
    hits.reserve(end - static_cast<size_t>(offset));
    for (size_t i = static_cast<size_t>(offset); i < end; ++i) {
        FullTextHit hit;
        SQLite::Statement &record = _statement(SelectRecord);
        Reset reset(record);
        record.bind(1, scored[i].docId);
        if (!record.executeStep())
            continue;
        hit.record.id = QString::fromStdString(record.getColumn(0).getString());
        hit.record.title = QString::fromStdString(record.getColumn(1).getString());
        hit.record.type = QString::fromStdString(record.getColumn(2).getString());
        if (const auto found = snippets.find(scored[i].docId); found != snippets.end())
            hit.snippet = std::move(found->second);
        hits.push_back(std::move(hit));
    }
    return hits;
}
