#pragma once

#include "exchange/content_line.h"
#include "util/iso_time.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// What the vCard and iCalendar readers make of a file: one item for each
// card, event or to-do, read whole before anything is written.
namespace exchange {

// A person from a vCard.
struct PersonItem
{
    // The identifier the card gives itself ("urn:uuid:" taken off); empty
    // when it has none.
    QString uid;
    QString firstName;
    QString lastName;
    QString middleName;
    QString workTitle;
    QString company;
    QString email;
    QString workPhone;
    QString mobilePhone;
    QString website;
    QString birthday;
    // The picture file's bytes, unconverted.
    std::optional<QByteArray> photo;
};

// A person that attended a meeting, as an ATTENDEE line names them.
struct AttendeeItem
{
    int lineNumber = 0;
    // Lower-case; empty when the line gives no e-mail address.
    QString email;
    // The CN parameter.
    QString name;
    // An attendee named as "urn:uuid:<id>" instead of by address.
    QString uid;
};

// A meeting (VEVENT) or a task (VTODO).
struct CalendarItem
{
    enum class Kind { Meeting, Task };
    Kind kind = Kind::Meeting;
    QString uid;
    QString summary;
    QString description;
    // DTSTART of a meeting, CREATED otherwise: when the record was made.
    std::optional<IsoDateTime> created;
    std::optional<IsoDateTime> due;
    bool completed = false;
    std::optional<IsoDateTime> completedDate;
    // 1 to 9 as the file gives it; none for 0 (undefined) or absent.
    std::optional<int> priority;
    std::vector<AttendeeItem> attendees;
};

// One item of the file: what was read, or why it could not be.
struct ReadItem
{
    // The line of its BEGIN.
    int lineNumber = 0;
    std::variant<PersonItem, CalendarItem> item;
    // Not empty when the item cannot be imported: "Line N: reason".
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The content line of raw, or none when it is not one. Then the error spoils
// the item being read (its first error is kept) or, between items, stands as
// a failed item of its own.
template <typename Item>
std::optional<contentline::ContentLine> parseItemLine(const contentline::RawLine &raw, bool inItem,
                                                      ReadItem &current, std::vector<ReadItem> &items)
{
    try {
        return contentline::parseLine(raw);
    } catch (const contentline::LineError &e) {
        if (!inItem)
            items.push_back({raw.lineNumber, Item{}, e.message()});
        else if (current.error.isEmpty())
            current.error = e.message();
        return std::nullopt;
    }
}

} // namespace exchange
