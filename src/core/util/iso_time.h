#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Milliseconds since 1970-01-01 00:00 UTC, now.
qint64 nowMs();

// The local time now as "yyyy-MM-ddTHH:mm:ss.zzz", followed by three digits of
// microseconds when they are not zero. Used by log lines.
QString localTimestampNow();
// The same text in UTF-8, for a clock reading given in milliseconds since
// the epoch and microseconds. Quick for readings close together: the local
// date, hour and minute are worked out once a minute on each thread.
QByteArray localTimestampUtf8(qint64 msSinceEpoch, int microsecond);
QByteArray localTimestampNowUtf8();

// Formats a local wall-clock time the same way as localTimestampNow().
QString formatLocalTimestamp(const QDate &date, const QTime &time, int microsecond);

// A date-time as the record files hold it: a wall-clock date and time with
// microsecond precision, either local (no zone in the text) or UTC ("Z").
// Keeping the fields rather than an instant makes a read and a write give
// back the very text that was read, microseconds included.
class IsoDateTime
{
public:
    IsoDateTime() = default;

    // The local time now, with the clock's microseconds.
    static IsoDateTime now();
    // A local wall-clock time.
    static IsoDateTime local(const QDate &date, const QTime &time = QTime(0, 0), int microsecond = 0);
    // Any QDateTime; UTC values stay UTC, everything else becomes local time.
    static IsoDateTime fromQDateTime(const QDateTime &dt, int microsecond = 0);
    // Parses an ISO-8601 text: a date alone, a date and a time with optional
    // fraction, and an optional "Z" or offset (an offset gives a UTC value).
    // Throws FormatError for anything else.
    static IsoDateTime parse(const QString &text);

    bool isValid() const { return _date.isValid(); }
    bool isUtc() const { return _utc; }
    QDate date() const { return _date; }
    // Whole milliseconds of the time of day.
    QTime time() const { return _time; }
    // The microseconds beyond the milliseconds, 0 to 999.
    int microsecond() const { return _microsecond; }

    QDateTime toQDateTime() const;
    qint64 toMSecsSinceEpoch() const { return toQDateTime().toMSecsSinceEpoch(); }

    // "yyyy-MM-ddTHH:mm:ss.zzz", three more digits when the microseconds are
    // not zero, and "Z" for a UTC value.
    QString toIsoString() const;

    bool operator==(const IsoDateTime &other) const = default;

private:
    QDate _date;
    QTime _time;
    int _microsecond = 0;
    bool _utc = false;
};
