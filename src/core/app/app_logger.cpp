/*
 * Log lines from named Loggers pass a level filter, are built once as UTF-8, and go to one
 * process-wide sink: an append-mode file opened on first use and a console stream chosen by
 * setConsoleOutput. One mutex guards the sink, and LogBatch counts open batches so that flushes
 * can wait until a batch closes. Error and fatal lines also set the ErrorNotifier, either directly
 * or queued to its thread.
 */
#include "app_logger.h"

#include "util/iso_time.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace {

// One lock keeps lines whole and in call order when the index rebuild logs
// from its worker thread.
std::mutex &logMutex()
{
    static std::mutex mutex;
    return mutex;
}

struct LogSink
{
    QString path;
    // Null until the first line after a path is set. A failed fopen leaves it null, drops the line
    // from the file, and is retried on the next line.
    std::FILE *file = nullptr;
    ConsoleOutput console = ConsoleOutput::Stdout;
    // Open LogBatch objects; lines are flushed one by one while there is none.
    int batches = 0;

    ~LogSink()
    {
        if (file)
            std::fclose(file);
    }
};

LogSink &sink()
{
    static LogSink s;
    return s;
}

} // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace:
        return QStringLiteral("trace");
    case LogLevel::Debug:
        return QStringLiteral("debug");
    case LogLevel::Info:
        return QStringLiteral("info");
    case LogLevel::Warning:
        return QStringLiteral("warning");
    case LogLevel::Error:
        return QStringLiteral("error");
    case LogLevel::Fatal:
        return QStringLiteral("fatal");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("info");
}

std::optional<QString> ErrorNotifier::value() const
{
    return _value;
}

void ErrorNotifier::setValue(const std::optional<QString> &value)
{
    // Setting the same value again emits nothing, so a repeated identical error does not notify
    // twice.
    if (value == _value)
        return;
    _value = value;
    Q_EMIT changed();
}

QString CustomLogPrinter::formatLine(const QString &timestamp, LogLevel level, const QString &loggerName,
                                     const QString &message)
{
    return QLatin1Char('[') + timestamp + QStringLiteral("] [") + logLevelName(level) +
           QStringLiteral("] [") + loggerName + QStringLiteral("] ") + message;
}

ErrorNotifier &CustomLogPrinter::errorNotifier()
{
    static ErrorNotifier notifier;
    return notifier;
}

void CustomLogPrinter::print(LogLevel level, const QString &message) const
{
    {
        // Nothing would receive the line: skip formatting it (the rebuild
        // logs three lines per record).
        std::lock_guard<std::mutex> lock(logMutex());
        // Error and fatal lines are never skipped here because the notifier needs them; a debug
        // line with no file and console None returns at once.
        if (level < LogLevel::Error && sink().path.isEmpty() && sink().console == ConsoleOutput::None)
            return;
    }
    // The line of formatLine, put together in UTF-8 at once: the rebuild
    // logs some 300,000 of them.
    const QByteArray levelName = logLevelName(level).toLatin1();
    const QByteArray text = message.toUtf8();
    QByteArray bytes;
    // Sized up front so the appends do not reallocate; 48 is an allowance for the brackets,
    // spaces, newline and timestamp.
    bytes.reserve(48 + levelName.size() + _loggerNameUtf8.size() + text.size());
    bytes.append('[').append(localTimestampNowUtf8()).append("] [").append(levelName).append("] [");
    bytes.append(_loggerNameUtf8).append("] ").append(text).append('\n');
    {
        std::lock_guard<std::mutex> lock(logMutex());
        LogSink &s = sink();
        // The file is kept open in append mode and flushed after every line:
        // the file holds each line as soon as the call returns, in call order.
        if (!s.path.isEmpty()) {
            if (!s.file)
                s.file = std::fopen(s.path.toLocal8Bit().constData(), "ab");
            if (s.file) {
                std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), s.file);
                // Inside a batch the flush waits for a LogBatch destructor.
                if (s.batches == 0)
                    std::fflush(s.file);
            }
        }
    }

    if (level >= LogLevel::Error) {
        // The trailing newline is dropped for the notifier.
        const QString line = QString::fromUtf8(bytes.constData(), bytes.size() - 1);
        ErrorNotifier &notifier = errorNotifier();
        // load() creates the notifier on the main thread; from any other thread, the queued call
        // runs there on its event loop, with the line captured by value.
        if (QThread::currentThread() == notifier.thread()) {
            notifier.setValue(line);
        } else {
            QMetaObject::invokeMethod(
                &notifier, [line]() { errorNotifier().setValue(line); }, Qt::QueuedConnection);
        }
    }

    // The console write takes the lock again, separately from the file write.
    std::lock_guard<std::mutex> lock(logMutex());
    switch (sink().console) {
    case ConsoleOutput::Stdout:
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        if (sink().batches == 0)
            std::fflush(stdout);
        break;
    case ConsoleOutput::Stderr:
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        // No flush: stderr is not fully buffered in C.
        break;
    case ConsoleOutput::None:
        break;
    }
}

void Logger::log(LogLevel level, const QString &message) const
{
    // The default threshold is Debug, so trace lines are dropped.
    if (!_filter.shouldLog(level))
        return;
    _printer.print(level, message);
}

Logger getLogger(const QString &name)
{
    return Logger(name);
}

void setConsoleOutput(ConsoleOutput output)
{
    std::lock_guard<std::mutex> lock(logMutex());
    sink().console = output;
}

QString logFilePath()
{
    std::lock_guard<std::mutex> lock(logMutex());
    return sink().path;
}

void setLogFilePath(const QString &path)
{
    std::lock_guard<std::mutex> lock(logMutex());
    LogSink &s = sink();
    // Closing here makes the next line open the new path; an empty path stops file output.
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    s.path = path;
}

LogBatch::LogBatch()
{
    std::lock_guard<std::mutex> lock(logMutex());
    ++sink().batches;
}

LogBatch::~LogBatch()
{
    std::lock_guard<std::mutex> lock(logMutex());
    LogSink &s = sink();
    --s.batches;
    // Flushes whenever any batch closes, even while others remain open.
    if (s.file)
        std::fflush(s.file);
    if (s.console == ConsoleOutput::Stdout)
        std::fflush(stdout);
}
