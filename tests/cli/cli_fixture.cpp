/*
 * Holds the helpers behind the CLI tests. It runs the tessary-cli binary in a child process on the
 * "test" profile inside a temporary LOCALAPPDATA, and captures stdout, stderr and the exit code.
 * It also splits output into lines and tab-separated rows, reads and writes the profile's
 * config.json, and looks up record sets. A test first calls createProfile; the config helpers read
 * the config.json that run creates. Further functions snapshot a folder and read or write the
 * framed layout of a record file.
 */
#include "cli_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace clitest {

QStringList CliResult::outLines() const
{
    // Output is decoded as UTF-8. Only the empty element after a final newline is dropped:
    // "a\nb\n" gives ["a", "b"], and empty output gives an empty list.
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::ostream &operator<<(std::ostream &os, const CliResult &result)
{
    // Lets failing expectations print a whole run through "<< result".
    return os << "exit " << result.exitCode << "\nstdout:\n"
              << result.out.toStdString() << "\nstderr:\n"
              << result.err.toStdString();
}

std::ostream &operator<<(std::ostream &os, const Row &row)
{
    return os << row.id.toStdString() << " | " << row.type.toStdString() << " | " << row.title.toStdString();
}

std::vector<Row> rowsOf(const CliResult &result)
{
    std::vector<Row> rows;
    for (const QString &line : result.outLines()) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A line with other than three fields fails the test and is left out of the rows.
        EXPECT_EQ(fields.size(), 3) << line.toStdString();
        if (fields.size() == 3)
            rows.push_back({fields[0], fields[1], fields[2]});
    }
    return rows;
}

QProcessEnvironment CliFixture::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The temporary folder stands in for LOCALAPPDATA, so the CLI keeps its profiles inside it.
    env.insert(QStringLiteral("LOCALAPPDATA"), _tmp.path());
    return env;
}

CliResult CliFixture::runRaw(const QStringList &args, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSARY_CLI_PATH), args);
    CliResult result;
    // If the CLI never starts, the failure is recorded and the result returned is the one just
    // constructed, with nothing read into it.
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "tessary-cli did not start: " << process.errorString().toStdString();
        return result;
    }
    // Closing stdin means a command that reads input sees its end at once instead of waiting for
    // the 120-second limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "tessary-cli did not finish";
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // -1 marks a crash or kill, which keeps it apart from the CLI's own exit codes such as 1 and
    // 2.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

CliResult CliFixture::run(const QStringList &args)
{
    // Every command gets "--profile test" in front of the caller's arguments.
    return runRaw(QStringList{QStringLiteral("--profile"), QStringLiteral("test")} + args, environment());
}

QString CliFixture::dataDir() const
{
    return _tmp.path() + QStringLiteral("\\Tessary");
}

void CliFixture::createProfile()
{
    // Any successful command will do; "sets" is run so that the profile and its config.json exist
    // for the helpers below.
    const CliResult result = run({QStringLiteral("sets")});
    ASSERT_EQ(result.exitCode, 0) << result;
}

Json CliFixture::readConfig() const
{
    QFile file(profileDir() + QStringLiteral("/config.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

void CliFixture::writeConfig(const Json &config) const
{
    QFile file(profileDir() + QStringLiteral("/config.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(config.dump(2)));
}

QString CliFixture::currentSetId() const
{
    // This is the id the CLI uses when no --set is given.
    return toQString(readConfig()["currentRecordSet"].get<std::string>());
}

QString CliFixture::setPath(const QString &id) const
{
    const Json config = readConfig();
    // Searches recordSets in order and returns the path of the first entry with that id. If none
    // matches, it records a failure and returns an empty string.
    for (const Json &set : config["recordSets"]) {
        if (toQString(set["id"].get<std::string>()) == id)
            return toQString(set["path"].get<std::string>());
    }
    ADD_FAILURE() << "no record set " << id.toStdString();
    return {};
}

QString CliFixture::addRecordSet(const QString &id, const QString &name)
{
    // The folder is created under <tmp>/sets/<id> and appended to recordSets. currentRecordSet is
    // not changed.
    const QString path = _tmp.path() + QStringLiteral("/sets/") + id;
    QDir().mkpath(path);
    Json config = readConfig();
    config["recordSets"].push_back({{"id", toStd(id)}, {"name", toStd(name)}, {"path", toStd(path)}});
    writeConfig(config);
    return path;
}

QString CliFixture::addRecord(const QStringList &args, const QStringList &options)
{
    // options come before "add" so that global options such as --set apply to it. The CLI is
    // expected to print one line, the new id; lines.value(0) gives an empty string if it prints
    // none.
    const CliResult result = run(options + QStringList{QStringLiteral("add")} + args);
    EXPECT_EQ(result.exitCode, 0) << result;
    const QStringList lines = result.outLines();
    EXPECT_EQ(lines.size(), 1) << result;
    return lines.value(0);
}

QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Hidden and system files are included, and paths are keyed relative to dir.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Every file named tessary.log is left out, so comparing two snapshots ignores it.
        if (it.fileName() == QLatin1String("tessary.log"))
            continue;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files.insert(QDir(dir).relativeFilePath(path), file.readAll());
    }
    return files;
}

QByteArray recordEntryBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // An update may add a second line for the entry; the last one names the
    // newest copy.
    QByteArray entry;
    // Only the first 1024 bytes hold header lines; trimmed() drops the space padding. A line
    // counts only if it is "record:<offset>:<length>".
    for (const QByteArray &line : bytes.left(1024).trimmed().split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() == 3 && fields[0] == "record") {
            const qint64 offset = fields[1].toLongLong();
            const qint64 length = fields[2].toLongLong();
            // The 23 skipped bytes are the separator that writeRecordFile puts before the JSON.
            // For a 100-byte entry written there, the header reads record:1024:123, and this
            // returns bytes 1047 to 1146.
            entry = bytes.mid(offset + 23, length - 23);
        }
    }
    return entry;
}

void writeRecordFile(const QString &path, const QByteArray &json)
{
    const QByteArray separator = "\n<!*****************!>\n";
    // The header's length counts the 23-byte separator plus the JSON. The entry starts at offset
    // 1024, straight after the padded header.
    QByteArray header = "record:1024:" + QByteArray::number(separator.size() + json.size()) + "\n";
    // Space padding brings the header to exactly 1024 bytes, so the separator begins at the offset
    // the header names.
    header.append(QByteArray(1024 - header.size(), ' '));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(header + separator + json);
}

} // namespace clitest
