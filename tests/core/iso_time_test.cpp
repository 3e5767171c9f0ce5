/*
 * Checks how IsoDateTime reads and writes ISO 8601 text, and checks the two local timestamp
 * writers used for log lines. Each parsed text is compared through toIsoString, so every case
 * tests reading and writing together. A written fraction has three digits when the value has no
 * sub-millisecond part and six digits when it has one. A UTC value ends in "Z". Any malformed
 * input must throw FormatError rather than give a default value.
 */
#include "util/errors.h"
#include "util/iso_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(IsoDateTime, TextsThatComeBackUnchanged)
{
    // Each of these is already in the written form, so ".000001" and ".000100Z" stay six digits
    // long and ".000" stays three.
    const QStringList texts = {
        QStringLiteral("2024-05-17T00:00:00.000"),     QStringLiteral("2024-05-17T10:11:12.123456"),
        QStringLiteral("2024-05-17T10:11:12.000001"),  QStringLiteral("2024-02-29T23:59:59.999Z"),
        QStringLiteral("1999-12-31T08:00:00.000100Z"),
    };
    for (const QString &text : texts)
        EXPECT_EQ(IsoDateTime::parse(text).toIsoString(), text);
}

TEST(IsoDateTime, OtherIsoFormsAreRead)
{
    struct Case
    {
        QString text;
        QString written;
    };
    // Worked cases: a comma fraction with nine digits keeps its first six (123456, not rounded
    // up), and ".5" becomes 500 ms. A lower-case z is written back as "Z". With -01:30 the UTC
    // time is 23:30 plus 1:30, which rolls over to 01:00 on the next day.
    const std::vector<Case> cases = {
        {QStringLiteral("2024-05-17"), QStringLiteral("2024-05-17T00:00:00.000")},
        {QStringLiteral("20240517"), QStringLiteral("2024-05-17T00:00:00.000")},
        {QStringLiteral("2024-05-17 13:27"), QStringLiteral("2024-05-17T13:27:00.000")},
        {QStringLiteral("2024-05-17T13:27:05"), QStringLiteral("2024-05-17T13:27:05.000")},
        {QStringLiteral("2024-05-17T13:27:05.5"), QStringLiteral("2024-05-17T13:27:05.500")},
        {QStringLiteral("2024-05-17T13:27:05,123456789"), QStringLiteral("2024-05-17T13:27:05.123456")},
        {QStringLiteral("2024-05-17T13:27:05z"), QStringLiteral("2024-05-17T13:27:05.000Z")},
        // An offset names an instant, kept in UTC.
        {QStringLiteral("2024-05-17T13:27:05+02:00"), QStringLiteral("2024-05-17T11:27:05.000Z")},
        {QStringLiteral("2024-05-17T23:30:00-0130"), QStringLiteral("2024-05-18T01:00:00.000Z")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsoDateTime::parse(c.text).toIsoString(), c.written) << c.text.toStdString();
}

TEST(IsoDateTime, MalformedTextsFail)
{
    // Besides empty and non-date text, the list covers month 13, 29 February in the non-leap 2023,
    // hour 25, minute 61, a day-first form, an offset of 99 hours and text after a valid value.
    const QStringList texts = {
        QString(),
        QStringLiteral("yesterday"),
        QStringLiteral("2024-13-01"),
        QStringLiteral("2023-02-29"),
        QStringLiteral("2024-05-17T25:00"),
        QStringLiteral("2024-05-17T10:61"),
        QStringLiteral("17/05/2024"),
        QStringLiteral("2024-05-17T10:00:00+99:00"),
        QStringLiteral("2024-05-17T10:00:00 junk"),
    };
    for (const QString &text : texts)
        EXPECT_THROW(IsoDateTime::parse(text), FormatError) << text.toStdString();
}

TEST(IsoDateTime, LocalValuesStayLocal)
{
    // The 456 is a microsecond count added to the 123 ms of the QTime, which is why the text reads
    // ".123456". The conversion to QDateTime keeps only the milliseconds, as the check on time()
    // shows.
    const IsoDateTime local = IsoDateTime::local(QDate(2024, 3, 5), QTime(14, 7, 9, 123), 456);
    EXPECT_FALSE(local.isUtc());
    EXPECT_EQ(local.toIsoString(), QStringLiteral("2024-03-05T14:07:09.123456"));
    EXPECT_EQ(local.toQDateTime().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local.toQDateTime().time(), QTime(14, 7, 9, 123));

    const IsoDateTime now = IsoDateTime::now();
    EXPECT_FALSE(now.isUtc());
    // now() must carry no more precision than the written form holds; otherwise its text, read
    // back, would not compare equal.
    EXPECT_EQ(IsoDateTime::parse(now.toIsoString()), now);
}

// The quick timestamp of log lines gives the general form for any reading:
// readings in one minute, across minutes, going back, before 1970 and in a
// five-digit year.
TEST(IsoDateTime, QuickTimestampsMatchTheGeneralForm)
{
    std::vector<std::pair<qint64, int>> readings;
    // Readings start two seconds before a minute ends and advance in 997 ms steps, so the 200 of
    // them cross many minute edges. Every third reading has zero microseconds, which exercises the
    // three-digit form.
    const qint64 start = QDateTime(QDate(2024, 3, 31), QTime(0, 59, 58)).toMSecsSinceEpoch();
    for (int k = 0; k < 200; ++k)
        readings.emplace_back(start + k * 997, k % 3 == 0 ? 0 : k);
    // One hour back from the start lands at 23:59:58 on the previous day. Adding 59.999 s then
    // crosses midnight again, so time both goes backwards and changes day.
    readings.emplace_back(start - 3600 * 1000, 1);
    readings.emplace_back(start - 3600 * 1000 + 59 * 1000 + 999, 999);
    // A negative millisecond count, one millisecond before the epoch, so the year falls before
    // 1970.
    readings.emplace_back(-1, 0);
    readings.emplace_back(QDateTime(QDate(12024, 1, 1), QTime(0, 0)).toMSecsSinceEpoch(), 5);
    readings.emplace_back(start, 0);
    for (const auto &[ms, micro] : readings) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
        EXPECT_EQ(QString::fromLatin1(localTimestampUtf8(ms, micro)),
                  formatLocalTimestamp(local.date(), local.time(), micro))
            << ms << " " << micro;
    }
}

TEST(IsoDateTime, TimestampFormat)
{
    EXPECT_EQ(formatLocalTimestamp(QDate(2024, 3, 5), QTime(14, 7, 9, 123), 0),
              QStringLiteral("2024-03-05T14:07:09.123"));
    // The fraction joins milliseconds and microseconds: 3 ms and 45 µs give 3 × 1000 + 45 = 3045,
    // padded to six digits as "003045". With zero microseconds, as in the case above, only the
    // three millisecond digits are written.
    EXPECT_EQ(formatLocalTimestamp(QDate(2024, 3, 5), QTime(4, 7, 9, 3), 45),
              QStringLiteral("2024-03-05T04:07:09.003045"));
}

} // namespace
