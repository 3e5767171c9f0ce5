#pragma once

#include "util/file_stamp.h"
#include "util/json.h"
#include "util/uuid.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTimer;
class RecordSink;

// The record type names, as "_type" holds them in files, index and queries.
namespace RecordType {
inline const QString Person = QStringLiteral("person");
inline const QString Note = QStringLiteral("note");
inline const QString Org = QStringLiteral("org");
inline const QString Meeting = QStringLiteral("meeting");
inline const QString Task = QStringLiteral("task");
inline const QString Project = QStringLiteral("project");
// The six names, in the order the record factory tries them.
const QStringList &all();
bool isKnown(const QString &type);
} // namespace RecordType

// The link tags the views use.
namespace LinkTag {
inline const QString Attendee = QStringLiteral("Attendee");
inline const QString Member = QStringLiteral("Member");
inline const QString Manager = QStringLiteral("Manager");
inline const QString ParentOrg = QStringLiteral("Parent Org");
inline const QString Owner = QStringLiteral("Owner");
inline const QString Project = QStringLiteral("Project");
inline const QString ProjectTask = QStringLiteral("ProjectTask");
inline const QString MeetingTask = QStringLiteral("MeetingTask");
inline const QString Link = QStringLiteral("Link");
} // namespace LinkTag

// Typed readers of the fields of a record's JSON object, shared by the record
// types. Every error names the key. Booleans must be JSON booleans and
// integers JSON integers (a fraction is a TypeError); an integer outside the
// range of the field is a RangeError.
namespace JsonField {
// Required: a missing key or a value of another kind is a TypeError.
QString text(const Json &object, const char *key);
bool boolean(const Json &object, const char *key);
int integer(const Json &object, const char *key);
qint64 integer64(const Json &object, const char *key);
// Optional: a missing or null key gives the fallback; another kind is a TypeError.
QString optionalText(const Json &object, const char *key, const QString &fallback = {});
bool optionalBoolean(const Json &object, const char *key, bool fallback = false);
int optionalInteger(const Json &object, const char *key, int fallback = 0);
// The list under key, or null when the key is missing or null; TypeError when
// the value is not a list.
const Json *optionalArray(const Json &object, const char *key);
// The elements of a list must be objects: TypeError otherwise.
void requireObject(const Json &value, const char *what);
} // namespace JsonField

// One directed, tagged link, held by its source record; the target is named by id.
class KSRecordLink
{
public:
    KSRecordLink();
    // A link with no id and no time, for a reader that sets every field.
    struct Unset
    {
    };
    explicit KSRecordLink(Unset) : _createDate(0) {}

    const QString &id() const { return _id; }
    const QString &recordId() const { return _recordId; }
    const QString &recordTitle() const { return _recordTitle; }
    const QString &recordType() const { return _recordType; }
    const QString &description() const { return _description; }
    const QStringList &tags() const { return _tags; }
    qint64 createDate() const { return _createDate; }

    void setId(const QString &id) { _id = id; }
    void setRecordId(const QString &id) { _recordId = id; }
    void setRecordTitle(const QString &title) { _recordTitle = title; }
    void setRecordType(const QString &type) { _recordType = type; }
    void setDescription(const QString &description) { _description = description; }
    void setCreateDate(qint64 ms) { _createDate = ms; }

    // Appends the tag unless it is already there.
    void addTag(const QString &tag);
    bool hasTag(const QString &tag) const { return _tags.contains(tag); }

    Json toMap() const;
    // Throws TypeError / FormatError as the record's fromMap does.
    void fromMap(const Json &object);

private:
    QString _id;
    QString _recordId;
    QString _recordTitle;
    QString _recordType;
    QString _description;
    QStringList _tags;
    qint64 _createDate;
};

using KSRecordLinkPtr = std::shared_ptr<KSRecordLink>;

// The base of every record: identity, title, type, times, active flag and
// outgoing links; JSON conversion; change notification and saving.
//
// Records are shared between every card, frame and dialog that shows them
// (std::shared_ptr) and notify their listeners through changed(). A record
// saves into the store it was read from (or, for a new record, the store that
// was open when it was first changed), never into a store opened later.
class KSRecord : public QObject, public std::enable_shared_from_this<KSRecord>
{
    Q_OBJECT
public:
    KSRecord();
    ~KSRecord() override;
    // A record with no id and no times, for a reader that sets every field:
    // it saves making an id and reading the clock and the time zone.
    struct Unset
    {
    };
    explicit KSRecord(Unset);

    const QString &id() const { return _id; }
    const QString &title() const { return _title; }
    const QString &type() const { return _type; }
    const QString &path() const { return _path; }
    qint64 createDate() const { return _createDate; }
    qint64 lastUpdateDate() const { return _lastUpdateDate; }
    int createYear() const { return _createYear; }
    int createMonth() const { return _createMonth; }
    int createDay() const { return _createDay; }
    bool active() const { return _active; }
    const std::vector<KSRecordLinkPtr> &links() const { return _links; }
    // The rich-text notes every record type keeps: the editor's document as
    // JSON text. Each type writes them at its own place in its file.
    const QString &notes() const { return _notes; }
    bool suppressUpdates() const { return _suppressUpdates; }

    // The title setter: an empty title becomes "Untitled"; schedules a save.
    void setTitle(const QString &title);
    // Schedules a save.
    void setActive(bool active);
    // Schedules a save.
    void setNotes(const QString &notes) { updateField(_notes, notes); }
    void setSuppressUpdates(bool suppress) { _suppressUpdates = suppress; }

    // Direct assignments, for readers, copies and views that set up a record
    // before it is first shown; none of them schedules a save.
    void assignId(const QString &id) { _id = id; }
    void assignTitle(const QString &title) { _title = title; }
    void assignType(const QString &type) { _type = type; }
    void assignPath(const QString &path) { _path = path; }
    void assignCreateDate(qint64 ms) { _createDate = ms; }
    void assignLastUpdateDate(qint64 ms) { _lastUpdateDate = ms; }
    // Sets the creation time and the local calendar day derived from it.
    void assignCreated(qint64 ms);
    void assignCreateDay(int year, int month, int day);
    void assignActive(bool active) { _active = active; }
    void assignLinks(std::vector<KSRecordLinkPtr> links) { _links = std::move(links); }
    void assignNotes(QString notes) { _notes = std::move(notes); }

    // The common fields as a JSON object, in the stored key order.
    Json toMap() const;
    // Fills the common fields. Throws TypeError or FormatError.
    void fromMap(const Json &object);

    // The full JSON text of the record as stored in its file.
    virtual QString toJson() const;
    // Fills a freshly constructed record from its JSON text.
    virtual void fromJson(const QString &text);
    // The record's class name, as it appears in log lines ("Task").
    virtual QString className() const { return QStringLiteral("KSRecord"); }

    // A new record of the class named by type, filled from text; null for an
    // unknown type. Throws what the class's fromJson throws.
    static std::shared_ptr<KSRecord> getRecord(const QString &text, const QString &type);
    // A new, empty record of the class named by type; null for an unknown type.
    static std::shared_ptr<KSRecord> create(const QString &type);

    // Schedules a save: at once with skipTimer, else after the save delay
    // unless a save timer is already pending.
    void notifyOnUpdate(bool skipTimer = false);
    // Stores the record through the application's store and notifies listeners.
    // Throws what the store throws.
    void save();
    bool hasPendingSave() const;
    // Runs a pending timer save now; nothing happens when none is pending.
    void flushPendingSave();
    // Stores the record now, in place of any pending timer save, for a
    // caller that changed several fields at once and wants a failure
    // reported to it. Throws what the store throws.
    void saveNow();
    // Runs the pending saves of every record in the process, each into its
    // own store: before a record set is closed and before the program ends.
    static void flushAllPendingSaves();

    // Where this record's saves go. A store binds the records it reads; a new
    // record is bound to the open store by its first change. A record whose
    // store has gone refuses to save rather than write into another set.
    void bindSink(std::weak_ptr<RecordSink> sink);
    // Tells the store the record saves into that its attached files changed.
    void attachmentsChanged();
    bool isBoundTo(const RecordSink &sink) const;

    void addLink(const KSRecordLinkPtr &link);
    void removeLink(const QString &recordId);
    void setLink(const KSRecordLinkPtr &link);
    // The first link with the tag, or a new empty link (not added) when none.
    KSRecordLinkPtr getLinkByTag(const QString &tag) const;
    std::vector<KSRecordLinkPtr> getLinksByTag(const QString &tag) const;

    // The save delay of every record, 2000 ms unless a test shortens it.
    static int saveDelayMs();
    static void setSaveDelayMs(int ms);

    // Raises pictureChanged(): the store has written a new picture for this
    // record.
    void notifyPictureChanged() { Q_EMIT pictureChanged(); }

    // The version of the record file this record was last read from or
    // written to; none for a record that never was. The store writes over
    // no other version: another program's change to the file is never lost.
    const FileStamp &fileStamp() const { return _fileStamp; }
    void assignFileStamp(const FileStamp &stamp) { _fileStamp = stamp; }
    // Takes the version another program wrote into the record file: every
    // field from text (as fromJson reads it), the file's stamp, and tells
    // the listeners. The same object stays the record of its id. Throws
    // what fromJson throws, with the record unchanged.
    void reloadFrom(const QString &text, const FileStamp &stamp);

Q_SIGNALS:
    // The record was saved (or otherwise changed in a way listeners must see).
    void changed();
    // The record's picture (the "image" entry of its file) was stored anew;
    // the record itself did not change.
    void pictureChanged();

protected:
    // Parses a record JSON text into an object; throws FormatError/TypeError.
    static Json parseObject(const QString &text);
    // Serialises an object the way record files hold it: two-space indent.
    static QString dumpIndented(const Json &object);

    // Whether save() stores this record; Person checks its names here.
    virtual bool storable() const { return false; }

    // Each record type calls flushPendingSave() from its destructor, while the
    // object is still whole, so that a change made just before the last holder
    // lets go of the record is not lost.

    // What every property setter of the record types does: assign the field,
    // then schedule a save (whatever suppressUpdates says).
    template <typename T, typename V> void updateField(T &field, V &&value)
    {
        field = std::forward<V>(value);
        notifyOnUpdate();
    }

private:
    void saveGuarded();
    void onSaveTimer();
    RecordSink &sink();

    QString _id;
    QString _title;
    QString _type;
    QString _path;
    qint64 _createDate;
    qint64 _lastUpdateDate;
    int _createYear;
    int _createMonth;
    int _createDay;
    bool _active = true;
    std::vector<KSRecordLinkPtr> _links;
    QString _notes;
    QTimer *_saveTimer = nullptr;
    std::weak_ptr<RecordSink> _sink;
    bool _sinkBound = false;
    bool _suppressUpdates = false;
    FileStamp _fileStamp;
};

using KSRecordPtr = std::shared_ptr<KSRecord>;
