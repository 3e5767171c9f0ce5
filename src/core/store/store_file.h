#pragma once

#include <QIODevice>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFile;

// The container file behind every record: a fixed 1024-byte header that maps
// entry names to the byte range of their newest copy, followed by the copies
// in the order they were written.
//
// A store never overwrites a byte that the header points to, so a failed or
// killed save leaves the file reading as before or as after it:
// 1. the new copy is appended behind everything else;
// 2. its index line is written into the header's free space behind a blank
//    line, which ends the index for readers, so they do not see it yet;
// 3. one byte, the line feed that ends the last index line in force, becomes a
//    space: the blank line is gone and the new line is in force. A name that
//    occurs twice keeps its first place and the values of its last line.
// When the header has no room for another line, when the file has no index
// line yet, or when dead copies make up more than half of the file, the file is
// rewritten whole (a temporary file renamed over it) with one line per name.
//
// The object opens its file on construction and keeps it until close(); every
// read and write is positioned explicitly, so the file handle's own position
// never matters.
class TextFileSystem
{
public:
    struct Entry
    {
        qint64 offset = 0;
        qint64 length = 0;
        bool operator==(const Entry &) const = default;
    };
    // Name to byte range, in header order: the order in which each name was
    // first added. Setting an existing name keeps its place. A header holds
    // at most a few dozen names, so a linear search beats any hashing.
    class Entries
    {
    public:
        using value_type = std::pair<QString, Entry>;
        using const_iterator = std::vector<value_type>::const_iterator;

        const_iterator begin() const { return _items.begin(); }
        const_iterator end() const { return _items.end(); }
        std::size_t size() const { return _items.size(); }
        bool empty() const { return _items.empty(); }
        bool contains(const QString &name) const { return find(name) != nullptr; }
        // Nothing when the name is absent.
        const Entry *find(const QString &name) const;
        // Throws std::out_of_range when the name is absent.
        const Entry &at(const QString &name) const;
        void set(const QString &name, const Entry &entry);
        bool operator==(const Entries &) const = default;

    private:
        std::vector<value_type> _items;
    };

    static constexpr qint64 headerSize = 1024;
    static constexpr qint64 separatorSize = 23;

    enum class OpenMode {
        // Opens the file, or creates it (with its missing directories) holding
        // an empty header.
        ReadWrite,
        // Opens an existing file for reading only; stores fail.
        ReadOnly,
        // Like ReadWrite, but a missing file is created only by the first
        // store, whole, so that no file without a record is ever left behind.
        CreateOnStore,
    };

    // Opens the file at path as mode says, then loads the header.
    explicit TextFileSystem(const QString &path, OpenMode mode = OpenMode::ReadWrite);
    ~TextFileSystem();
    TextFileSystem(const TextFileSystem &) = delete;
    TextFileSystem &operator=(const TextFileSystem &) = delete;

    const QString &path() const { return _path; }
    const Entries &entries() const { return _entries; }

    // The newest copy of the named entry, or nothing if the header has no such name.
    std::optional<QString> readEntry(const QString &name);
    // The same copy as stored, in UTF-8, without decoding it: for an entry of
    // megabytes whose reader checks the text itself.
    std::optional<QByteArray> readEntryBytes(const QString &name);
    // Both, for an entry that must not be larger than maxBytes: a larger one
    // throws RangeError naming the file, judged by the header before any of
    // the entry is read.
    std::optional<QString> readEntry(const QString &name, qint64 maxBytes);
    std::optional<QByteArray> readEntryBytes(const QString &name, qint64 maxBytes);
    // The largest "record" entry readers take. A record's JSON runs to
    // kilobytes, a long one with its notes to a few megabytes; reading and
    // parsing one of hundreds of megabytes would take gigabytes of memory.
    static constexpr qint64 maxRecordBytes = 64LL * 1024 * 1024;
    // Where the content of the named entry's newest copy lies (behind its
    // separator), or nothing if the header has no such name; and part of
    // the file within such a range. For a reader that needs a few bytes of
    // an entry of megabytes without reading it whole.
    std::optional<Entry> contentRange(const QString &name);
    QByteArray readContent(const Entry &range, qint64 from, qint64 count);
    // Writes a new copy at the end of the file and points the header at it.
    void appendEntry(const QString &name, const QString &content);
    // Stores a new copy of an entry the header already names. The old copy is
    // never overwritten: it stays until the header points past it.
    void updateLatestEntry(const QString &name, const QString &content);
    // Stores the entry, whether the header names it or not.
    void addOrUpdateEntry(const QString &name, const QString &content);
    // Writes the in-memory index to the header, whole.
    void saveIndex();
    // Replaces the in-memory index with the one in the header.
    void loadIndex();
    void close();

    // Bytes after the header that no index line covers.
    qint64 deadBytes() const;

private:
    void _ensureFileIsInitialized();
    void _open(QIODevice::OpenMode mode);
    void _store(const QString &name, const QString &content);
    void _logIndexLine(const QByteArray &line);
    void _makeDirectory();
    void _removeCreatedFile();
    void _rewriteWhole(const QString &name, const QByteArray &copy);
    void _setHeader(const QByteArray &header);

    void _checkOpen() const;
    void _checkArguments(const QString &name, const QString &content) const;
    Entry _checkedRange(const QString &name, const Entry &entry) const;
    void _checkSize(const QString &name, qint64 maxBytes);
    QByteArray _encodeIndex(const Entries &entries) const;
    qint64 _fileSize() const;
    void _openReader();
    void _closeReader();
    bool _isOpen() const;
    [[noreturn]] void _throwReaderError(const QString &action, int error) const;
    QByteArray _readStart();
    QByteArray _readAt(qint64 position, qint64 count);
    void _writeAt(qint64 position, const QByteArray &bytes);
    [[noreturn]] void _throwIoError(const QString &action) const;

    // How much of a file a reader takes in its first read.
    static constexpr qint64 readAhead = 16 * 1024;

    QString _path;
    std::unique_ptr<QFile> _file;
    OpenMode _mode = OpenMode::ReadWrite;
    Entries _entries;
    // The header as on disk, and where its last index line in force ends (just
    // past its line feed); -1 when no line may be added there safely.
    QByteArray _header;
    qint64 _linesEnd = -1;
    // A reader's first bytes of the file, as loadIndex read them, and the
    // file's size then.
    QByteArray _start;
    qint64 _readerSize = 0;
    // A reader's own handle of the file.
    int _fd = -1;
    // This object made the file and nothing has been stored in it yet.
    bool _created = false;
    bool _closed = false;
};
