/*
 * Tests the logger by pointing its file output at a temporary file and reading the lines back. The
 * tests cover the line format for each level, how formatLine joins its parts, which lines reach
 * the error notifier, that nothing is written while the path is empty, and that lines logged from
 * two threads inside LogBatch scopes all arrive. The log path and the notifier are shared state,
 * so the fixture resets both around each test.
 */
#include "app/app_logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <map>
#include <thread>

namespace {

// Fixture that gives each test its own log file in a QTemporaryDir.
class LoggerTest : public ::testing::Test
{
protected:
    // The notifier is cleared because a value left by an earlier test would break the has_value
    // checks in OnlyErrorLinesReachTheNotifier.
    void SetUp() override
    {
        ASSERT_TRUE(_tmp.isValid());
        setLogFilePath(_tmp.filePath(QStringLiteral("test.log")));
        CustomLogPrinter::errorNotifier().setValue(std::nullopt);
    }
    // An empty path stops file output, so logging after this test does not target the temporary
    // directory, which is removed along with the fixture.
    void TearDown() override { setLogFilePath(QString()); }

    // Reads the whole file as UTF-8 and splits it on '\n'. The trailing newline leaves an empty
    // last piece, which is dropped, so "a\nb\n" gives two lines.
    QStringList lines() const
    {
        const QString text =
            QString::fromUtf8(testsupport::readAll(_tmp.filePath(QStringLiteral("test.log"))));
        QStringList result = text.split(QLatin1Char('\n'));
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }

    QTemporaryDir _tmp;
};

TEST_F(LoggerTest, LinesHaveTheFixedFormat)
{
    const Logger log = getLogger(QStringLiteral("Store"));
    log.debug(QStringLiteral("one"));
    log.info(QStringLiteral("two"));
    log.warning(QStringLiteral("three"));
    // The non-ASCII letter checks that the message survives the UTF-8 round trip unchanged.
    log.error(QStringLiteral("four é"));

    const QStringList written = lines();
    ASSERT_EQ(written.size(), 4);
    // The timestamp has milliseconds plus three optional digits, which form capture 1. That is why
    // the level and the message are captures 2 and 3.
    const QRegularExpression re(QStringLiteral(
        R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] \[(debug|info|warning|error)\] \[Store\] (.*)$)"));
    const QStringList levels = {QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"),
                                QStringLiteral("error")};
    const QStringList messages = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                  QStringLiteral("four é")};
    for (int i = 0; i < 4; ++i) {
        const auto m = re.match(written[i]);
        ASSERT_TRUE(m.hasMatch()) << written[i].toStdString();
        EXPECT_EQ(m.captured(2), levels[i]);
        EXPECT_EQ(m.captured(3), messages[i]);
    }
}

TEST_F(LoggerTest, FormatLineJoinsItsPartsWithSingleBlanks)
{
    // The timestamp, level, logger name and message are joined by single blanks, and the first
    // three are each wrapped in brackets.
    EXPECT_EQ(CustomLogPrinter::formatLine(QStringLiteral("2024-03-05T14:07:09.123456"), LogLevel::Info,
                                           QStringLiteral("Store"), QStringLiteral("hello")),
              QStringLiteral("[2024-03-05T14:07:09.123456] [info] [Store] hello"));
}

TEST_F(LoggerTest, OnlyErrorLinesReachTheNotifier)
{
    ErrorNotifier &notifier = CustomLogPrinter::errorNotifier();
    // The spy counts emissions of changed, so the test can prove that debug and warning lines emit
    // nothing.
    QSignalSpy spy(&notifier, &ErrorNotifier::changed);
    const Logger log = getLogger(QStringLiteral("Main"));

    log.debug(QStringLiteral("quiet"));
    log.warning(QStringLiteral("still quiet"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(notifier.value().has_value());

    log.error(QStringLiteral("broken"));
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(notifier.value().has_value());
    // The notifier holds the formatted line without its newline, and it equals the last line
    // written to the file.
    EXPECT_TRUE(notifier.value()->endsWith(QStringLiteral("] [error] [Main] broken")));
    EXPECT_FALSE(notifier.value()->endsWith(QLatin1Char('\n')));
    EXPECT_EQ(*notifier.value(), lines().last());
}

TEST_F(LoggerTest, NothingIsWrittenToAFileBeforeItsPathIsKnown)
{
    // With an empty path the first line goes only to the console, so after the path is set the
    // file holds just the second line.
    setLogFilePath(QString());
    getLogger(QStringLiteral("Main")).info(QStringLiteral("console only"));
    setLogFilePath(_tmp.filePath(QStringLiteral("test.log")));
    getLogger(QStringLiteral("Main")).info(QStringLiteral("to the file"));
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].endsWith(QStringLiteral("to the file")));
}

// Lines logged in batches, from two threads at once, are in the file when
// the batches close: whole, each thread's in its order, none lost.
TEST_F(LoggerTest, BatchedLinesReachTheFileWholeAndInOrder)
{
    // Each thread logs 500 lines in 10 batches of 50, and each line's number runs from 0 to 499.
    constexpr int perThread = 500;
    const auto logBatches = [](const QString &thread) {
        const Logger log = getLogger(QStringLiteral("Store"));
        for (int batch = 0; batch < perThread / 50; ++batch) {
            // The LogBatch lives for exactly one batch of 50 lines, so each thread opens and
            // closes ten batches.
            const LogBatch open;
            for (int i = 0; i < 50; ++i)
                log.info(thread + QStringLiteral(" %1").arg(batch * 50 + i));
        }
    };
    // The other thread runs at the same time as the main thread's own batches, so lines from the
    // two may interleave in the file.
    std::thread other(logBatches, QStringLiteral("other"));
    logBatches(QStringLiteral("main"));
    other.join();

    // Holds the next expected number for each thread; operator[] starts every thread at 0.
    // Interleaving between threads is allowed, but each thread's numbers must appear as 0, 1, 2,
    // and so on.
    std::map<QString, int> next;
    const QRegularExpression re(QStringLiteral(R"(^\[[-0-9T:.]+\] \[info\] \[Store\] (main|other) (\d+)$)"));
    const QStringList written = lines();
    // 1000 lines in total, which proves that no line was lost or split across lines.
    ASSERT_EQ(written.size(), 2 * perThread);
    for (const QString &line : written) {
        const auto m = re.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(2).toInt(), next[m.captured(1)]++) << line.toStdString();
    }
}

} // namespace
