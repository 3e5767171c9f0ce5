#include "store/store_file.h"

#include "util/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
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
// else, including a value outside 64 bits, is not a number.
std::optional<qint64> parseDecimal(QStringView field)
{
    field = field.trimmed();
    bool negative = false;
    if (!field.isEmpty() && (field.front() == u'-' || field.front() == u'+')) {
        negative = field.front() == u'-';
        field = field.mid(1);
    }
    if (field.isEmpty())
        return std::nullopt;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (QChar c : field) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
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

TextFileSystem::TextFileSystem(const QString &path) : _path(path), _file(std::make_unique<QFile>(path))
{
    // Unbuffered: every write reaches the operating system at once, so a full
    // disk shows up as a failed write here rather than at some later flush.
    if (QFileInfo::exists(_path) || QFileInfo(_path).isSymLink()) {
        if (!_file->open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
            _throwIoError(QStringLiteral("open"));
    } else {
        const QString directory = QFileInfo(_path).absolutePath();
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(directory).toStdString()),
                                            error);
        if (error)
            throw IoError(QStringLiteral("Cannot create the directory %1 for record file %2: %3")
                              .arg(directory, _path, QString::fromStdString(error.message())));
        if (!_file->open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
            _throwIoError(QStringLiteral("create"));
        _ensureFileIsInitialized();
    }
    loadIndex();
}

TextFileSystem::~TextFileSystem() = default;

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

void TextFileSystem::appendEntry(const QString &name, const QString &content)
{
    _checkOpen();
    _checkArguments(name, content);
    const QByteArray bytes = separator() + content.toUtf8();
    // A file cut short inside its header still gets its entries behind byte
    // 1024; anything lower would be overwritten by the next header write.
    const qint64 end = std::max(_fileSize(), headerSize);

    Entries updated = _entries;
    updated.set(name, Entry{end, bytes.size()});
    // Encoding throws when the index outgrows the header; doing it before any
    // write leaves the file untouched on that failure.
    const QByteArray header = _encodeIndex(updated);

    _padShortHeader();
    // Entry first: if the header write never happens, the old header still
    // describes old copies that are intact.
    _writeAt(end, bytes);
    _writeAt(0, header);
    _entries = std::move(updated);
}

void TextFileSystem::updateLatestEntry(const QString &name, const QString &content)
{
    _checkOpen();
    _checkArguments(name, content);
    const Entry *found = _entries.find(name);
    if (!found)
        throw StateError(
            QStringLiteral("Record file %1 has no entry %2 to update in place").arg(_path, quoted(name)));
    // An offset inside the header or past the end would make this write
    // destroy the header or leave a hole; refuse it as the malformed header it is.
    const Entry current = _checkedRange(name, *found);
    const QByteArray bytes = separator() + content.toUtf8();

    Entries updated = _entries;
    updated.set(name, Entry{current.offset, bytes.size()});
    const QByteArray header = _encodeIndex(updated);

    _writeAt(current.offset, bytes);
    _writeAt(0, header);
    _entries = std::move(updated);
}

void TextFileSystem::addOrUpdateEntry(const QString &name, const QString &content)
{
    _checkOpen();
    _checkArguments(name, content);
    const Entry *found = _entries.find(name);
    // Only a copy that lies wholly in the entry area and ends exactly at the
    // end of the file is rewritten in place; a malformed range gets a fresh
    // copy, which also repairs the header.
    if (found && found->offset >= headerSize && found->length >= 0 &&
        found->length == _fileSize() - found->offset)
        updateLatestEntry(name, content);
    else
        appendEntry(name, content);
}

void TextFileSystem::saveIndex()
{
    _checkOpen();
    _writeAt(0, _encodeIndex(_entries));
}

void TextFileSystem::loadIndex()
{
    _checkOpen();
    const QByteArray bytes = _readAt(0, std::min(_fileSize(), headerSize));
    const std::optional<QString> decoded = decodeUtf8(bytes);
    if (!decoded)
        throw DecodeError(QStringLiteral("The header of record file %1 is not valid UTF-8").arg(_path));
    const QString text = decoded->trimmed();

    // Errors name the line, never its text: a record file reached through a
    // link may be any file, and its bytes must not end up in a message.
    Entries loaded;
    if (!text.isEmpty()) {
        const QList<QStringView> lines = QStringView(text).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringView line = lines[i];
            if (line.trimmed().isEmpty())
                break;
            const QList<QStringView> fields = line.split(u':');
            if (fields.size() < 3)
                throw RangeError(
                    QStringLiteral("Header line %1 of record file %2 has fewer than three fields")
                        .arg(QString::number(i + 1), _path));
            const std::optional<qint64> offset = parseDecimal(fields[1]);
            const std::optional<qint64> length = parseDecimal(fields[2]);
            if (!offset || !length)
                throw FormatError(
                    QStringLiteral("Header line %1 of record file %2 has an offset or length that is not a "
                                   "decimal integer")
                        .arg(QString::number(i + 1), _path));

            loaded.set(fields[0].toString(), Entry{*offset, *length});
        }
    }
    _entries = std::move(loaded);
}

void TextFileSystem::close()
{
    if (_file)
        _file->close();
}

void TextFileSystem::_ensureFileIsInitialized()
{
    _writeAt(0, QByteArray(headerSize, ' '));
}

void TextFileSystem::_checkOpen() const
{
    if (!_file->isOpen())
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

// Fills a header cut short with spaces. Writing the entry behind byte 1024
// would otherwise leave a hole of zero bytes there, and should the header write
// that follows fail, the old index text would no longer parse.
void TextFileSystem::_padShortHeader()
{
    const qint64 size = _fileSize();
    if (size < headerSize)
        _writeAt(size, QByteArray(headerSize - size, ' '));
}

qint64 TextFileSystem::_fileSize() const
{
    return _file->size();
}

QByteArray TextFileSystem::_readAt(qint64 position, qint64 count)
{
    if (!_file->seek(position))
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
    const qint64 written = _file->write(bytes);
    if (written != bytes.size()) {
        if (written < 0)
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
