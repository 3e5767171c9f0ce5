#pragma once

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
// in the order they were written. Built for cheap appends and for rewriting
// the most recently written entry in place; nothing is ever removed.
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

    private:
        std::vector<value_type> _items;
    };

    static constexpr qint64 headerSize = 1024;
    static constexpr qint64 separatorSize = 23;

    // Opens the file at path, or creates it (with its missing directories)
    // holding an empty header, then loads the header.
    explicit TextFileSystem(const QString &path);
    ~TextFileSystem();
    TextFileSystem(const TextFileSystem &) = delete;
    TextFileSystem &operator=(const TextFileSystem &) = delete;

    const QString &path() const { return _path; }
    const Entries &entries() const { return _entries; }

    // The newest copy of the named entry, or nothing if the header has no such name.
    std::optional<QString> readEntry(const QString &name);
    // Writes a new copy at the end of the file and points the header at it.
    void appendEntry(const QString &name, const QString &content);
    // Overwrites the named entry's copy in place, starting at its offset.
    void updateLatestEntry(const QString &name, const QString &content);
    // Rewrites the entry in place when its copy is the last thing in the file,
    // otherwise appends a new copy.
    void addOrUpdateEntry(const QString &name, const QString &content);
    // Writes the in-memory index to the header.
    void saveIndex();
    // Replaces the in-memory index with the one in the header.
    void loadIndex();
    void close();

private:
    void _ensureFileIsInitialized();

    void _checkOpen() const;
    void _checkArguments(const QString &name, const QString &content) const;
    Entry _checkedRange(const QString &name, const Entry &entry) const;
    QByteArray _encodeIndex(const Entries &entries) const;
    void _padShortHeader();
    qint64 _fileSize() const;
    QByteArray _readAt(qint64 position, qint64 count);
    void _writeAt(qint64 position, const QByteArray &bytes);
    [[noreturn]] void _throwIoError(const QString &action) const;

    QString _path;
    std::unique_ptr<QFile> _file;
    Entries _entries;
};
