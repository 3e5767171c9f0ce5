#include "ical_writer.h"

#include "app/app_version.h"
#include "exchange/export_text.h"
#include "exchange/markdown_writer.h"
#include "records/meeting.h"
#include "records/task.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

namespace ical {

namespace {

void addLine(QByteArray &out, const QString &line)
{
    // The line is encoded before folding, so folding works on UTF-8 bytes.
    out += exporttext::foldLine(line.toUtf8());
}

QString dateTimeValue(const IsoDateTime &value)
{
    // A non-UTC value keeps only its wall-clock date and time and is written without Z or TZID, as
    // a floating time; fractions of a second are not written.
    if (value.isUtc())
        return value.toQDateTime().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    return QDateTime(value.date(), value.time()).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

// A parameter value: quoted where it holds a separator; a quotation mark
// cannot stand inside one and becomes an apostrophe, and line breaks go.
QString parameterValue(QString value)
{
    value.replace(QLatin1Char('"'), QLatin1Char('\''));
    // Runs backwards so that a removal does not shift the characters still to be checked; control
    // characters (line breaks and tabs among them) and DEL are removed.
    for (qsizetype i = value.size() - 1; i >= 0; --i) {
        if (value.at(i).unicode() < 0x20 || value.at(i).unicode() == 0x7F)
            value.remove(i, 1);
    }
    if (value.contains(QLatin1Char(':')) || value.contains(QLatin1Char(';')) ||
        value.contains(QLatin1Char(',')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// Blank parts are dropped and the rest are joined by a blank line: {"", "Agenda", "Notes"} gives
// Agenda, a blank line, then Notes. When every part is blank the result is an empty string, which
// callers take as no DESCRIPTION.
QString descriptionOf(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            present.append(part);
    }
    return present.join(QStringLiteral("\n\n"));
}

void addCommon(QByteArray &out, const KSRecord &record, qint64 stampMs)
{
    addLine(out, QStringLiteral("UID:") + exporttext::escapeText(record.id()));
    addLine(out, QStringLiteral("DTSTAMP:") + utcDateTime(stampMs));
    addLine(out, QStringLiteral("CREATED:") + utcDateTime(record.createDate()));
    addLine(out, QStringLiteral("LAST-MODIFIED:") + utcDateTime(record.lastUpdateDate()));
    addLine(out, QStringLiteral("SUMMARY:") + exporttext::escapeText(record.title()));
}

} // namespace

QString utcDateTime(qint64 ms)
{
    // Every record has three of these: counted out directly for the years
    // 1 to 9999 (Qt's calendar is the proleptic Gregorian one there too),
    // through QDateTime beyond.
    constexpr qint64 msPerDay = 86400000;
    constexpr qint64 firstDay = -719162; // 0001-01-01
    constexpr qint64 lastDay = 2932896;  // 9999-12-31
    // Floor division puts times before 1970 on the day before: ms = -1 gives day -1 and
    // secondOfDay 86399, that is 19691231T235959Z.
    const qint64 day = ms >= 0 ? ms / msPerDay : -((-ms - 1) / msPerDay) - 1;
    // Outside these days the year would not fit in four digits and z below could be negative, so
    // QDateTime formats them instead.
    if (day < firstDay || day > lastDay)
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const qint64 secondOfDay = (ms - day * msPerDay) / 1000;
    // Days to a civil date, counting in 400-year eras from 0000-03-01.
    const qint64 z = day + 719468;
    const qint64 era = z / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int dayOfMonth = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    // Months count from March, so January and February close the shifted year and belong to the
    // next calendar year.
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    char text[17];
    // Writes value with leading zeros into exactly digits places; the 16 characters are passed by
    // length, so the buffer needs no terminator.
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[at + i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    put(4, month, 2);
    put(6, dayOfMonth, 2);
    text[8] = 'T';
    put(9, static_cast<int>(secondOfDay / 3600), 2);
    put(11, static_cast<int>(secondOfDay / 60 % 60), 2);
    put(13, static_cast<int>(secondOfDay % 60), 2);
    text[15] = 'Z';
    return QString::fromLatin1(text, 16);
}

int priority(int taskPriority)
{
    if (taskPriority < 1)
        return 0;
    if (taskPriority == 1)
        return 1;
    if (taskPriority == 2)
        return 5;
    return 9;
}

QByteArray calendarStart()
{
    QByteArray out;
    addLine(out, QStringLiteral("BEGIN:VCALENDAR"));
    addLine(out, QStringLiteral("VERSION:2.0"));
    addLine(out, QStringLiteral("PRODID:-//Tessary//Tessary " TESSARY_VERSION "//EN"));
    addLine(out, QStringLiteral("CALSCALE:GREGORIAN"));
    return out;
}

QByteArray calendarEnd()
{
    return exporttext::foldLine(QByteArrayLiteral("END:VCALENDAR"));
}

QByteArray todo(const Task &task, qint64 stampMs)
{
    QByteArray out;
    addLine(out, QStringLiteral("BEGIN:VTODO"));
    addCommon(out, task, stampMs);
    if (const auto &due = task.dueDate(); due && due->isValid()) {
        // A local due exactly at midnight is written as a bare DATE; a UTC midnight or any other
        // time stays a DATE-TIME.
        if (!due->isUtc() && due->time() == QTime(0, 0) && due->microsecond() == 0)
            addLine(out,
                    QStringLiteral("DUE;VALUE=DATE:") + due->date().toString(QStringLiteral("yyyyMMdd")));
        else
            addLine(out, QStringLiteral("DUE:") + dateTimeValue(*due));
    }
    addLine(out,
            task.completed() ? QStringLiteral("STATUS:COMPLETED") : QStringLiteral("STATUS:NEEDS-ACTION"));
    // COMPLETED needs both the completed flag and a valid date, while PERCENT-COMPLETE needs only
    // the flag.
    if (const auto &done = task.completedDate(); task.completed() && done && done->isValid())
        // COMPLETED is always a UTC time.
        addLine(out, QStringLiteral("COMPLETED:") + utcDateTime(done->toMSecsSinceEpoch()));
    if (task.completed())
        addLine(out, QStringLiteral("PERCENT-COMPLETE:100"));
    // A priority of 0, which any task priority below 1 gives, writes no PRIORITY line.
    if (const int value = priority(task.priority()); value > 0)
        addLine(out, QStringLiteral("PRIORITY:") + QString::number(value));
    if (const QString text = descriptionOf({task.description(), markdown::plainText(task.notes())});
        !text.isEmpty())
        addLine(out, QStringLiteral("DESCRIPTION:") + exporttext::escapeText(text));
    addLine(out, QStringLiteral("END:VTODO"));
    return out;
}

QByteArray event(const Meeting &meeting, const std::vector<Attendee> &attendees, qint64 stampMs)
{
    QByteArray out;
    addLine(out, QStringLiteral("BEGIN:VEVENT"));
    addCommon(out, meeting, stampMs);
    // The start is the creation moment, and with a fixed DURATION no DTEND is written.
    addLine(out, QStringLiteral("DTSTART:") + utcDateTime(meeting.createDate()));
    addLine(out, QStringLiteral("DURATION:PT1H"));
    if (const QString text =
            descriptionOf({meeting.description(), meeting.agenda(), markdown::plainText(meeting.notes())});
        !text.isEmpty())
        addLine(out, QStringLiteral("DESCRIPTION:") + exporttext::escapeText(text));
    for (const Attendee &attendee : attendees) {
        QString line = QStringLiteral("ATTENDEE");
        if (!attendee.name.trimmed().isEmpty())
            line += QStringLiteral(";CN=") + parameterValue(attendee.name.trimmed());
        const QString email = attendee.email.trimmed();
        // An empty address, or one holding a space or a line break, is not used; the attendee is
        // then named by urn:uuid with its id.
        if (!email.isEmpty() && !email.contains(QLatin1Char('\n')) && !email.contains(QLatin1Char(' ')))
            line += QStringLiteral(":mailto:") + email;
        else
            line += QStringLiteral(":urn:uuid:") + attendee.id;
        addLine(out, line);
    }
    addLine(out, QStringLiteral("END:VEVENT"));
    return out;
}

} // namespace ical
