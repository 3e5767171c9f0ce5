/*
 * Turns iCalendar text into calendar items, one ReadItem per event or to-do. Each unfolded line is
 * parsed, then a depth count follows BEGIN/END nesting. A VEVENT or VTODO found inside an
 * enclosing component gets a ComponentBuilder, which collects its properties until its own END,
 * and finish() yields the item. A bad property or date puts an error on that component's ReadItem
 * instead of stopping the read. Lines outside any component become ReadItems of their own that
 * hold only an error.
 */
#include "ical_reader.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>

namespace exchange {

namespace {

using contentline::ContentLine;
using contentline::LineError;

QString tr(const char *text)
{
    return QCoreApplication::translate("Import", text);
}

// The name must match exactly, but the value is trimmed and compared ignoring case, so "BEGIN"
// with " vtodo " matches VTODO.
bool isComponent(const ContentLine &line, const char *marker, const char *component)
{
    return line.name == QLatin1String(marker) &&
           line.value.trimmed().compare(QLatin1String(component), Qt::CaseInsensitive) == 0;
}

// Gathers the lines of one VEVENT or VTODO.
class ComponentBuilder
{
public:
    explicit ComponentBuilder(CalendarItem::Kind kind) { _item.kind = kind; }

    // Property names it does not handle are ignored, and a bad PRIORITY or ATTENDEE throws
    // LineError.
    void take(const ContentLine &line)
    {
        const QString &name = line.name;
        if (name == u"UID") {
            _item.uid = contentline::unescapeText(line.value).trimmed();
        } else if (name == u"SUMMARY") {
            _item.summary = contentline::unescapeText(line.value).trimmed();
        } else if (name == u"DESCRIPTION") {
            _item.description = contentline::unescapeText(line.value);
        } else if (name == u"DTSTART") {
            _start = calendarDateTime(line);
        } else if (name == u"CREATED") {
            _created = calendarDateTime(line);
        } else if (name == u"DUE") {
            _item.due = calendarDateTime(line);
        } else if (name == u"COMPLETED") {
            _item.completedDate = calendarDateTime(line);
            _item.completed = true;
        } else if (name == u"STATUS") {
            if (line.value.trimmed().compare(u"COMPLETED", Qt::CaseInsensitive) == 0)
                _item.completed = true;
        } else if (name == u"PRIORITY") {
            bool ok = false;
            const int priority = line.value.trimmed().toInt(&ok);
            if (!ok || priority < 0 || priority > 9)
                throw LineError(line.lineNumber,
                                tr("PRIORITY \"%1\" is not a whole number from 0 to 9").arg(line.value));
            // A priority of 0 is accepted but leaves the item's priority unset.
            if (priority > 0)
                _item.priority = priority;
        } else if (name == u"ATTENDEE") {
            AttendeeItem attendee;
            attendee.lineNumber = line.lineNumber;
            QString address = contentline::unescapeText(line.value).trimmed();
            if (address.startsWith(u"mailto:", Qt::CaseInsensitive))
                address = address.mid(7);
            if (address.startsWith(u"urn:uuid:", Qt::CaseInsensitive))
                attendee.uid = address.mid(9);
            else if (address.contains(u'@'))
                attendee.email = address.toLower();
            attendee.name = line.parameter(QStringLiteral("CN")).value_or(QString()).trimmed();
            // A uid does not count here, so a urn:uuid attendee without a CN parameter is
            // rejected.
            if (attendee.email.isEmpty() && attendee.name.isEmpty())
                throw LineError(line.lineNumber, tr("the attendee has neither an e-mail address nor a name"));
            _item.attendees.push_back(std::move(attendee));
        }
    }

    // Moves the item out, so the builder is not used again after this.
    CalendarItem finish()
    {
        // A meeting was made when it took place; a task when it was written down.
        if (_item.kind == CalendarItem::Kind::Meeting && _start)
            _item.created = _start;
        else
            _item.created = _created;
        return std::move(_item);
    }

private:
    CalendarItem _item;
    std::optional<IsoDateTime> _start;
    std::optional<IsoDateTime> _created;
};

} // namespace

IsoDateTime calendarDateTime(const ContentLine &line)
{
    // Eight digits, optionally followed by "T", six digits and an optional "Z". Anything else, or
    // an impossible date or time, falls through to the LineError below.
    static const QRegularExpression form(QStringLiteral("^(\\d{8})(?:T(\\d{6})(Z?))?$"));
    const QString value = line.value.trimmed();
    const QRegularExpressionMatch match = form.match(value);
    const QDate date =
        match.hasMatch() ? QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
    const QTime time = match.hasMatch() && match.hasCaptured(2)
                           ? QTime::fromString(match.captured(2), QStringLiteral("HHmmss"))
                           : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        throw LineError(line.lineNumber, tr("%1 \"%2\" is not a date or a date-time").arg(line.name, value));
    // A value that is only a date becomes a local date with no time.
    if (!match.hasCaptured(2))
        return IsoDateTime::local(date);
    if (!match.captured(3).isEmpty())
        return IsoDateTime::fromQDateTime(QDateTime(date, time, Qt::UTC));
    // The TZID is tried first as an IANA id, then as a Windows id mapped to IANA. If neither is
    // valid, or there is no TZID, the time is taken as local time.
    if (const std::optional<QString> tzid = line.parameter(QStringLiteral("TZID"))) {
        QTimeZone zone(tzid->toUtf8());
        if (!zone.isValid())
            zone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(tzid->toUtf8()));
        if (zone.isValid())
            return IsoDateTime::fromQDateTime(QDateTime(date, time, zone).toLocalTime());
    }
    return IsoDateTime::local(date, time);
}

std::vector<ReadItem> readCalendar(const QString &text)
{
    std::vector<ReadItem> items;
    std::optional<ComponentBuilder> component;
    ReadItem current;
    // Depth of components around the line; inside an event or to-do, how
    // deep its own sub-components (alarms) go.
    int depth = 0;
    int innerDepth = 0;
    for (const contentline::RawLine &raw : contentline::unfold(text)) {
        // A line that yields no ContentLine is skipped.
        std::optional<ContentLine> parsed =
            parseItemLine<CalendarItem>(raw, component.has_value(), current, items);
        if (!parsed)
            continue;
        ContentLine line = std::move(*parsed);
        const bool begin = line.name == u"BEGIN";
        const bool end = line.name == u"END";
        // Nested BEGIN/END pairs, such as alarms, only move innerDepth. This keeps their
        // properties and their END from being taken, so only the component's own END closes it.
        // After the first error, later properties are ignored and that error is kept.
        if (component) {
            if (begin) {
                ++innerDepth;
            } else if (end && innerDepth > 0) {
                --innerDepth;
            } else if (end) {
                // A component with an error is still reported, holding only its kind and the
                // error.
                if (current.error.isEmpty())
                    current.item = component->finish();
                items.push_back(std::move(current));
                component.reset();
                --depth;
            } else if (innerDepth == 0 && current.error.isEmpty()) {
                try {
                    component->take(line);
                } catch (const LineError &e) {
                    current.error = e.message();
                }
            }
            continue;
        }
        // depth > 0 only means that some BEGIN encloses the line, not necessarily a VCALENDAR. A
        // VEVENT at the top level goes to the next branch and is reported as being outside a
        // VCALENDAR.
        if (begin && depth > 0 &&
            (isComponent(line, "BEGIN", "VEVENT") || isComponent(line, "BEGIN", "VTODO"))) {
            const auto kind =
                isComponent(line, "BEGIN", "VTODO") ? CalendarItem::Kind::Task : CalendarItem::Kind::Meeting;
            component.emplace(kind);
            CalendarItem empty;
            empty.kind = kind;
            current = ReadItem{line.lineNumber, empty, QString()};
            innerDepth = 0;
            ++depth;
        } else if (begin) {
            // A stray top-level BEGIN is reported once, and depth still rises, so the lines inside
            // it are not reported one by one.
            if (depth == 0 && !isComponent(line, "BEGIN", "VCALENDAR"))
                items.push_back(
                    {line.lineNumber, CalendarItem{},
                     LineError(line.lineNumber, tr("BEGIN:%1 outside a VCALENDAR").arg(line.value))
                         .message()});
            ++depth;
        } else if (end) {
            // An END with nothing open is ignored.
            if (depth > 0)
                --depth;
        } else if (depth == 0) {
            items.push_back(
                {line.lineNumber, CalendarItem{},
                 LineError(line.lineNumber, tr("%1 outside a VCALENDAR").arg(line.name)).message()});
        }
    }
    // When the text ends inside a component, that component is reported at its BEGIN line.
    if (component) {
        if (current.error.isEmpty())
            current.error =
                LineError(current.lineNumber, tr("the component that begins here has no END")).message();
        items.push_back(std::move(current));
    }
    return items;
}

} // namespace exchange
