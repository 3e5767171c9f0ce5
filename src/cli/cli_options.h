#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace cli {

// The command line was wrong: exit code 2 and a pointer to --help.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The command could not be carried out: exit code 1.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

// What the command line asks for, before anything touches the disk.
struct CliOptions
{
    std::optional<QString> profile;
    std::optional<QString> set;
    bool json = false;
    bool help = false;
    bool version = false;
    bool inactive = false;
    // find: at most this many records; 0 for all.
    std::optional<int> limit;
    // export: the format, one record type, and the first and last creation
    // day, as given.
    std::optional<QString> exportFormat;
    std::optional<QString> exportType;
    std::optional<QString> exportFrom;
    std::optional<QString> exportTo;
    QString command;
    QStringList args;
};

// Parses the arguments after the program name. Options may stand anywhere
// before "--"; everything after it is taken literally, so a title or search
// text may start with a dash. Throws UsageError.
CliOptions parseArguments(const QStringList &arguments);

// Checks the command name, its argument count and the arguments that can be
// judged without the record set (dates, type names). Throws UsageError.
void validateCommand(const CliOptions &options);

QString usageText();

} // namespace cli
