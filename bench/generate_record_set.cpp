// Writes a realistic record set for trying the program and its tools on a
// large journal:
//
//   generate_record_set --records N --dir DIR --index DBPATH [--seed S] [--busy-day N]
//   generate_record_set --records N --profile NAME --name SETNAME [--dir DIR] [--seed S] [--busy-day N]
//
// The second form also registers the set in the profile's config.json and
// makes it the current one, with its index where the program looks for it,
// so that the next start of tessary or tessary-cli with that profile opens it.

#include "record_set_generator.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "records/record_set.h"
#include "util/uuid.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>

namespace {

// Every error path returns 2 through this helper, including exceptions caught in main, so a bad
// command line and a failed generation give the same exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "generate_record_set: %s\n", message.toLocal8Bit().constData());
    return 2;
}

// A folder that does not exist yet counts as usable. Hidden and system entries are counted, so a
// folder holding only a dotfile is refused. NoDotAndDotDot keeps "." and ".." from making every
// existing folder look full.
bool isMissingOrEmpty(const QString &dir)
{
    const QDir d(dir);
    return !d.exists() || d.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The name decides the per-user data folder, as in the program itself.
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    setConsoleOutput(ConsoleOutput::None);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a realistic record set."));
    parser.addHelpOption();
    // Only records, seed and busy-day carry defaults, and they match RecordSetOptions. The other
    // options have none, so isSet tells a given option from an absent one.
    const QCommandLineOption recordsOption(QStringLiteral("records"), QStringLiteral("Number of records."),
                                           QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption dirOption(
        QStringLiteral("dir"), QStringLiteral("Record set directory (empty or new)."), QStringLiteral("DIR"));
    const QCommandLineOption indexOption(QStringLiteral("index"), QStringLiteral("Index database file."),
                                         QStringLiteral("DBPATH"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Random seed."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption lastDayOption(QStringLiteral("last-day"),
                                           QStringLiteral("Last creation day, YYYY-MM-DD (default today)."),
                                           QStringLiteral("DATE"));
    const QCommandLineOption profileOption(QStringLiteral("profile"),
                                           QStringLiteral("Register the set in this configuration profile."),
                                           QStringLiteral("NAME"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Name of the registered set."),
                                        QStringLiteral("SETNAME"));
    const QCommandLineOption busyDayOption(
        QStringLiteral("busy-day"), QStringLiteral("Put N records on one working day (none by default)."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({recordsOption, dirOption, indexOption, seedOption, lastDayOption, profileOption,
                       nameOption, busyDayOption});
    // QCommandLineParser::process prints the help text and exits on --help, and on an unknown
    // option it prints the error and exits. Neither case reaches the checks below.
    parser.process(app);

    bool ok = false;
    bench::RecordSetOptions options;
    options.records = parser.value(recordsOption).toInt(&ok);
    if (!ok || options.records < 1)
        return fail(QStringLiteral("--records needs a positive whole number"));
    options.busyDayRecords = parser.value(busyDayOption).toInt(&ok);
    if (!ok || options.busyDayRecords < 0)
        return fail(QStringLiteral("--busy-day needs a whole number of records"));
    // A leading minus makes toUInt fail, so "--seed -1" is refused rather than wrapping to a large
    // seed.
    options.seed = parser.value(seedOption).toUInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed needs a non-negative whole number"));
    // Without --last-day, lastDay stays invalid, which the generator takes as today.
    if (parser.isSet(lastDayOption)) {
        options.lastDay = QDate::fromString(parser.value(lastDayOption), Qt::ISODate);
        if (!options.lastDay.isValid())
            return fail(QStringLiteral("--last-day needs a date as YYYY-MM-DD"));
    }

    // Two shapes are accepted: --profile with a non-blank --name (with --dir optional and --index
    // refused), or --dir with --index and no profile. For example, "--profile dev --name big"
    // passes, while "--dir x" alone fails on the last check.
    const bool registering = parser.isSet(profileOption);
    if (registering && (!parser.isSet(nameOption) || parser.value(nameOption).trimmed().isEmpty()))
        return fail(QStringLiteral("--profile needs --name"));
    if (registering && parser.isSet(indexOption))
        return fail(
            QStringLiteral("--index cannot be used with --profile: the profile decides where indexes live"));
    if (!registering && (!parser.isSet(dirOption) || !parser.isSet(indexOption)))
        return fail(QStringLiteral("give --dir and --index, or --profile and --name (see --help)"));

    try {
        QString dir = parser.value(dirOption);
        QString indexPath = parser.value(indexOption);
        RecordSet recordSet;
        if (registering) {
            // The profile is loaded before the recordSets, configPath and indexDBDir lookups
            // below, so they read that profile.
            AppConfig::load(parser.value(profileOption));
            recordSet.name = parser.value(nameOption).trimmed();
            // Running again with the same name replaces that set rather than
            // adding a second one of the same name.
            for (const RecordSet &existing : AppConfig::recordSets()) {
                // Taking the id of the set with the same name also reuses its index file name,
                // since the index path is built from the id. With several sets of that name, the
                // last one wins.
                if (existing.name == recordSet.name)
                    recordSet.id = existing.id;
            }
            if (recordSet.id.isEmpty())
                recordSet.id = newUuid();
            if (dir.isEmpty())
                dir = AppConfig::configPath() + QStringLiteral("/records/") + recordSet.name;
            // The index always sits at indexDBDir/ID.db, which is why --index cannot be combined
            // with --profile.
            indexPath = AppConfig::indexDBDir() + QLatin1Char('/') + recordSet.id + QStringLiteral(".db");
        }
        // Storing an absolute path keeps the registered set independent of the folder this tool
        // was started from.
        dir = QDir(dir).absolutePath();
        recordSet.path = dir;
        // A rerun with the same name and the default folder stops here, because the earlier run
        // filled that folder. It passes only once that folder is emptied or a new --dir is given.
        if (!isMissingOrEmpty(dir))
            return fail(QStringLiteral("%1 is not empty; choose a new or empty directory").arg(dir));

        // Registration follows only a successful generation. If generateRecordSet throws, the
        // profile's config is left as it was.
        const bench::RecordSetInfo info = bench::generateRecordSet(dir, indexPath, options);
        if (registering) {
            AppConfig::setRecordSet(recordSet);
            AppConfig::setCurrentRecordSet(recordSet.id);
        }
        // describe already ends each figure with a line break, so it is printed with a bare "%s".
        std::printf("%s", bench::describe(info).toLocal8Bit().constData());
        if (registering)
            std::printf("registered as \"%s\" (%s) in %s, now the current record set\n",
                        recordSet.name.toLocal8Bit().constData(), recordSet.id.toLocal8Bit().constData(),
                        AppConfig::configFilePath().toLocal8Bit().constData());
    } catch (const std::exception &e) {
        // Errors from loading the profile or from generating end up here as one message with exit
        // status 2.
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
