/*
 * Reads the system clock at microsecond precision, formats local timestamps for log lines, and
 * parses and prints ISO-8601 date-times that IsoDateTime keeps as fields. readClock splits one
 * reading into whole milliseconds for Qt and the leftover microseconds. localTimestampUtf8 caches
 * the text of the current local minute on each thread and formats only the seconds and fraction
 * itself. formatLocalTimestamp is the general form; the cache falls back to it, and toIsoString
 * uses it.
 */
#include "iso_time.h"

#include "errors.h"

#include <QRegularExpression>

#include <chrono>
#include <cstdio>

namespace {

struct ClockReading
{
    qint64 ms;
    int micro;
};

ClockReading readClock()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // One reading gives both parts: 1700000000123456 µs gives ms 1700000000123 and micro 456.
    return {static_cast<qint64>(us / 1000), static_cast<int>(us % 1000)};
}

QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString formatLocalTimestamp(const QDate &date, const QTime &time, int microsecond)
{
    QString text = pad(date.year(), 4) + QLatin1Char('-') + pad(date.month(), 2) + QLatin1Char('-') +
                   pad(date.day(), 2) + QLatin1Char('T') + pad(time.hour(), 2) + QLatin1Char(':') +
                   pad(time.minute(), 2) + QLatin1Char(':') + pad(time.second(), 2) + QLatin1Char('.') +
                   pad(time.msec(), 3);
    // Zero microseconds leave the text at millisecond precision: 12:00:00.500 with 0 µs ends in
    // ".500", and with 7 µs it ends in ".500007".
    if (microsecond != 0)
        text += pad(microsecond, 3);
    return text;
}

QString localTimestampNow()
{
    return QString::fromLatin1(localTimestampNowUtf8());
}

QByteArray localTimestampUtf8(qint64 msSinceEpoch, int microsecond)
{
    // Offsets from UTC change on whole minutes, so every reading within the
    // local minute of the last conversion shares its date, hour and minute.
    thread_local qint64 minuteStart = 0;
    thread_local qint64 minuteEnd = 0;
    thread_local QByteArray prefix; // "yyyy-MM-ddTHH:mm:"
    // On the first call both bounds are 0, so any non-negative reading misses the cache and the
    // prefix is worked out.
    if (msSinceEpoch < minuteStart || msSinceEpoch >= minuteEnd) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch);
        const QDate date = local.date();
        const QTime time = local.time();
        // Years of other than four digits keep the general form.
        if (date.year() < 0 || date.year() > 9999) {
            // An empty range makes the next call miss the cache as well, so the stale prefix is
            // not used for this year.
            minuteEnd = minuteStart;
            return formatLocalTimestamp(date, time, microsecond).toLatin1();
        }
        // The start of the local minute in epoch milliseconds: at 10:15:42.250 it lies 42250 ms
        // back.
        minuteStart = msSinceEpoch - time.second() * 1000 - time.msec();
        minuteEnd = minuteStart + 60 * 1000;
        // Formatting hh:mm:00.000 and keeping the first 17 characters leaves "yyyy-MM-ddTHH:mm:";
        // the year is known to have four digits here.
        prefix = formatLocalTimestamp(date, QTime(time.hour(), time.minute()), 0).toLatin1().left(17);
    }
    // Inside the minute, the seconds and milliseconds come from arithmetic alone: 42250 ms in
    // gives 42 and 250.
    const qint64 inMinute = msSinceEpoch - minuteStart;
    const int second = static_cast<int>(inMinute / 1000);
    const int ms = static_cast<int>(inMinute % 1000);
    // Room for "ss.mmmuuu" and its terminator when each value has its usual width.
    char tail[12];
    const int length = microsecond != 0
                           ? std::snprintf(tail, sizeof tail, "%02d.%03d%03d", second, ms, microsecond)
                           : std::snprintf(tail, sizeof tail, "%02d.%03d", second, ms);
    return prefix + QByteArrayView(tail, length);
}

QByteArray localTimestampNowUtf8()
{
    const ClockReading now = readClock();
    return localTimestampUtf8(now.ms, now.micro);
}

IsoDateTime IsoDateTime::now()
{
    const ClockReading now = readClock();
    // The Qt date-time comes from the same reading as the microseconds, so the fields do not mix
    // two readings.
    const QDateTime clock = QDateTime::fromMSecsSinceEpoch(now.ms);
    return local(clock.date(), clock.time(), now.micro);
}

IsoDateTime IsoDateTime::local(const QDate &date, const QTime &time, int microsecond)
{
    IsoDateTime result;
    result._date = date;
    // An invalid time becomes midnight, so a date-only value still has a usable time.
    result._time = time.isValid() ? time : QTime(0, 0);
    result._microsecond = microsecond;
    result._utc = false;
    return result;
}

IsoDateTime IsoDateTime::fromQDateTime(const QDateTime &dt, int microsecond)
{
    IsoDateTime result;
    // An invalid input gives the default IsoDateTime, which is itself invalid.
    if (!dt.isValid())
        return result;
    const bool utc = dt.timeSpec() == Qt::UTC;
    // A value with an offset, a zone or local time is turned into local wall-clock fields; only a
    // Qt::UTC value keeps its fields as they are.
    const QDateTime fields = utc ? dt : dt.toLocalTime();
    result._date = fields.date();
    result._time = fields.time();
    result._microsecond = microsecond;
    result._utc = utc;
    return result;
}

IsoDateTime IsoDateTime::parse(const QString &text)
{
    // Groups 1 to 3 are year, month and day (dashes optional, year of four to six digits with an
    // optional sign). Groups 4 to 7 are hour, minute, second and fraction, each optional in turn.
    // Group 8 is the whole zone part, 9 its sign, and 10 and 11 the offset hours and minutes.
    static const QRegularExpression re(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        throw FormatError(QStringLiteral("Invalid date format: ") + text);

    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const QDate date(year, month, day);
    if (!date.isValid())
        throw FormatError(QStringLiteral("Invalid date: ") + text);

    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    QString fraction = m.captured(7);
    // The fraction is cut or padded to six digits of microseconds: ".5" gives 500000, ".1234567"
    // gives 123456, and no fraction gives 0.
    fraction = fraction.left(6).leftJustified(6, QLatin1Char('0'));
    const int fractionUs = fraction.toInt();
    // QTime takes whole milliseconds; the three lower digits go to _microsecond below. An hour of
    // 24 or a second of 60 fails the check that follows.
    const QTime time(hour, minute, second, fractionUs / 1000);
    if (!time.isValid())
        throw FormatError(QStringLiteral("Invalid time: ") + text);

    IsoDateTime result;
    result._date = date;
    result._time = time;
    result._microsecond = fractionUs % 1000;
    if (m.captured(8).isEmpty())
        return result;

    result._utc = true;
    // Group 9 holds a sign only for a numeric offset, so an empty group 9 inside a zone part means
    // "Z".
    if (m.captured(9).isEmpty())
        return result; // "Z"

    const int offsetHours = m.captured(10).toInt();
    const int offsetMinutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
    if (offsetHours > 23 || offsetMinutes > 59)
        throw FormatError(QStringLiteral("Invalid time zone offset: ") + text);
    int offsetSeconds = offsetHours * 3600 + offsetMinutes * 60;
    if (m.captured(9) == QLatin1String("-"))
        offsetSeconds = -offsetSeconds;
    // A time with an offset is an instant: keep it as that instant in UTC.
    const QDateTime withOffset(date, time, Qt::OffsetFromUTC, offsetSeconds);
    // For example 10:00+02:00 becomes 08:00 UTC, on the previous date when the time is early
    // enough. The microseconds are not touched, since the offset is a whole number of minutes.
    const QDateTime utc = withOffset.toUTC();
    result._date = utc.date();
    result._time = utc.time();
    return result;
}

QDateTime IsoDateTime::toQDateTime() const
{
    if (!isValid())
        return {};
    return QDateTime(_date, _time, _utc ? Qt::UTC : Qt::LocalTime);
}

QString IsoDateTime::toIsoString() const
{
    if (!isValid())
        return {};
    QString text = formatLocalTimestamp(_date, _time, _microsecond);
    // A local value gets no suffix, and parse() reads a text without one back as local.
    if (_utc)
        text += QLatin1Char('Z');
    return text;
}
