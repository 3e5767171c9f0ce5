#pragma once

#include "exchange/import_items.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>

class KSRecord;
class Person;
class Store;

namespace exchange {

// What an import did: records made and records brought up to date, and an
// error line ("Line N: ...") for every item that could not be imported.
struct ImportReport
{
    int created = 0;
    int updated = 0;
    QStringList errors;

    bool failed() const { return !errors.isEmpty(); }
};

// The items of a vCard (.vcf, .vcard) or iCalendar (.ics, .ical) file; a
// file of another name is recognised by its first BEGIN line. Throws
// IoError when the file cannot be read and FormatError when it is not UTF-8
// text of either kind.
std::vector<ReadItem> readImportFile(const QString &path);

// The record id of an imported item's UID: the UID itself when it is a
// record id (a UUID, as the program's own records carry), else a UUID
// made from its text (version 5), so that importing the same file again
// finds the same records, in any record set and after any index rebuild,
// without a table to keep.
QString recordIdForUid(const QString &uid);

// Writes the items of a file into a record set through its Store: each item
// becomes a new record or updates the record made from the same UID before;
// meetings link their attendees (found by e-mail address through the index,
// or made from the attendee's name). Records save through their own save(),
// so that cards showing them follow. Runs on the store's thread.
class Importer
{
public:
    explicit Importer(std::shared_ptr<Store> store);
    ~Importer();

    // Imports one item, or notes its error. Nothing of an item is written
    // before all of it is known to be importable; a failure while writing
    // (a full disk) is noted as the item's error too.
    void importItem(const ReadItem &item);
    const ImportReport &report() const { return _report; }

    // Every item, with progress(done, total) after each.
    static ImportReport importAll(std::shared_ptr<Store> store, const std::vector<ReadItem> &items,
                                  const std::function<void(int, int)> &progress = {});

private:
    bool _importPerson(int lineNumber, const PersonItem &item);
    bool _importCalendarItem(int lineNumber, const CalendarItem &item);
    // The record to update for uid, or none; throws LineError when the id
    // belongs to a record of another type.
    std::shared_ptr<KSRecord> _existing(int lineNumber, const QString &id, const QString &type);
    std::shared_ptr<Person> _personByEmail(const QString &email);
    template <typename T> std::shared_ptr<T> _newRecord(const QString &id);

    std::shared_ptr<Store> _store;
    ImportReport _report;
    // E-mail address (lower-case) to person id, for people found or made
    // during this import.
    std::unordered_map<QString, QString> _peopleByEmail;
};

} // namespace exchange
