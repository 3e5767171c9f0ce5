#include "store/full_text_table.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <iterator>

namespace {

// The content table holds the text once; the FTS5 table indexes it without a
// copy of its own (external content) and reads it back for snippets.
// _docId is the FTS row id: an INTEGER PRIMARY KEY keeps its value through
// copies and VACUUM, which a plain row id would not.
constexpr const char *schemaSql = R"sql(
CREATE TABLE record_text (
    _docId INTEGER PRIMARY KEY,
    _id TEXT NOT NULL UNIQUE,
    _title TEXT NOT NULL,
    _body TEXT NOT NULL
);
CREATE VIRTUAL TABLE record_text_fts USING fts5 (
    _title, _body,
    content = 'record_text', content_rowid = '_docId',
    tokenize = 'unicode61 remove_diacritics 2',
    prefix = '2 3'
);
INSERT INTO record_text_fts (record_text_fts, rank) VALUES ('rank', 'bm25(4.0, 1.0)');
)sql";

// The row that marks a table made for a database that already had records:
// an id no record can have.
constexpr const char *pendingMarkSql = "INSERT INTO record_text (_id, _title, _body) VALUES ('', '', '')";

enum Slot {
    SelectOld,
    DeleteFromIndex,
    UpdateContent,
    InsertContent,
    InsertIntoIndex,
    DeleteContent,
    SelectPending,
    SlotCount
};

const char *slotSql(int slot)
{
    switch (slot) {
    case SelectOld:
        return "SELECT _docId, _title, _body FROM record_text WHERE _id = ?1";
    case DeleteFromIndex:
        return "INSERT INTO record_text_fts (record_text_fts, rowid, _title, _body) VALUES ('delete', ?1, "
               "?2, ?3)";
    case UpdateContent:
        return "UPDATE record_text SET _title = ?2, _body = ?3 WHERE _docId = ?1";
    case InsertContent:
        return "INSERT INTO record_text (_id, _title, _body) VALUES (?1, ?2, ?3)";
    case InsertIntoIndex:
        return "INSERT INTO record_text_fts (rowid, _title, _body) VALUES (?1, ?2, ?3)";
    case DeleteContent:
        return "DELETE FROM record_text WHERE _docId = ?1";
    case SelectPending:
        return "SELECT 1 FROM record_text WHERE _id = ''";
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

} // namespace

FullTextTable::FullTextTable(SQLite::Database &db) : _db(db)
{
    _statements.resize(SlotCount);
}

FullTextTable::~FullTextTable() = default;

void FullTextTable::ensureTables(SQLite::Database &db)
{
    if (db.execAndGet("SELECT count(*) FROM sqlite_master WHERE name = 'record_text_fts'").getInt() > 0)
        return;
    // A table made for a database without one (made by an older program,
    // or by a rebuild that gave up halfway) starts empty and is refilled by
    // the next rebuild.
    db.exec("DROP TABLE IF EXISTS record_text");
    const bool hadRecords =
        db.tableExists("records") && db.execAndGet("SELECT EXISTS (SELECT 1 FROM records)").getInt() != 0;
    db.exec(schemaSql);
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
}

bool FullTextTable::pending()
{
    SQLite::Statement &q = _statement(SelectPending);
    Reset reset(q);
    return q.executeStep();
}

void FullTextTable::write(const std::string &id, const QString &title, const std::optional<QString> &body,
                          bool mayExist)
{
    const std::string newTitle = stored(title);
    std::string newBody = body ? stored(*body) : std::string();
    std::optional<int64_t> docId;
    if (mayExist) {
        SQLite::Statement &old = _statement(SelectOld);
        Reset resetOld(old);
        old.bindNoCopy(1, id);
        if (old.executeStep()) {
            docId = old.getColumn(0).getInt64();
            const std::string oldTitle = old.getColumn(1).getString();
            const std::string oldBody = old.getColumn(2).getString();
            if (!body)
                newBody = oldBody;
            // A save that changed nothing the index holds (most saves of a
            // record with a long note change another field) costs one lookup.
            if (oldTitle == newTitle && oldBody == newBody)
                return;
            SQLite::Statement &drop = _statement(DeleteFromIndex);
            Reset resetDrop(drop);
            drop.bind(1, *docId);
            drop.bindNoCopy(2, oldTitle);
            drop.bindNoCopy(3, oldBody);
            drop.exec();
        }
    }
    if (docId) {
        SQLite::Statement &update = _statement(UpdateContent);
        Reset reset(update);
        update.bind(1, *docId);
        update.bindNoCopy(2, newTitle);
        update.bindNoCopy(3, newBody);
        update.exec();
    } else {
        SQLite::Statement &insert = _statement(InsertContent);
        Reset reset(insert);
        insert.bindNoCopy(1, id);
        insert.bindNoCopy(2, newTitle);
        insert.bindNoCopy(3, newBody);
        insert.exec();
        docId = _db.getLastInsertRowid();
    }
    SQLite::Statement &index = _statement(InsertIntoIndex);
    Reset reset(index);
    index.bind(1, *docId);
    index.bindNoCopy(2, newTitle);
    index.bindNoCopy(3, newBody);
    index.exec();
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
    const std::string oldBody = old.getColumn(2).getString();
    {
        SQLite::Statement &drop = _statement(DeleteFromIndex);
        Reset reset(drop);
        drop.bind(1, docId);
        drop.bindNoCopy(2, oldTitle);
        drop.bindNoCopy(3, oldBody);
        drop.exec();
    }
    SQLite::Statement &content = _statement(DeleteContent);
    Reset reset(content);
    content.bind(1, docId);
    content.exec();
}

std::vector<FullTextHit> FullTextTable::search(const QString &text, int active, int offset, int limit)
{
    const QString expression = fulltext::matchExpression(text);
    if (expression.isEmpty() || limit <= 0)
        return {};
    offset = std::max(0, offset);
    // Two disjoint parts, each in the order FTS5 gives by itself (which stops
    // after the rows asked for): records whose title holds every word, then
    // the others.
    const QString inTitle = QStringLiteral("{_title} : (") + expression + QLatin1Char(')');
    const QString elsewhere =
        QLatin1Char('(') + expression + QStringLiteral(") NOT {_title} : (") + expression + QLatin1Char(')');
    std::vector<FullTextHit> hits = _run(inTitle, active, offset, limit);
    if (hits.size() < static_cast<size_t>(limit)) {
        const int titleHits =
            !hits.empty() || offset == 0 ? offset + static_cast<int>(hits.size()) : _count(inTitle, active);
        std::vector<FullTextHit> more =
            _run(elsewhere, active, std::max(0, offset - titleHits), limit - static_cast<int>(hits.size()));
        std::move(more.begin(), more.end(), std::back_inserter(hits));
    }
    return hits;
}

std::vector<FullTextHit> FullTextTable::_run(const QString &expression, int active, int offset, int limit)
{
    // Ordered by rank alone, FTS5 hands the rows over best first, and the
    // snippet is made only for the rows returned.
    SQLite::Statement q(_db, "SELECT r._id, r._title, r._type, "
                             "snippet(record_text_fts, 1, ?5, ?6, '\xE2\x80\xA6', 12) "
                             "FROM record_text_fts JOIN record_text t ON t._docId = record_text_fts.rowid "
                             "JOIN records r ON r._id = t._id "
                             "WHERE record_text_fts MATCH ?1 AND r._active = ?2 "
                             "ORDER BY record_text_fts.rank LIMIT ?3 OFFSET ?4");
    q.bind(1, expression.toStdString());
    q.bind(2, active);
    q.bind(3, limit);
    q.bind(4, offset);
    q.bindNoCopy(5, highlightStartUtf8);
    q.bindNoCopy(6, highlightEndUtf8);
    std::vector<FullTextHit> hits;
    while (q.executeStep()) {
        FullTextHit hit;
        hit.record.id = QString::fromStdString(q.getColumn(0).getString());
        hit.record.title = QString::fromStdString(q.getColumn(1).getString());
        hit.record.type = QString::fromStdString(q.getColumn(2).getString());
        hit.snippet = QString::fromStdString(q.getColumn(3).getString());
        hits.push_back(std::move(hit));
    }
    return hits;
}

int FullTextTable::_count(const QString &expression, int active)
{
    SQLite::Statement q(_db, "SELECT count(*) FROM record_text_fts "
                             "JOIN record_text t ON t._docId = record_text_fts.rowid "
                             "JOIN records r ON r._id = t._id "
                             "WHERE record_text_fts MATCH ?1 AND r._active = ?2");
    q.bind(1, expression.toStdString());
    q.bind(2, active);
    q.executeStep();
    return q.getColumn(0).getInt();
}
