#include "store/store_file.h"

#include "util/errors.h"
#include "util/write_faults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace {

const QByteArray &separator()
{
    static const QByteArray bytes = QByteArrayLiteral("\n<!*****************!>\n");
    return bytes;
}

// Strict decoding: a stored file with broken UTF-8 is reported, never
// silently repaired with replacement characters. A leading byte-order mark is
// kept as a character so that what is returned is exactly what the bytes say.
std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A decimal integer with optional sign and surrounding white space. Anything
// else, including a value outside 64 bits, is not a number. View is
// QStringView or, for ASCII text, QLatin1StringView.
template <typename View> std::optional<qint64> parseDecimal(View field)
{
    field = field.trimmed();
    bool negative = false;
    if (!field.isEmpty() && (field.front() == QLatin1Char('-') || field.front() == QLatin1Char('+'))) {
        negative = field.front() == QLatin1Char('-');
        field = field.mid(1);
    }
    if (field.isEmpty())
        return std::nullopt;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char16_t c = field.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative)
        return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Dead copies are dropped by a whole rewrite once they make up more than half
// of the file and at least this much. The rewrite syncs a new file to disk,
// which costs far more than an append; below this size dead bytes cost little.
constexpr qint64 compactionMinimum = 64 * 1024;

QByteArray indexLine(const QString &name, const TextFileSystem::Entry &entry)
{
    return name.toUtf8() + ':' + QByteArray::number(entry.offset) + ':' + QByteArray::number(entry.length) +
           '\n';
}

// The index a header's text describes: the lines up to the first blank one,
// after the text is trimmed as a whole. View is QStringView or, for ASCII
// text, QLatin1StringView.
template <typename View> TextFileSystem::Entries parseIndexText(View text, const QString &path)
{
    text = text.trimmed();
    // Errors name the line, never its text: a record file reached through a
    // link may be any file, and its bytes must not end up in a message.
    TextFileSystem::Entries loaded;
    if (text.isEmpty())
        return loaded;
    const QLatin1Char colon(':');
    for (qsizetype from = 0, number = 1;; ++number) {
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), from);
        const View line = text.sliced(from, (lineFeed < 0 ? text.size() : lineFeed) - from);
        if (line.trimmed().isEmpty())
            break;
        // The name, the offset and the length; fields after them are ignored.
        const qsizetype first = line.indexOf(colon);
        const qsizetype second = first < 0 ? -1 : line.indexOf(colon, first + 1);
        if (second < 0)
            throw RangeError(QStringLiteral("Header line %1 of record file %2 has fewer than three fields")
                                 .arg(QString::number(number), path));
        const qsizetype third = line.indexOf(colon, second + 1);
        const std::optional<qint64> offset = parseDecimal(line.sliced(first + 1, second - first - 1));
        const std::optional<qint64> length =
            parseDecimal(third < 0 ? line.sliced(second + 1) : line.sliced(second + 1, third - second - 1));
        if (!offset || !length)
            throw FormatError(
                QStringLiteral("Header line %1 of record file %2 has an offset or length that is "
                               "not a decimal integer")
                    .arg(QString::number(number), path));
        loaded.set(line.first(first).toString(), TextFileSystem::Entry{*offset, *length});
        if (lineFeed < 0)
            break;
        from = lineFeed + 1;
    }
    return loaded;
}

TextFileSystem::Entries parseIndex(const QByteArray &bytes, const QString &path)
{
    // A header in ASCII, as every header the program writes, is read as it
    // stands: each byte is its own character, so decoding would change
    // nothing, and a rebuild reads a hundred thousand headers.
    if (std::all_of(bytes.cbegin(), bytes.cend(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return parseIndexText(QLatin1StringView(bytes), path);
    const std::optional<QString> decoded = decodeUtf8(bytes);
    if (!decoded)
        throw DecodeError(QStringLiteral("The header of record file %1 is not valid UTF-8").arg(path));
    return parseIndexText(QStringView(*decoded), path);
}

bool isBlank(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    return QString::fromUtf8(bytes.constData() + from, to - from).trimmed().isEmpty();
}

// Where the header's index lines end, just past the line feed of the last
// line that readers take; -1 when there is no such line or the last one has no
// line feed of its own.
qint64 indexLinesEnd(const QByteArray &header)
{
    qsizetype i = 0;
    const qsizetype n = header.size();
    while (i < n && std::strchr(" \t\n\r\v\f", header[i]) && header[i] != '\0')
        ++i;
    qint64 end = -1;
    while (i < n) {
        const qsizetype feed = header.indexOf('\n', i);
        const qsizetype lineEnd = feed < 0 ? n : feed;
        if (isBlank(header, i, lineEnd))
            break;
        if (feed < 0)
            return -1;
        end = feed + 1;
        i = feed + 1;
    }
    return end;
}

} // namespace

const TextFileSystem::Entry *TextFileSystem::Entries::find(const QString &name) const
{
    auto it = std::find_if(_items.begin(), _items.end(),
                           [&](const value_type &item) { return item.first == name; });
    return it == _items.end() ? nullptr : &it->second;
}

const TextFileSystem::Entry &TextFileSystem::Entries::at(const QString &name) const
{
    if (const Entry *entry = find(name))
        return *entry;
    throw std::out_of_range("No entry named " + name.toStdString());
}

void TextFileSystem::Entries::set(const QString &name, const Entry &entry)
{
    auto it = std::find_if(_items.begin(), _items.end(),
                           [&](const value_type &item) { return item.first == name; });
    if (it != _items.end())
        it->second = entry;
    else
        _items.emplace_back(name, entry);
}

TextFileSystem::TextFileSystem(const QString &path, OpenMode mode)
    : _path(path), _file(std::make_unique<QFile>(path)), _mode(mode)
{
    // A reader needs no look first: opening a missing file fails the same.
    const bool exists =
        mode == OpenMode::ReadOnly || QFileInfo::exists(_path) || QFileInfo(_path).isSymLink();
    if (mode == OpenMode::ReadOnly) {
        _openReader();
    } else if (exists) {
        // Unbuffered: every write reaches the operating system at once, so a
        // full disk shows up as a failed write here rather than at some later
        // flush.
        _open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered);
    } else if (mode == OpenMode::CreateOnStore) {
        // Nothing exists on disk until the first store writes the whole file.
        return;
    } else {
        _makeDirectory();
        _open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered);
        _created = true;
        try {
            _ensureFileIsInitialized();
        } catch (...) {
            _removeCreatedFile();
            throw;
        }
    }
    try {
        loadIndex();
    } catch (...) {
        // A constructor that throws runs no destructor: a reader's own
        // handle of the file is closed here.
        _closeReader();
        throw;
    }
}

TextFileSystem::~TextFileSystem()
{
    _closeReader();
}

// A reader opens the file with the system's calls where it can: a rebuild
// opens every record file, and the fewer calls a file takes, the sooner it
// is done. A file handle of Qt's makes two status calls on opening, and
// reading the start of a small file through it takes two reads.
void TextFileSystem::_openReader()
{
#ifdef Q_OS_UNIX
    // Without blocking, so that a named pipe among the record files cannot
    // hold the reader until someone writes to it; such a file is refused
    // when the start is read.
    _fd = ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (_fd < 0)
        _throwReaderError(QStringLiteral("open"), errno);
#else
    _open(QIODevice::ReadOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered);
#endif
}

void TextFileSystem::_closeReader()
{
#ifdef Q_OS_UNIX
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
#endif
}

bool TextFileSystem::_isOpen() const
{
#ifdef Q_OS_UNIX
    if (_mode == OpenMode::ReadOnly)
        return _fd >= 0;
#endif
    return _file->isOpen();
}

void TextFileSystem::_throwReaderError(const QString &action, int error) const
{
    throw IoError(QStringLiteral("Cannot %1 record file %2: %3").arg(action, _path, qt_error_string(error)));
}

void TextFileSystem::_open(QIODevice::OpenMode mode)
{
    if (!_file->open(mode))
        _throwIoError(mode & QIODevice::NewOnly ? QStringLiteral("create") : QStringLiteral("open"));
}

void TextFileSystem::_makeDirectory()
{
    const QString directory = QFileInfo(_path).absolutePath();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(directory).toStdString()),
                                        error);
    if (error)
        throw IoError(QStringLiteral("Cannot create the directory %1 for record file %2: %3")
                          .arg(directory, _path, QString::fromStdString(error.message())));
}

// A file this object created and that never received an entry is removed when
// a store fails, so that no empty record file outlives the failed create.
void TextFileSystem::_removeCreatedFile()
{
    _file->close();
    QFile::remove(_path);
    _created = false;
    _closed = true;
}

std::optional<QString> TextFileSystem::readEntry(const QString &name)
{
    _checkOpen();
    const Entry *found = _entries.find(name);
    if (!found)
        return std::nullopt;
    const Entry range = _checkedRange(name, *found);
    const QByteArray bytes = _readAt(range.offset, range.length);
    std::optional<QString> text = decodeUtf8(bytes);
    if (!text)
        throw DecodeError(
            QStringLiteral("Entry %1 of record file %2 is not valid UTF-8").arg(quoted(name), _path));
    if (bytes.startsWith(separator()))
        return text->mid(separatorSize);
    return text;
}

std::optional<QByteArray> TextFileSystem::readEntryBytes(const QString &name)
{
    _checkOpen();
    const Entry *found = _entries.find(name);
    if (!found)
        return std::nullopt;
    const Entry range = _checkedRange(name, *found);
    QByteArray bytes = _readAt(range.offset, range.length);
    if (bytes.startsWith(separator()))
        bytes.remove(0, separatorSize);
    return bytes;
}

void TextFileSystem::_checkSize(const QString &name, qint64 maxBytes)
{
    const Entry *found = _entries.find(name);
    if (!found)
        return;
    // The content follows a separator; without one it is at most one
    // separator longer, which no limit of megabytes notices.
    const qint64 content = found->length - separatorSize;
    if (content <= maxBytes)
        return;
    const auto megabytes = [](qint64 bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); };
    throw RangeError(QStringLiteral("Entry %1 of record file %2 is too large: %3 MB, at most %4 MB")
                         .arg(quoted(name), _path)
                         .arg(megabytes(content), 0, 'f', 1)
                         .arg(megabytes(maxBytes), 0, 'f', 0));
}

std::optional<QString> TextFileSystem::readEntry(const QString &name, qint64 maxBytes)
{
    _checkOpen();
    _checkSize(name, maxBytes);
    return readEntry(name);
}

std::optional<QByteArray> TextFileSystem::readEntryBytes(const QString &name, qint64 maxBytes)
{
    _checkOpen();
    _checkSize(name, maxBytes);
    return readEntryBytes(name);
}

std::optional<TextFileSystem::Entry> TextFileSystem::contentRange(const QString &name)
{
    _checkOpen();
    const Entry *found = _entries.find(name);
    if (!found)
        return std::nullopt;
    Entry range = _checkedRange(name, *found);
    if (range.length >= separatorSize && _readAt(range.offset, separatorSize) == separator()) {
        range.offset += separatorSize;
        range.length -= separatorSize;
    }
    return range;
}

QByteArray TextFileSystem::readContent(const Entry &range, qint64 from, qint64 count)
{
    _checkOpen();
    if (from < 0 || count < 0 || from > range.length)
        throw StateError(
            QStringLiteral("Bytes %1+%2 lie outside an entry of %3 bytes in record file %4")
                .arg(QString::number(from), QString::number(count), QString::number(range.length), _path));
    _checkedRange(QStringLiteral("(part)"), range);
    return _readAt(range.offset + from, std::min(count, range.length - from));
}

void TextFileSystem::appendEntry(const QString &name, const QString &content)
{
    _store(name, content);
}

void TextFileSystem::updateLatestEntry(const QString &name, const QString &content)
{
    _checkOpen();
    _checkArguments(name, content);
    const Entry *found = _entries.find(name);
    if (!found)
        throw StateError(QStringLiteral("Record file %1 has no entry %2 to update").arg(_path, quoted(name)));
    // A range inside the header or past the end is the malformed header it is.
    _checkedRange(name, *found);
    _store(name, content);
}

void TextFileSystem::addOrUpdateEntry(const QString &name, const QString &content)
{
    _store(name, content);
}

void TextFileSystem::_store(const QString &name, const QString &content)
{
    _checkOpen();
    _checkArguments(name, content);
    if (_mode == OpenMode::ReadOnly)
        throw StateError(QStringLiteral("Record file %1 is open for reading only").arg(_path));

    const QByteArray copy = separator() + content.toUtf8();
    const qint64 size = _fileSize();
    const qint64 end = std::max(size, headerSize);
    Entries updated = _entries;
    updated.set(name, Entry{end, copy.size()});
    // Throws when the index outgrows the header, before anything is written.
    _encodeIndex(updated);

    const qint64 newSize = end + copy.size();
    qint64 live = headerSize;
    for (const auto &[entryName, entry] : updated)
        live += std::clamp<qint64>(entry.length, 0, newSize);
    const qint64 dead = newSize - live;
    const QByteArray line = indexLine(name, updated.at(name));
    const bool whole = !_file->isOpen() || size < headerSize || _linesEnd <= 0 ||
                       _linesEnd + 1 + line.size() > headerSize ||
                       (dead * 2 > newSize && dead >= compactionMinimum);
    try {
        if (whole) {
            _rewriteWhole(name, copy);
        } else {
            // The new copy lands behind everything the header points to, and
            // the header takes it only once it is complete.
            _writeAt(end, copy);
            _logIndexLine(line);
            _entries = std::move(updated);
        }
    } catch (...) {
        if (_created && _file->isOpen())
            _removeCreatedFile();
        throw;
    }
    _created = false;
}

void TextFileSystem::_logIndexLine(const QByteArray &line)
{
    // "\n", the line, then spaces to the end of the header, over whatever an
    // earlier, interrupted store may have left there. Its first byte makes a
    // blank line, which hides everything behind it from readers.
    QByteArray prepared(headerSize - _linesEnd, ' ');
    prepared[0] = '\n';
    std::memcpy(prepared.data() + 1, line.constData(), static_cast<size_t>(line.size()));
    _writeAt(_linesEnd, prepared);
    // One byte puts the line in force: the line feed of the last line in
    // force turns into a space, the prepared line feed ends that line instead,
    // and the blank line is gone.
    _writeAt(_linesEnd - 1, QByteArray(1, ' '));

    _header.replace(_linesEnd, prepared.size(), prepared);
    _header[_linesEnd - 1] = ' ';
    _linesEnd += 1 + line.size();
}

void TextFileSystem::_rewriteWhole(const QString &name, const QByteArray &copy)
{
    // Every name keeps its place; the others keep their bytes exactly.
    Entries entries;
    QByteArray body;
    qint64 offset = headerSize;
    const auto add = [&](const QString &entryName, const QByteArray &bytes) {
        entries.set(entryName, Entry{offset, bytes.size()});
        body += bytes;
        offset += bytes.size();
    };
    for (const auto &[entryName, entry] : _entries) {
        if (entryName == name) {
            add(name, copy);
        } else {
            const Entry range = _checkedRange(entryName, entry);
            add(entryName, _readAt(range.offset, range.length));
        }
    }
    if (!entries.contains(name))
        add(name, copy);
    const QByteArray header = _encodeIndex(entries);

    if (!_file->isOpen())
        _makeDirectory();
    // A temporary file beside the record file, renamed over it once it is
    // complete; its name does not end in ".dat", so no listing takes it for a
    // record. Not synced to disk, like every other write of this file: a
    // rename over a file is what survives a kill or a full disk.
    const QString temporary = _path + QStringLiteral(".tmp-%1").arg(QCoreApplication::applicationPid());
    struct Remover
    {
        QString path;
        bool keep = false;
        ~Remover()
        {
            if (!keep)
                QFile::remove(path);
        }
    } remover{temporary};
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw IoError(QStringLiteral("Cannot write record file %1: %2").arg(_path, out.errorString()));
    const QByteArray bytes = header + body;
    const qint64 allowed = WriteFaults::take(bytes.size());
    const qint64 written = out.write(bytes.constData(), allowed);
    if (written != bytes.size()) {
        const QString reason = written < allowed
                                   ? out.errorString()
                                   : QStringLiteral("only %1 of %2 bytes written")
                                         .arg(QString::number(written), QString::number(bytes.size()));
        throw IoError(QStringLiteral("Cannot write record file %1: %2").arg(_path, reason));
    }
    if (_file->isOpen())
        out.setPermissions(_file->permissions());
    out.close();
    if (WriteFaults::take(1) < 1)
        throw IoError(QStringLiteral("Cannot write record file %1: stopped before replacing it").arg(_path));
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary).toStdString()),
                            std::filesystem::path(QFile::encodeName(_path).toStdString()), error);
    if (error)
        throw IoError(QStringLiteral("Cannot write record file %1: %2")
                          .arg(_path, QString::fromStdString(error.message())));
    remover.keep = true;

    // The old handle still shows the replaced file.
    _file->close();
    _file = std::make_unique<QFile>(_path);
    _open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered);
    _entries = std::move(entries);
    _setHeader(header);
}

void TextFileSystem::saveIndex()
{
    _checkOpen();
    const QByteArray header = _encodeIndex(_entries);
    _writeAt(0, header);
    _setHeader(header);
}

qint64 TextFileSystem::deadBytes() const
{
    const qint64 size = _fileSize();
    qint64 live = 0;
    for (const auto &[name, entry] : _entries)
        live += std::clamp<qint64>(entry.length, 0, size);
    return std::max<qint64>(0, size - headerSize - live);
}

void TextFileSystem::loadIndex()
{
    _checkOpen();
    if (_mode == OpenMode::ReadOnly) {
        // A reader takes the file's first bytes in one read: the header and,
        // in most files, every entry. What it reads later comes from the
        // same snapshot where it can, so the header and the entries it
        // names are read together.
        _start.clear();
        _start = _readStart();
        _entries = parseIndex(_start.left(headerSize), _path);
        return;
    }
    const QByteArray bytes = _readAt(0, std::min(_fileSize(), headerSize));
    _entries = parseIndex(bytes, _path);
    _setHeader(bytes);
}

void TextFileSystem::_setHeader(const QByteArray &header)
{
    _header = header;
    _linesEnd = -1;
    if (header.size() != headerSize)
        return;
    const qint64 end = indexLinesEnd(header);
    // Lines may be added behind end only when the lines before it are exactly
    // the index in force.
    if (end > 0 && parseIndex(header.left(end), _path) == _entries)
        _linesEnd = end;
}

void TextFileSystem::close()
{
    _closed = true;
    _closeReader();
    if (_file)
        _file->close();
}

void TextFileSystem::_ensureFileIsInitialized()
{
    _writeAt(0, QByteArray(headerSize, ' '));
}

void TextFileSystem::_checkOpen() const
{
    // A file still to be made by its first store counts as open.
    const bool pending = _mode == OpenMode::CreateOnStore && !_closed;
    if (_closed || (!_isOpen() && !pending))
        throw StateError(QStringLiteral("Record file %1 is closed").arg(_path));
}

void TextFileSystem::_checkArguments(const QString &name, const QString &content) const
{
    if (name.isEmpty() || content.isEmpty())
        throw ArgumentError("Name and content cannot be empty");
    // The header is "name:offset:length" lines whose text is trimmed as a
    // whole, so these names could not be read back as they were written.
    if (name.contains(u':') || name.contains(u'\n'))
        throw ArgumentError(
            QStringLiteral("Entry name %1 cannot contain ':' or a line feed").arg(quoted(name)));
    if (name.front().isSpace())
        throw ArgumentError(QStringLiteral("Entry name %1 cannot start with white space").arg(quoted(name)));
}

TextFileSystem::Entry TextFileSystem::_checkedRange(const QString &name, const Entry &entry) const
{
    const qint64 size = _fileSize();
    if (entry.offset < headerSize || entry.offset > size || entry.length < 0 ||
        entry.length > size - entry.offset)
        throw FormatError(QStringLiteral("The header of record file %1 gives entry %2 the range %3+%4, which "
                                         "lies outside the entry area (bytes %5 to %6)")
                              .arg(_path, quoted(name), QString::number(entry.offset),
                                   QString::number(entry.length), QString::number(headerSize),
                                   QString::number(size)));
    return entry;
}

QByteArray TextFileSystem::_encodeIndex(const Entries &entries) const
{
    QByteArray text;
    for (const auto &[name, entry] : entries) {
        text += name.toUtf8();
        text += ':';
        text += QByteArray::number(entry.offset);
        text += ':';
        text += QByteArray::number(entry.length);
        text += '\n';
    }
    if (text.size() > headerSize)
        throw RangeError(
            QStringLiteral("The index of record file %1 needs %2 bytes but the header holds only %3")
                .arg(_path, QString::number(text.size()), QString::number(headerSize)));
    text.append(QByteArray(headerSize - text.size(), ' '));
    return text;
}

qint64 TextFileSystem::_fileSize() const
{
    if (!_isOpen())
        return 0;
    // A reader works on the size it found when it read the start.
    if (_mode == OpenMode::ReadOnly)
        return _readerSize;
    return _file->size();
}

QByteArray TextFileSystem::_readStart()
{
    // Read into a buffer kept by the thread, so that the bytes are copied
    // once into a block of their own size: most record files are far
    // smaller than the read.
    thread_local std::array<char, readAhead> buffer;
#ifdef Q_OS_UNIX
    ssize_t count;
    do
        count = ::pread(_fd, buffer.data(), readAhead, 0);
    while (count < 0 && errno == EINTR);
    // A read of a regular file that comes back short has met the end of the
    // file, which gives its size without another call: so it goes for most
    // record files. An empty or a long file, or one that cannot be read (a
    // named pipe cannot), is looked at.
    if (count > 0 && count < readAhead) {
        _readerSize = count;
        return QByteArray(buffer.data(), count);
    }
    const int readError = count < 0 ? errno : 0;
    struct stat status;
    if (::fstat(_fd, &status) != 0)
        _throwReaderError(QStringLiteral("read"), errno);
    if (S_ISDIR(status.st_mode))
        _throwReaderError(QStringLiteral("open"), EISDIR);
    if (!S_ISREG(status.st_mode))
        throw IoError(QStringLiteral("Cannot open record file %1: it is not a regular file").arg(_path));
    if (readError != 0)
        _throwReaderError(QStringLiteral("read"), readError);
    _readerSize = status.st_size;
    return QByteArray(buffer.data(), std::min<qint64>(count, _readerSize));
#else
    if (_file->pos() != 0 && !_file->seek(0))
        _throwIoError(QStringLiteral("seek in"));
    const qint64 count = _file->read(buffer.data(), readAhead);
    if (count < 0)
        _throwIoError(QStringLiteral("read"));
    _readerSize = count < readAhead ? count : _file->size();
    return QByteArray(buffer.data(), count);
#endif
}

QByteArray TextFileSystem::_readAt(qint64 position, qint64 count)
{
    if (position >= 0 && count >= 0 && position + count <= _start.size())
        return _start.mid(position, count);
#ifdef Q_OS_UNIX
    if (_mode == OpenMode::ReadOnly) {
        QByteArray bytes(count, Qt::Uninitialized);
        qint64 done = 0;
        while (done < count) {
            const ssize_t got = ::pread(_fd, bytes.data() + done, static_cast<size_t>(count - done),
                                        static_cast<off_t>(position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                _throwReaderError(QStringLiteral("read"), errno);
            if (got == 0)
                throw IoError(
                    QStringLiteral("Cannot read record file %1: expected %2 bytes at offset %3, got %4")
                        .arg(_path, QString::number(count), QString::number(position),
                             QString::number(done)));
            done += got;
        }
        return bytes;
    }
#endif
    if (_file->pos() != position && !_file->seek(position))
        _throwIoError(QStringLiteral("seek in"));
    const QByteArray bytes = _file->read(count);
    if (bytes.size() != count) {
        if (_file->error() != QFileDevice::NoError)
            _throwIoError(QStringLiteral("read"));
        throw IoError(QStringLiteral("Cannot read record file %1: expected %2 bytes at offset %3, got %4")
                          .arg(_path, QString::number(count), QString::number(position),
                               QString::number(bytes.size())));
    }
    return bytes;
}

void TextFileSystem::_writeAt(qint64 position, const QByteArray &bytes)
{
    if (!_file->seek(position))
        _throwIoError(QStringLiteral("seek in"));
    const qint64 allowed = WriteFaults::take(bytes.size());
    const qint64 written = _file->write(bytes.constData(), allowed);
    if (written != bytes.size()) {
        if (written < 0 || written < allowed)
            _throwIoError(QStringLiteral("write"));
        throw IoError(QStringLiteral("Cannot write record file %1: only %2 of %3 bytes written at offset %4")
                          .arg(_path, QString::number(written), QString::number(bytes.size()),
                               QString::number(position)));
    }
}

void TextFileSystem::_throwIoError(const QString &action) const
{
    throw IoError(QStringLiteral("Cannot %1 record file %2: %3").arg(action, _path, _file->errorString()));
}
