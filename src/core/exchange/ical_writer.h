#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class Meeting;
class Task;

// Tasks and meetings as iCalendar (RFC 5545) components.
namespace ical {

// BEGIN:VCALENDAR with VERSION, PRODID and CALSCALE.
QByteArray calendarStart();
QByteArray calendarEnd();

// A task as a VTODO: UID (the record id), DTSTAMP, CREATED, LAST-MODIFIED,
// SUMMARY, DUE (a date for a local midnight, else a local or UTC time),
// STATUS, COMPLETED, PRIORITY (1, 2 and 3 become 1, 5 and 9) and
// DESCRIPTION (the description and the notes' plain text).
QByteArray todo(const Task &task, qint64 stampMs);

struct Attendee
{
    QString id;
    QString name;
    // Empty when the person has none (or is unknown): the attendee is then
    // named by a urn:uuid address.
    QString email;
};

// A meeting as a VEVENT starting at its creation moment (UTC) for one hour,
// with SUMMARY, DESCRIPTION (description, agenda and notes' plain text) and
// one ATTENDEE a person.
QByteArray event(const Meeting &meeting, const std::vector<Attendee> &attendees, qint64 stampMs);

// A UTC date-time value: YYYYMMDDTHHMMSSZ.
QString utcDateTime(qint64 ms);

// The iCalendar priority of a task priority: 1 to 1, 2 to 5, 3 and above to
// 9; 0 (undefined) for anything below 1.
int priority(int taskPriority);

} // namespace ical
