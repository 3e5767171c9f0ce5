#pragma once

#include <QObject>
#include <QString>

#include <optional>

enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

// Lower-case level name as it appears in a log line.
QString logLevelName(LogLevel level);

// Holds the last error line; the main window shows it in its error banner.
class ErrorNotifier : public QObject
{
    Q_OBJECT
public:
    std::optional<QString> value() const;
    // Sets the value; listeners hear of it when it differs from the value held.
    void setValue(const std::optional<QString> &value);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> _value;
};

// Builds log lines and sends them to the console and the log file.
class CustomLogPrinter
{
public:
    explicit CustomLogPrinter(QString loggerName)
        : _loggerName(std::move(loggerName)), _loggerNameUtf8(_loggerName.toUtf8())
    {
    }

    // "[" time "] [" level "] [" logger "] " message
    static QString formatLine(const QString &timestamp, LogLevel level, const QString &loggerName,
                              const QString &message);

    void print(LogLevel level, const QString &message) const;

    // The process-wide notifier of error lines. Lives on the main thread.
    static ErrorNotifier &errorNotifier();

private:
    QString _loggerName;
    QByteArray _loggerNameUtf8;
};

// Drops calls below its threshold.
class CustomLogFilter
{
public:
    explicit CustomLogFilter(LogLevel threshold = LogLevel::Debug) : _threshold(threshold) {}
    bool shouldLog(LogLevel level) const { return level >= _threshold; }

private:
    LogLevel _threshold;
};

// A named logger: one operation per level.
class Logger
{
public:
    explicit Logger(const QString &name) : _name(name), _printer(name) {}

    void debug(const QString &message) const { log(LogLevel::Debug, message); }
    void info(const QString &message) const { log(LogLevel::Info, message); }
    void warning(const QString &message) const { log(LogLevel::Warning, message); }
    void error(const QString &message) const { log(LogLevel::Error, message); }
    void log(LogLevel level, const QString &message) const;

    const QString &name() const { return _name; }

private:
    QString _name;
    CustomLogFilter _filter;
    CustomLogPrinter _printer;
};

Logger getLogger(const QString &name);

// While a batch is open on any thread, lines reach the log file and the
// console without a flush each; closing a batch flushes what is written. For
// bursts of lines, such as the three an index rebuild logs for every record
// file: a flush is a system call, and a line costs little more. Lines stay
// whole and in call order.
class LogBatch
{
public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch &) = delete;
    LogBatch &operator=(const LogBatch &) = delete;
};

// Where console lines go. The GUI writes to standard output; the command-line
// companion keeps standard output for its results.
enum class ConsoleOutput { Stdout, Stderr, None };
void setConsoleOutput(ConsoleOutput output);

// The log file; empty until the configuration has been loaded.
QString logFilePath();
void setLogFilePath(const QString &path);
