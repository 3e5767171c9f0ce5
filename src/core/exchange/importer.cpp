/*
 * Reads vCard and iCalendar files into items and writes the items as records of a Store.
 * readImportFile picks a reader by suffix or by the first BEGIN line. An Importer then takes the
 * items one by one, maps each UID to a record id to find the record to update, settles a meeting's
 * attendees before writing anything, and saves. One Importer keeps the report and a cache of
 * lower-case e-mail addresses to person ids across items, so people found or made for one item are
 * found again for later ones.
 */
#include "importer.h"

#include "exchange/content_line.h"
#include "exchange/ical_reader.h"
#include "exchange/vcard_reader.h"
#include "records/index_record.h"
#include "records/meeting.h"
#include "records/person.h"
#include "records/task.h"
#include "store/full_text.h"
#include "store/index.h"
#include "store/store.h"
#include "util/errors.h"
#include "util/uuid.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace exchange {

namespace {

using contentline::LineError;

QString tr(const char *text)
{
    return QCoreApplication::translate("Import", text);
}

// The namespace of the ids made from foreign UIDs; fixed, so that the same
// UID always gives the same id.
const QUuid uidNamespace(QStringLiteral("{6f1d4a8e-3b52-4c8e-9a57-0d2e8c41b7a3}"));

// iCalendar's 1 to 9 (1 highest; 1-4 high, 5 medium, 6-9 low) on the task's
// three priorities (1 highest).
int taskPriority(int calendarPriority)
{
    // Example: 3 gives 1, 5 gives 2 and 7 gives 3, so the 1, 5 and 9 that ical::priority writes
    // read back as 1, 2 and 3.
    if (calendarPriority <= 4)
        return 1;
    if (calendarPriority == 5)
        return 2;
    return 3;
}

struct Names
{
    QString first;
    QString last;
};

// "Anna Smith", "Smith, Anna", or, failing those, an address such as
// "anna.smith@example.com". Empty names when neither gives two.
Names namesOfAttendee(const AttendeeItem &attendee)
{
    const QString &name = attendee.name;
    // A comma at index 0 is not a separator. "Smith, Anna" gives first Anna and last Smith, and a
    // blank side falls through to the next form.
    if (const qsizetype comma = name.indexOf(u','); comma > 0) {
        const Names names{name.mid(comma + 1).trimmed(), name.left(comma).trimmed()};
        if (!names.first.isEmpty() && !names.last.isEmpty())
            return names;
    }
    // "Mary Ann Lee" gives first "Mary Ann" and last "Lee".
    QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    if (words.size() >= 2) {
        const QString last = words.takeLast();
        return {words.join(u' '), last};
    }
    static const QRegularExpression separators(QStringLiteral("[._-]"));
    // Only the part before @ is split, at dots, underscores and hyphens, and each part is
    // capitalised: anna.smith gives Anna and Smith. Skipping empty parts keeps part[0] in bounds.
    QStringList parts = attendee.email.section(u'@', 0, 0).split(separators, Qt::SkipEmptyParts);
    if (parts.size() >= 2) {
        for (QString &part : parts)
            part[0] = part[0].toUpper();
        const QString last = parts.takeLast();
        return {parts.join(u' '), last};
    }
    return {};
}

// Sets a text property only when the item has a value for it: an import
// adds what the file knows and leaves the rest of a record as it was.
template <typename R> void setIfGiven(R &record, void (R::*setter)(const QString &), const QString &value)
{
    if (!value.isEmpty())
        (record.*setter)(value);
}

} // namespace

std::vector<ReadItem> readImportFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(tr("Cannot read %1: %2").arg(path, file.errorString()));
    const QString text = contentline::decodeUtf8(file.readAll());
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is compared in lower case, and a known suffix picks the reader without looking at
    // the text.
    if (suffix == u"vcf" || suffix == u"vcard")
        return readVCards(text);
    if (suffix == u"ics" || suffix == u"ical" || suffix == u"ifb")
        return readCalendar(text);
    // With MultilineOption, ^ and $ match at each line, so the first line anywhere that is
    // BEGIN:VCARD or BEGIN:VCALENDAR, in any case, decides the reader.
    static const QRegularExpression firstBegin(QStringLiteral("^BEGIN:(VCARD|VCALENDAR)\\s*$"),
                                               QRegularExpression::MultilineOption |
                                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = firstBegin.match(text);
    if (match.hasMatch())
        return match.captured(1).compare(u"VCARD", Qt::CaseInsensitive) == 0 ? readVCards(text)
                                                                             : readCalendar(text);
    throw FormatError(tr("%1 is neither a vCard nor an iCalendar file").arg(path));
}

QString recordIdForUid(const QString &uid)
{
    // A UID that parses as a UUID keeps its value, written without braces. Any other text gets the
    // version-5 UUID of the fixed namespace and the UID, which is the same for the same text.
    const QUuid asUuid(uid);
    if (!asUuid.isNull())
        return asUuid.toString(QUuid::WithoutBraces);
    return QUuid::createUuidV5(uidNamespace, uid).toString(QUuid::WithoutBraces);
}

Importer::Importer(std::shared_ptr<Store> store) : _store(std::move(store)) {}

Importer::~Importer() = default;

ImportReport Importer::importAll(std::shared_ptr<Store> store, const std::vector<ReadItem> &items,
                                 const std::function<void(int, int)> &progress)
{
    // A fresh Importer is made for each call, so the report and the e-mail cache start empty.
    Importer importer(std::move(store));
    const int total = static_cast<int>(items.size());
    int done = 0;
    for (const ReadItem &item : items) {
        // importItem catches each item's failure, so a bad item does not stop the rest, and
        // progress counts it too.
        importer.importItem(item);
        if (progress)
            progress(++done, total);
    }
    return importer.report();
}

void Importer::importItem(const ReadItem &item)
{
    // An item the reader failed is only reported; it counts as neither created nor updated.
    if (!item.ok()) {
        _report.errors.append(item.error);
        return;
    }
    try {
        const bool created = std::holds_alternative<PersonItem>(item.item)
                                 ? _importPerson(item.lineNumber, std::get<PersonItem>(item.item))
                                 : _importCalendarItem(item.lineNumber, std::get<CalendarItem>(item.item));
        ++(created ? _report.created : _report.updated);
    } catch (const LineError &e) {
        _report.errors.append(e.message());
    } catch (const std::exception &e) {
        // Other exceptions, such as a failing save, are given the item's BEGIN line so that the
        // message has the same Line N form.
        _report.errors.append(LineError(item.lineNumber, QString::fromUtf8(e.what())).message());
    }
}

std::shared_ptr<KSRecord> Importer::_existing(int lineNumber, const QString &id, const QString &type)
{
    const std::shared_ptr<IndexRecord> row = _store->getIndexRecord(id);
    if (!row)
        return nullptr;
    // Example: a VTODO whose UID maps to a meeting's id fails here rather than turning the meeting
    // into a task.
    if (row->type() != type)
        throw LineError(lineNumber,
                        tr("the UID is the id of a %1 record, not of a %2").arg(row->type(), type));
    return _store->getRecord(id);
}

template <typename T> std::shared_ptr<T> Importer::_newRecord(const QString &id)
{
    auto record = std::make_shared<T>();
    // With an empty id, assignId is not called and the record keeps the id it was made with.
    if (!id.isEmpty())
        record->assignId(id);
    // Saves go into the store imported into, whatever store the
    // application has open.
    record->bindSink(_store);
    return record;
}

std::shared_ptr<Person> Importer::_personByEmail(const QString &email)
{
    const QString wanted = email.toLower();
    // The cache holds ids, so the record is read again; if it is no longer a Person, the index
    // search runs instead.
    if (const auto known = _peopleByEmail.find(wanted); known != _peopleByEmail.end()) {
        if (auto person = std::dynamic_pointer_cast<Person>(_store->getRecord(known->second)))
            return person;
    }
    // The full-text index holds every person's e-mail address as words; the
    // few people it finds are read to compare the address itself.
    const QString phrase = QLatin1Char('"') + QString(wanted).remove(u'"') + QLatin1Char('"');
    for (const FullTextHit &hit : _store->index().searchFullText(phrase, 1, 0, 50)) {
        if (hit.record.type != RecordType::Person)
            continue;
        auto person = std::dynamic_pointer_cast<Person>(_store->getRecord(hit.record.id));
        // Only an exact address match, ignoring case, counts; it is cached for the rest of the
        // import.
        if (person && person->email().compare(wanted, Qt::CaseInsensitive) == 0) {
            _peopleByEmail[wanted] = person->id();
            return person;
        }
    }
    return nullptr;
}

bool Importer::_importPerson(int lineNumber, const PersonItem &item)
{
    std::shared_ptr<Person> person;
    QString id;
    // A card with a UID is matched by its id only, never by address. A card without a UID is
    // matched by address, and one with neither is always new.
    if (!item.uid.isEmpty()) {
        id = recordIdForUid(item.uid);
        person = std::dynamic_pointer_cast<Person>(_existing(lineNumber, id, RecordType::Person));
    } else if (!item.email.isEmpty()) {
        // A card without UID is the person with its e-mail address, if any.
        person = _personByEmail(item.email);
    }
    const bool created = !person;
    if (created)
        person = _newRecord<Person>(id);

    // First and last names are set even when empty; the other fields change only when the card
    // gives them.
    person->setFirstName(item.firstName);
    person->setLastName(item.lastName);
    setIfGiven(*person, &Person::setMiddleName, item.middleName);
    setIfGiven(*person, &Person::setWorkTitle, item.workTitle);
    setIfGiven(*person, &Person::setCompany, item.company);
    setIfGiven(*person, &Person::setEmail, item.email);
    setIfGiven(*person, &Person::setWorkPhone, item.workPhone);
    setIfGiven(*person, &Person::setMobilePhone, item.mobilePhone);
    setIfGiven(*person, &Person::setWebsite, item.website);
    setIfGiven(*person, &Person::setBirthday, item.birthday);
    person->saveNow();
    // Keyed in lower case, as _personByEmail looks it up.
    if (!item.email.isEmpty())
        _peopleByEmail[item.email.toLower()] = person->id();

    if (item.photo) {
        // Stored as a picture dropped on the person's card is: the file's
        // bytes as Base64, in the record file's picture entry.
        const QString text = QString::fromLatin1(item.photo->toBase64());
        // The picture is rewritten only when its Base64 text differs, so importing the same card
        // again leaves it as it is.
        if (_store->getAttachment(person->id()) != text)
            _store->storeAttachment(person->id(), text);
    }
    return created;
}

bool Importer::_importCalendarItem(int lineNumber, const CalendarItem &item)
{
    const bool meeting = item.kind == CalendarItem::Kind::Meeting;
    const QString &type = meeting ? RecordType::Meeting : RecordType::Task;
    const QString id = item.uid.isEmpty() ? QString() : recordIdForUid(item.uid);
    // Without a UID nothing is matched, so such a meeting or task always becomes a new record.
    std::shared_ptr<KSRecord> record = id.isEmpty() ? nullptr : _existing(lineNumber, id, type);

    // Every attendee is settled before anything is written: an existing
    // person, or the names of one to make.
    struct Attendee
    {
        std::shared_ptr<Person> person;
        Names names;
        QString email;
        // The id of a person to make; a new one when empty.
        QString id;
    };
    std::vector<Attendee> attendees;
    // Settling can throw LineError, either for an id of another type or for an attendee without
    // two names. Because this runs before any record is made or changed, such an item writes
    // nothing.
    if (meeting) {
        for (const AttendeeItem &attendee : item.attendees) {
            Attendee settled;
            settled.email = attendee.email;
            if (!attendee.email.isEmpty())
                settled.person = _personByEmail(attendee.email);
            if (!settled.person && !attendee.uid.isEmpty()) {
                // A person named by id is that person, or one made with that id.
                settled.id = recordIdForUid(attendee.uid);
                settled.person = std::dynamic_pointer_cast<Person>(
                    _existing(attendee.lineNumber, settled.id, RecordType::Person));
            }
            if (!settled.person) {
                settled.names = namesOfAttendee(attendee);
                if (settled.names.first.isEmpty() || settled.names.last.isEmpty())
                    throw LineError(attendee.lineNumber,
                                    tr("the attendee \"%1\" has no first and last name to make a person of")
                                        .arg(attendee.name.isEmpty() ? attendee.email : attendee.name));
            }
            attendees.push_back(std::move(settled));
        }
    }

    const bool created = !record;
    if (created) {
        if (meeting)
            record = _newRecord<Meeting>(id);
        else
            record = _newRecord<Task>(id);
    }
    if (!item.summary.isEmpty())
        record->setTitle(item.summary);
    if (item.created)
        record->assignCreated(item.created->toMSecsSinceEpoch());

    if (auto *task = qobject_cast<Task *>(record.get())) {
        // Unlike the title, every task field is set from the item even when absent, so a re-import
        // clears a due or completion date the file no longer has. A missing priority resets to
        // Task::DefaultPriority.
        task->setDescription(item.description);
        task->setDueDate(item.due);
        task->setCompleted(item.completed);
        task->setCompletedDate(item.completedDate);
        task->setPriority(item.priority ? taskPriority(*item.priority) : Task::DefaultPriority);
    } else if (auto *event = qobject_cast<Meeting *>(record.get())) {
        event->setDescription(item.description);
        // Existing links are kept and attendee links are appended, so a re-import adds attendees
        // but removes none; a person already linked with the Attendee tag is skipped.
        std::vector<KSRecordLinkPtr> links = record->links();
        for (Attendee &attendee : attendees) {
            // People settled as new are made only now, after every check, and each counts as
            // created in addition to the meeting.
            if (!attendee.person) {
                attendee.person = _newRecord<Person>(attendee.id);
                attendee.person->setFirstName(attendee.names.first);
                attendee.person->setLastName(attendee.names.last);
                if (!attendee.email.isEmpty())
                    attendee.person->setEmail(attendee.email);
                attendee.person->saveNow();
                ++_report.created;
                if (!attendee.email.isEmpty())
                    _peopleByEmail[attendee.email] = attendee.person->id();
            }
            const QString &personId = attendee.person->id();
            const bool linked = std::any_of(links.begin(), links.end(), [&](const KSRecordLinkPtr &link) {
                return link->recordId() == personId && link->hasTag(LinkTag::Attendee);
            });
            if (linked)
                continue;
            auto link = std::make_shared<KSRecordLink>();
            link->setRecordId(personId);
            link->setRecordType(RecordType::Person);
            link->addTag(LinkTag::Attendee);
            links.push_back(std::move(link));
        }
        record->assignLinks(std::move(links));
    }
    // The meeting or task is saved once, after its fields and links are all set.
    record->saveNow();
    return created;
}

} // namespace exchange
