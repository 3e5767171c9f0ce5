/*
 * Implements the record base class and its link type: conversion to and from JSON objects through
 * typed field readers whose errors name the key, and deferred saving. A setter calls
 * notifyOnUpdate, which binds a new record to the open store on its first change and then either
 * saves at once or starts a single-shot timer. When the timer fires, or flushPendingSave or
 * flushAllPendingSaves runs it early, save() hands the record to its sink and emits changed. A
 * process-wide set lists the records whose timer is running, and the destructor, onSaveTimer and
 * every flush keep it current.
 */
#include "ks_record.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/record_sink.h"
#include "records/task.h"
#include "store/store.h"
#include "util/errors.h"
#include "util/iso_time.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <unordered_set>

namespace {

// The logger is a function-local static, so it is built on the first log call rather than at
// program start.
const Logger &logger()
{
    static const Logger log = getLogger(QStringLiteral("KSRecord"));
    return log;
}

// Shared by every record and read each time a save timer starts, so a changed delay applies from
// the next timer on.
int g_saveDelayMs = 2000;

// The records whose save timer is running, so that every pending save can be
// written before a record set closes. Only the UI thread starts timers.
std::unordered_set<KSRecord *> &pendingRecords()
{
    static std::unordered_set<KSRecord *> records;
    return records;
}

QString quoted(const char *key)
{
    return QLatin1Char('"') + QString::fromUtf8(key) + QLatin1Char('"');
}

// What a stored value is, in the words a person uses for it.
QString kindOf(const Json &value)
{
    // Maps each JSON kind to the phrase used in TypeError messages; the default case covers kinds
    // with no phrase here by using the library's own type name.
    switch (value.type()) {
    case Json::value_t::string:
        return QStringLiteral("text");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("an integer");
    case Json::value_t::number_float:
        return QStringLiteral("a decimal number");
    case Json::value_t::boolean:
        return QStringLiteral("true or false");
    case Json::value_t::array:
        return QStringLiteral("a list");
    case Json::value_t::object:
        return QStringLiteral("an object");
    case Json::value_t::null:
        return QStringLiteral("null");
    default:
        return QString::fromUtf8(value.type_name());
    }
}

// Builds messages such as: The value of "_title" must be text, not an integer.
[[noreturn]] void throwWrongKind(const char *key, const char *expected, const Json &value)
{
    throw TypeError(QStringLiteral("The value of ") + quoted(key) + QStringLiteral(" must be ") +
                    QString::fromUtf8(expected) + QStringLiteral(", not ") + kindOf(value));
}

// Only finds the key: the caller checks the kind. A key that is present with a null value is
// returned as null, not treated as missing.
const Json &required(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw TypeError(QStringLiteral("The required key ") + quoted(key) + QStringLiteral(" is missing"));
    return *it;
}

// A JSON integer as a 64-bit value. Unsigned values above the signed range
// cannot be held by any of our fields.
qint64 toInt64(const Json &value, const char *key)
{
    // is_number_integer also holds for unsigned values, so a fraction such as 1.5 fails here while
    // a large unsigned value goes on to the range check.
    if (!value.is_number_integer())
        throwWrongKind(key, "an integer", value);
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // For example, 9223372036854775808 (2^63) arrives as unsigned and is one above the qint64
        // maximum, so it is a RangeError rather than a negative number.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            throw RangeError(QStringLiteral("The value of ") + quoted(key) +
                             QStringLiteral(" is out of range"));
        return static_cast<qint64>(u);
    }
    return value.get<qint64>();
}

int narrowToInt(qint64 value, const char *key)
{
    // For example, 3000000000 passes toInt64 but exceeds the int maximum of 2147483647, so reading
    // it into an int field is a RangeError.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw RangeError(QStringLiteral("The value of ") + quoted(key) + QStringLiteral(" is out of range"));
    return static_cast<int>(value);
}

// An optional sign followed by decimal digits, nothing else.
qint64 parseDecimal(const std::string &text, const char *key)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    bool negative = false;
    // At most one leading sign is taken. A lone "+" or "-", an empty text, spaces or a second sign
    // leave a non-digit or empty rest, and that is a FormatError.
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    const bool allDigits =
        begin != end && std::all_of(begin, end, [](char c) { return c >= '0' && c <= '9'; });
    if (!allDigits)
        throw FormatError(QStringLiteral("The value of ") + quoted(key) +
                          QStringLiteral(" is not a decimal integer: ") + toQString(text));
    // Parse the magnitude as unsigned so that the most negative value fits.
    std::uint64_t magnitude = 0;
    // from_chars reports result_out_of_range for digits beyond the uint64 range, and the limit
    // check then catches values between the qint64 maximum and that range.
    const auto [ptr, ec] = std::from_chars(begin, end, magnitude);
    // The limit is one larger for a negative value. For example, "-9223372036854775808" gives a
    // magnitude of 2^63, which equals the limit and returns the qint64 minimum without negating an
    // out-of-range value.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (ec != std::errc() || ptr != end || magnitude > limit)
        throw FormatError(QStringLiteral("The value of ") + quoted(key) +
                          QStringLiteral(" is out of range: ") + toQString(text));
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
    return static_cast<qint64>(magnitude);
}

// The date fields accept an integer or its decimal text.
qint64 readDateValue(const Json &value, const char *key)
{
    // Accepts either form so that dates stored as decimal text still read. A null or any other
    // kind falls through to a TypeError.
    if (value.is_number_integer())
        return toInt64(value, key);
    if (value.is_string())
        return parseDecimal(value.get_ref<const std::string &>(), key);
    throwWrongKind(key, "an integer or a decimal text", value);
}

// A missing key leaves into unchanged, so callers preload it with the current value. For an int
// field the value is narrowed after reading, and an out-of-range value is a RangeError.
template <typename T> void readDateField(const Json &object, const char *key, T &into)
{
    const auto it = object.find(key);
    if (it == object.end())
        return;
    const qint64 value = readDateValue(*it, key);
    if constexpr (std::is_same_v<T, int>)
        into = narrowToInt(value, key);
    else
        into = value;
}

} // namespace

// ---------------------------------------------------------------------------

namespace RecordType {

// The order matches the order in which create tries the type names.
const QStringList &all()
{
    static const QStringList names{Person, Note, Org, Meeting, Task, Project};
    return names;
}

// Exact, case-sensitive match: "Person" is not known, "person" is.
bool isKnown(const QString &type)
{
    return all().contains(type);
}

} // namespace RecordType

// ---------------------------------------------------------------------------

namespace JsonField {

QString text(const Json &object, const char *key)
{
    // A missing key and a wrong kind both raise TypeError, but with different messages.
    const Json &value = required(object, key);
    if (!value.is_string())
        throwWrongKind(key, "text", value);
    return toQString(value.get_ref<const std::string &>());
}

bool boolean(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    if (!value.is_boolean())
        throwWrongKind(key, "a boolean", value);
    return value.get<bool>();
}

qint64 integer64(const Json &object, const char *key)
{
    return toInt64(required(object, key), key);
}

// Reads through the 64-bit path first, so an integer that is too wide is reported as out of range
// rather than as the wrong kind.
int integer(const Json &object, const char *key)
{
    return narrowToInt(integer64(object, key), key);
}

QString optionalText(const Json &object, const char *key, const QString &fallback)
{
    const auto it = object.find(key);
    // A null value counts as absent here. The value is then looked up again by text(), which
    // applies the required-field kind check.
    if (it == object.end() || it->is_null())
        return fallback;
    return text(object, key);
}

bool optionalBoolean(const Json &object, const char *key, bool fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return boolean(object, key);
}

int optionalInteger(const Json &object, const char *key, int fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return integer(object, key);
}

const Json *optionalArray(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // An empty list is returned as a list, not as null, so callers can tell "clear" apart from
    // "leave as is".
    if (!it->is_array())
        throwWrongKind(key, "a list", *it);
    return &*it;
}

void requireObject(const Json &value, const char *what)
{
    // The message starts with the caller's what, e.g. "A record must be a JSON object, not a
    // list".
    if (!value.is_object())
        throw TypeError(QString::fromUtf8(what) + QStringLiteral(" must be a JSON object, not ") +
                        kindOf(value));
}

} // namespace JsonField

// ---------------------------------------------------------------------------

KSRecordLink::KSRecordLink() : _id(newUuid()), _createDate(nowMs()) {}

// Keeps tags unique; the order is the order of first addition.
void KSRecordLink::addTag(const QString &tag)
{
    if (!_tags.contains(tag))
        _tags.append(tag);
}

// The record's id, title and type are stored under "_recordId", "_title" and "_type". Tags are
// written as an array of strings and the creation time as an integer.
Json KSRecordLink::toMap() const
{
    Json tags = Json::array();
    for (const QString &tag : _tags)
        tags.push_back(toStd(tag));
    Json object = Json::object();
    object["_id"] = toStd(_id);
    object["_recordId"] = toStd(_recordId);
    object["_title"] = toStd(_recordTitle);
    object["_type"] = toStd(_recordType);
    object["_description"] = toStd(_description);
    object["_tags"] = std::move(tags);
    object["_createDate"] = _createDate;
    return object;
}

void KSRecordLink::fromMap(const Json &object)
{
    // Everything is read before anything is assigned: a link that fails to
    // read is left as it was.
    JsonField::requireObject(object, "A link");
    QString id = JsonField::text(object, "_id");
    QString recordId = JsonField::text(object, "_recordId");
    QString recordTitle = JsonField::text(object, "_title");
    QString recordType = JsonField::text(object, "_type");
    // A missing or null description keeps the link's current one; a string replaces it.
    QString description = JsonField::optionalText(object, "_description", _description);

    // A missing or null "_tags" keeps the current tags. A present list replaces them, with
    // duplicates dropped in first-seen order, so ["a","b","a"] reads as ["a","b"].
    QStringList tags = _tags;
    if (const Json *list = JsonField::optionalArray(object, "_tags")) {
        tags.clear();
        for (const Json &tag : *list) {
            if (!tag.is_string())
                throwWrongKind("_tags", "a list of texts", tag);
            const QString value = toQString(tag.get_ref<const std::string &>());
            if (!tags.contains(value))
                tags.append(value);
        }
    }
    qint64 createDate = _createDate;
    // Accepts an integer or its decimal text. If the key is missing, the current time is kept,
    // which for a freshly constructed link is its construction time.
    readDateField(object, "_createDate", createDate);

    _id = std::move(id);
    _recordId = std::move(recordId);
    _recordTitle = std::move(recordTitle);
    _recordType = std::move(recordType);
    _description = std::move(description);
    _tags = std::move(tags);
    _createDate = createDate;
}

// ---------------------------------------------------------------------------

KSRecord::KSRecord() : _id(newUuid())
{
    // Reading the clock once keeps the creation and last-update times equal and makes the calendar
    // day match the creation time.
    const qint64 now = nowMs();
    assignCreated(now);
    _lastUpdateDate = now;
}

// The title, path and other strings stay empty and _active keeps its default of true.
KSRecord::KSRecord(Unset) : _createDate(0), _lastUpdateDate(0), _createYear(0), _createMonth(0), _createDay(0)
{
}

KSRecord::~KSRecord()
{
    // Only a record that started a save timer was ever listed. Records are
    // also made and dropped on other threads (the rows of an index rebuild),
    // and those must not touch the list that the UI thread changes.
    if (_saveTimer)
        pendingRecords().erase(this);
}

void KSRecord::assignCreated(qint64 ms)
{
    _createDate = ms;
    // The day comes from the local time zone, so one instant can fall on different days in
    // different zones.
    const QDate local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    assignCreateDay(local.year(), local.month(), local.day());
}

void KSRecord::assignCreateDay(int year, int month, int day)
{
    _createYear = year;
    _createMonth = month;
    _createDay = day;
}

void KSRecord::setTitle(const QString &title)
{
    // Unlike updateField, this honours _suppressUpdates, so a caller can set a title without
    // scheduling a save.
    _title = title.isEmpty() ? QStringLiteral("Untitled") : title;
    if (!_suppressUpdates)
        notifyOnUpdate();
}

void KSRecord::setActive(bool active)
{
    _active = active;
    if (!_suppressUpdates)
        notifyOnUpdate();
}

Json KSRecord::toMap() const
{
    Json links = Json::array();
    for (const KSRecordLinkPtr &link : _links)
        links.push_back(link->toMap());
    Json object = Json::object();
    object["_id"] = toStd(_id);
    object["_title"] = toStd(_title);
    object["_type"] = toStd(_type);
    object["_path"] = toStd(_path);
    object["_createDate"] = _createDate;
    object["_lastUpdateDate"] = _lastUpdateDate;
    object["_createYear"] = _createYear;
    object["_createMonth"] = _createMonth;
    object["_createDay"] = _createDay;
    // The active flag is stored as the integer 1 or 0, not as a JSON boolean; fromMap reads it
    // back in the same form.
    object["_active"] = _active ? 1 : 0;
    object["_links"] = std::move(links);
    return object;
}

void KSRecord::fromMap(const Json &object)
{
    // Everything is read before anything is assigned: a record that fails to
    // read is left as it was.
    JsonField::requireObject(object, "A record");
    QString id = JsonField::text(object, "_id");
    QString title = JsonField::text(object, "_title");
    QString type = JsonField::text(object, "_type");
    // Notes and any type-specific fields are not read here; only the common fields are.
    QString path = JsonField::text(object, "_path");

    qint64 createDate = _createDate;
    qint64 lastUpdateDate = _lastUpdateDate;
    int createYear = _createYear;
    int createMonth = _createMonth;
    int createDay = _createDay;
    readDateField(object, "_createDate", createDate);
    readDateField(object, "_lastUpdateDate", lastUpdateDate);
    // The year, month and day are read as stored and are not recomputed from "_createDate", so the
    // two can disagree in a file.
    readDateField(object, "_createYear", createYear);
    readDateField(object, "_createMonth", createMonth);
    readDateField(object, "_createDay", createDay);

    bool active = _active;
    if (const auto it = object.find("_active"); it != object.end())
        active = it->is_number() && *it == 1;

    // Stays empty when "_links" is missing or null, so the current links are kept. An empty list
    // yields an empty vector and clears them.
    std::optional<std::vector<KSRecordLinkPtr>> links;
    if (const Json *list = JsonField::optionalArray(object, "_links")) {
        links.emplace();
        links->reserve(list->size());
        for (const Json &element : *list) {
            // Each link starts with a fresh id and the current time. The id is always overwritten,
            // and the time is overwritten unless "_createDate" is missing.
            auto link = std::make_shared<KSRecordLink>();
            link->fromMap(element);
            links->push_back(std::move(link));
        }
    }

    _id = std::move(id);
    _title = std::move(title);
    _type = std::move(type);
    _path = std::move(path);
    _createDate = createDate;
    _lastUpdateDate = lastUpdateDate;
    _createYear = createYear;
    _createMonth = createMonth;
    _createDay = createDay;
    _active = active;
    if (links)
        _links = std::move(*links);
}

QString KSRecord::toJson() const
{
    return dumpIndented(toMap());
}

void KSRecord::fromJson(const QString &text)
{
    // parseObject throws before fromMap runs, so text that is not JSON or not an object leaves the
    // record as it was.
    fromMap(parseObject(text));
}

Json KSRecord::parseObject(const QString &text)
{
    Json object;
    try {
        const QByteArray utf8 = text.toUtf8();
        object = Json::parse(utf8.constData(), utf8.constData() + utf8.size());
    } catch (const Json::parse_error &e) {
        // The parser's own text quotes the bytes it last read; a record file
        // reached through a link may be any file, so only the place is named.
        throw FormatError(QStringLiteral("The record is not valid JSON (at byte %1)").arg(e.byte));
    }
    JsonField::requireObject(object, "A record");
    return object;
}

QString KSRecord::dumpIndented(const Json &object)
{
    // Two-space indentation, with keys in the order the library's Json type keeps them.
    return toQString(object.dump(2));
}

std::shared_ptr<KSRecord> KSRecord::create(const QString &type)
{
    // An unknown type falls through to nullptr rather than throwing, so callers must check the
    // result.
    if (type == RecordType::Person)
        return std::make_shared<::Person>();
    if (type == RecordType::Note)
        return std::make_shared<::Note>();
    if (type == RecordType::Org)
        return std::make_shared<Organization>();
    if (type == RecordType::Meeting)
        return std::make_shared<::Meeting>();
    if (type == RecordType::Task)
        return std::make_shared<::Task>();
    if (type == RecordType::Project)
        return std::make_shared<::Project>();
    return nullptr;
}

std::shared_ptr<KSRecord> KSRecord::getRecord(const QString &text, const QString &type)
{
    std::shared_ptr<KSRecord> record = create(type);
    // For an unknown type nothing is parsed, so malformed text with an unknown type returns null
    // without an error.
    if (record)
        record->fromJson(text);
    return record;
}

// ---------------------------------------------------------------------------

int KSRecord::saveDelayMs()
{
    return g_saveDelayMs;
}

void KSRecord::setSaveDelayMs(int ms)
{
    // No bounds check; the value goes straight to QTimer::start on the next timer.
    g_saveDelayMs = ms;
}

bool KSRecord::hasPendingSave() const
{
    // False both before the first timer is created and after a single-shot timer has fired or been
    // stopped.
    return _saveTimer && _saveTimer->isActive();
}

void KSRecord::notifyOnUpdate(bool skipTimer)
{
    // The store open when a new record is first changed is the one it belongs to.
    if (!_sinkBound && !AppState::instance().hasSinkOverride()) {
        // If no store is open, the record stays unbound and sink() later falls back to the
        // application's record sink; binding is retried on the next change.
        if (std::shared_ptr<Store> store = AppState::instance().storePtr())
            bindSink(store);
    }
    // An immediate save does not stop a running timer, so a pending timer still fires and saves
    // again later.
    if (skipTimer) {
        saveGuarded();
        return;
    }
    // Changes are coalesced: three setters called within the delay give one save, 2000 ms after
    // the first by default, and later calls do not restart the timer.
    if (hasPendingSave())
        return; // the pending save stores this change too
    logger().info(QStringLiteral("Timer starting for ") + _title + QStringLiteral(" for object ") +
                  className());
    if (!_saveTimer) {
        // Created on first use, single-shot, and parented to the record so that it dies with it.
        _saveTimer = new QTimer(this);
        _saveTimer->setSingleShot(true);
        connect(_saveTimer, &QTimer::timeout, this, &KSRecord::onSaveTimer);
    }
    _saveTimer->start(g_saveDelayMs);
    // The record is listed only after its timer starts, which matches the destructor's rule of
    // erasing only when a timer exists.
    pendingRecords().insert(this);
}

void KSRecord::onSaveTimer()
{
    // Taken out of the set before saving, so a save that throws does not leave the record listed
    // with no timer running.
    pendingRecords().erase(this);
    saveGuarded();
}

void KSRecord::bindSink(std::weak_ptr<RecordSink> sink)
{
    // The sink is held weakly so the record does not keep a closed store alive; sink() detects a
    // store that has gone.
    _sink = std::move(sink);
    _sinkBound = true;
}

bool KSRecord::isBoundTo(const RecordSink &sink) const
{
    const std::shared_ptr<RecordSink> bound = _sink.lock();
    // False for an unbound record and for a record whose store has been destroyed.
    return bound && bound.get() == &sink;
}

void KSRecord::attachmentsChanged()
{
    // Goes through sink(), so it throws StateError when the bound store has gone.
    sink().attachmentsChanged(*this);
}

RecordSink &KSRecord::sink()
{
    AppState &state = AppState::instance();
    // A test's sink takes every save.
    if (state.hasSinkOverride() || !_sinkBound)
        return state.recordSink();
    // The pointer stays valid for the save: the state or the caller that closes
    // a record set flushes pending saves first, and the store is not dropped
    // while one of its saves runs.
    if (const std::shared_ptr<RecordSink> bound = _sink.lock())
        return *bound;
    throw StateError(QStringLiteral("Cannot save \"%1\": its record set has been closed").arg(_title));
}

void KSRecord::save()
{
    // The update time is set even when nothing is stored, and before the Person check.
    _lastUpdateDate = nowMs();
    // A Person that cannot be stored returns without emitting changed. Any other non-storable
    // record, including the base class, skips storing but still logs and emits changed.
    if (dynamic_cast<const ::Person *>(this) && !storable()) {
        logger().info(QStringLiteral("Person must have first and last name"));
        return;
    }
    if (storable())
        sink().storeRecord(*this);
    logger().info(QStringLiteral("Storing record: ") + _title);
    Q_EMIT changed();
}

void KSRecord::reloadFrom(const QString &text, const FileStamp &stamp)
{
    // If fromJson throws, the stamp is not updated and changed is not emitted.
    fromJson(text);
    _fileStamp = stamp;
    Q_EMIT changed();
}

void KSRecord::saveGuarded()
{
    // Saves run from timers and from setters called by Qt slots: an error must
    // stop here (the error banner shows it) and never unwind into Qt.
    try {
        // save() runs inside the try, so its log line and the changed signal are skipped when the
        // store throws.
        save();
    } catch (const std::exception &e) {
        logger().error(QString::fromUtf8(e.what()));
    } catch (...) {
        logger().error(QStringLiteral("Saving ") + _title + QStringLiteral(" failed"));
    }
}

void KSRecord::saveNow()
{
    // Unlike flushPendingSave, this saves even when no timer is pending and lets errors reach the
    // caller.
    if (_saveTimer)
        _saveTimer->stop();
    pendingRecords().erase(this);
    save();
}

void KSRecord::flushPendingSave()
{
    // Does nothing when no timer is running, so calling it from a destructor is cheap for a record
    // that was never changed.
    if (!hasPendingSave())
        return;
    _saveTimer->stop();
    pendingRecords().erase(this);
    saveGuarded();
}

void KSRecord::flushAllPendingSaves()
{
    // A copy: each save takes its record out of the set.
    const std::vector<KSRecord *> records(pendingRecords().begin(), pendingRecords().end());
    for (KSRecord *record : records) {
        // Skips any record that an earlier save in this loop already took out of the set.
        if (pendingRecords().contains(record))
            record->flushPendingSave();
    }
}

// ---------------------------------------------------------------------------

void KSRecord::addLink(const KSRecordLinkPtr &link)
{
    // Duplicates are not checked: adding a second link to the same target keeps both. The save is
    // immediate, with no timer.
    if (!link)
        throw ArgumentError("addLink needs a link");
    _links.push_back(link);
    if (!_suppressUpdates)
        notifyOnUpdate(true);
}

void KSRecord::removeLink(const QString &recordId)
{
    // A copy: the caller may pass the id of one of the links being removed.
    const QString target = recordId;
    // Removes every link to that record id, not only the first; an id with no links still triggers
    // a save.
    std::erase_if(_links, [&](const KSRecordLinkPtr &link) { return link->recordId() == target; });
    if (!_suppressUpdates)
        notifyOnUpdate(true);
}

void KSRecord::setLink(const KSRecordLinkPtr &link)
{
    if (!link)
        throw ArgumentError("setLink needs a link");
    // A copy: the caller may pass a reference to one of the links being removed.
    KSRecordLinkPtr newLink = link;
    const QString recordId = newLink->recordId();
    // Every existing link to the same target is replaced by the new one, which moves to the end of
    // the list.
    std::erase_if(_links, [&](const KSRecordLinkPtr &held) { return held->recordId() == recordId; });
    _links.push_back(std::move(newLink));
    if (!_suppressUpdates)
        notifyOnUpdate(true);
}

KSRecordLinkPtr KSRecord::getLinkByTag(const QString &tag) const
{
    const auto it = std::find_if(_links.begin(), _links.end(),
                                 [&](const KSRecordLinkPtr &link) { return link->hasTag(tag); });
    // The fallback link is new on each call, with its own id and the current time, so changes to
    // it never reach the record.
    return it != _links.end() ? *it : std::make_shared<KSRecordLink>();
}

std::vector<KSRecordLinkPtr> KSRecord::getLinksByTag(const QString &tag) const
{
    std::vector<KSRecordLinkPtr> result;
    // Keeps the links' order in _links; an empty result means that no link has the tag.
    std::copy_if(_links.begin(), _links.end(), std::back_inserter(result),
                 [&](const KSRecordLinkPtr &link) { return link->hasTag(tag); });
    return result;
}
