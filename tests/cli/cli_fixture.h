#pragma once

#include "util/json.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Readable failure messages for Qt's string types.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace clitest {

struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QStringList outLines() const;
};

std::ostream &operator<<(std::ostream &os, const CliResult &result);

// One record as a listing line shows it.
struct Row
{
    QString id;
    QString type;
    QString title;
    bool operator==(const Row &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Row &row);

// Parses "id TAB type TAB title" lines.
std::vector<Row> rowsOf(const CliResult &result);

// Runs the built tessary-cli against a data folder of its own: LOCALAPPDATA
// points at a temporary directory and every run uses the profile "test".
class CliFixture : public ::testing::Test
{
protected:
    // Runs tessary-cli --profile test ARGS.
    CliResult run(const QStringList &args);
    // Runs tessary-cli ARGS in the given environment, exactly as given.
    static CliResult runRaw(const QStringList &args, const QProcessEnvironment &environment);
    QProcessEnvironment environment() const;

    // LOCALAPPDATA + "\Tessary": a literal backslash, also on Linux.
    QString dataDir() const;
    QString profileDir() const { return dataDir() + QStringLiteral("/test"); }
    QString indexDir() const { return profileDir() + QStringLiteral("/indexes"); }

    // Runs the CLI once so the profile and its "Default" record set exist.
    void createProfile();
    Json readConfig() const;
    void writeConfig(const Json &config) const;
    // The current record set's id and path as config.json has them.
    QString currentSetId() const;
    QString setPath(const QString &id) const;
    // Adds a record set to config.json (its folder is created) and returns its path.
    QString addRecordSet(const QString &id, const QString &name);

    // Creates a record through the CLI and returns the id it printed.
    QString addRecord(const QStringList &args, const QStringList &options = {});

    QTemporaryDir _tmp;
};

// Every file below dir (relative path -> bytes), except the log file, which
// every run appends to.
QMap<QString, QByteArray> snapshot(const QString &dir);

// The bytes of a record file's newest "record" entry, found through its
// header by hand.
QByteArray recordEntryBytes(const QString &path);

// A record file in the container layout written byte for byte: the header
// "record:1024:<len>\n" padded with blanks to 1024 bytes, then the separator
// and the JSON.
void writeRecordFile(const QString &path, const QByteArray &json);

} // namespace clitest
