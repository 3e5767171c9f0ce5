#pragma once

#include "store/full_text.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

// The full-text part of the index database: the table of each record's
// title and typed text (record_text, the text compressed) and the FTS5 index
// over it (record_text_fts, reading the text back through the view
// record_text_plain). Like every other table it is a cache of the record
// files. Its presence is told by sqlite_master alone; the database's user
// version does not count it.
//
// Used by Index only, on its connection; errors are SQLite's exceptions.
class FullTextTable
{
public:
    // Registers the SQL functions the tables need on the connection.
    explicit FullTextTable(SQLite::Database &db);
    ~FullTextTable();
    FullTextTable(const FullTextTable &) = delete;
    FullTextTable &operator=(const FullTextTable &) = delete;

    // Creates the tables when the database lacks them (or has them in an
    // earlier layout), inside the caller's transaction. A database that
    // already holds records then marks its text as incomplete (pending())
    // until a rebuild makes a new one.
    static void ensureTables(SQLite::Database &db);
    // Whether records indexed before the table existed are missing from it.
    bool pending();

    // Puts the record's title, text and activity in place of what the table
    // held for it. Without a body the text held before stays. mayExist false
    // skips the look for an earlier row (a new database filled in one go).
    void write(const std::string &id, const QString &title, const std::optional<QString> &body, bool active,
               bool mayExist);
    void remove(const std::string &id);

    // Records whose words match text (fulltext::matchExpression), those whose
    // title holds every word first, each part by BM25; active (1) or inactive
    // (0) ones; at most limit from offset on.
    std::vector<FullTextHit> search(const QString &text, int active, int offset, int limit);

    // Forgets the prepared statements (the schema changed under them) and
    // what is held in memory of the rows.
    void resetStatements();
    // Forgets what is held in memory of the rows (writes were undone).
    void forgetRows();

    struct Rows;

private:
    SQLite::Statement &_statement(int slot);
    void _loadRows();
    void _noteRow(int64_t docId, bool active);

    SQLite::Database &_db;
    std::vector<std::unique_ptr<SQLite::Statement>> _statements;
    std::shared_ptr<Rows> _rows;
};
