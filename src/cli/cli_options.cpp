/*
 * Turns the command-line tool's argument list into CliOptions and checks it before any record set
 * is opened. parseArguments walks the arguments once: flags and value options go into their
 * fields, and every other argument goes into a positional list whose first entry becomes the
 * command. validateCommand must run on that result afterwards. It looks the command up in the
 * commandShapes table, checks the argument count, refuses options that belong to other commands,
 * and checks dates and type names. Problems are reported only by throwing UsageError, and
 * usageText supplies the help text.
 */
#include "cli_options.h"

#include "records/ks_record.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>

namespace cli {

namespace {

// Options that take a value accept both "--name value" and "--name=value".
bool takeValue(const QStringList &arguments, qsizetype &i, const QString &name,
               std::optional<QString> &target)
{
    const QString &argument = arguments[i];
    const QString withEquals = name + QLatin1Char('=');
    // "--set=" with nothing after the sign gives an empty string, not an absent value. When an
    // option is repeated, the later value replaces the earlier one.
    if (argument.startsWith(withEquals)) {
        target = argument.mid(withEquals.size());
        return true;
    }
    // Returning false on a non-match lets the caller chain several names with || until one takes
    // the argument.
    if (argument != name)
        return false;
    if (i + 1 >= arguments.size())
        throw UsageError(QCoreApplication::translate("Cli", "%1 needs a value").arg(name));
    // The next argument is taken as the value even if it starts with a dash. In "--limit --json",
    // the limit text is "--json" and fails there. Advancing i makes the caller's loop skip the
    // consumed value.
    target = arguments[++i];
    return true;
}

// minArgs and maxArgs count the positional arguments after the command name; synopsis is only
// shown in error messages.
struct CommandShape
{
    const char *name;
    int minArgs;
    int maxArgs;
    const char *synopsis;
};

// The one table of commands: names, argument counts and their synopsis for
// the error messages.
const CommandShape commandShapes[] = {
    {"sets", 0, 0, "sets"},
    {"day", 0, 1, "day [YYYY-MM-DD]"},
    {"type", 1, 1, "type TYPE"},
    {"search", 1, 1, "search TEXT [--inactive]"},
    {"find", 1, 1, "find TEXT [--inactive] [--limit N]"},
    {"show", 1, 1, "show ID"},
    {"links", 1, 1, "links ID"},
    {"add", 2, 3, "add TYPE TITLE | add person FIRST LAST"},
    {"title", 2, 2, "title ID TEXT"},
    {"deactivate", 1, 1, "deactivate ID"},
    {"rebuild-index", 0, 0, "rebuild-index"},
    {"check", 0, 0, "check"},
    {"export", 1, 1,
     "export --format md|vcf|ics [--type TYPE] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--inactive] OUT"},
    {"import", 1, 1, "import FILE"},
};

// A linear scan over the table, returning nullptr for a name it does not list.
const CommandShape *findShape(const QString &command)
{
    for (const CommandShape &shape : commandShapes) {
        if (command == QLatin1String(shape.name))
            return &shape;
    }
    return nullptr;
}

void requireKnownType(const QString &type)
{
    if (!RecordType::isKnown(type))
        throw UsageError(QCoreApplication::translate("Cli", "Unknown record type \"%1\"; use one of: %2")
                             .arg(type, RecordType::all().join(QStringLiteral(", "))));
}

// Exactly four, two and two digits: QDate alone would also take forms such as
// "2024-3-5" or a trailing "T10:00".
void requireDate(const QString &text)
{
    static const QRegularExpression shapeOfDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The shape test alone passes "2024-02-30"; QDate then rejects it because that day does not
    // exist.
    if (!shapeOfDate.match(text).hasMatch() || !QDate::fromString(text, Qt::ISODate).isValid())
        throw UsageError(
            QCoreApplication::translate("Cli", "\"%1\" is not a date of the form YYYY-MM-DD").arg(text));
}

// Called for every command, so the export-only options are also refused on any other command.
void validateExport(const CliOptions &options)
{
    const bool exports = options.command == QLatin1String("export");
    if (!exports) {
        if (options.exportFormat || options.exportType || options.exportFrom || options.exportTo)
            throw UsageError(
                QCoreApplication::translate("Cli", "--format, --type, --from and --to only apply to export"));
        return;
    }
    if (!options.exportFormat)
        throw UsageError(QCoreApplication::translate("Cli", "export needs --format md, vcf or ics"));
    const QString &format = *options.exportFormat;
    static const QStringList formats = {QStringLiteral("md"), QStringLiteral("vcf"), QStringLiteral("ics")};
    if (!formats.contains(format))
        throw UsageError(
            QCoreApplication::translate("Cli", "Unknown export format \"%1\"; use md, vcf or ics")
                .arg(format));
    if (options.exportType) {
        requireKnownType(*options.exportType);
        const QString &type = *options.exportType;
        // md accepts any known type. vcf takes only person, and ics only task or meeting. For
        // example, "--format ics --type person" fails with "The ics format takes task and meeting,
        // not person".
        if ((format == QLatin1String("vcf") && type != RecordType::Person) ||
            (format == QLatin1String("ics") && type != RecordType::Task && type != RecordType::Meeting))
            throw UsageError(QCoreApplication::translate("Cli", "The %1 format takes %2, not %3")
                                 .arg(format,
                                      format == QLatin1String("vcf") ? QStringLiteral("person")
                                                                     : QStringLiteral("task and meeting"),
                                      type));
    }
    if (options.exportFrom)
        requireDate(*options.exportFrom);
    if (options.exportTo)
        requireDate(*options.exportTo);
    // Comparing the strings is enough because requireDate has forced both into zero-padded
    // YYYY-MM-DD, where text order equals date order. "2024-09-30" sorts before "2024-10-01".
    if (options.exportFrom && options.exportTo && *options.exportFrom > *options.exportTo)
        throw UsageError(QCoreApplication::translate("Cli", "--from %1 is after --to %2")
                             .arg(*options.exportFrom, *options.exportTo));
}

} // namespace

CliOptions parseArguments(const QStringList &arguments)
{
    CliOptions options;
    QStringList positional;
    bool literal = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // An empty argument or a lone "-" is positional. "-5" is read as an option and refused
        // unless it comes after "--".
        if (literal || argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
            positional.append(argument);
        } else if (argument == QLatin1String("--")) {
            // The "--" itself is dropped; only the arguments after it are kept literally.
            literal = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (argument == QLatin1String("--version")) {
            options.version = true;
        } else if (argument == QLatin1String("--json")) {
            options.json = true;
        } else if (argument == QLatin1String("--inactive")) {
            options.inactive = true;
        } else if (takeValue(arguments, i, QStringLiteral("--profile"), options.profile) ||
                   takeValue(arguments, i, QStringLiteral("--set"), options.set)) {
            // takeValue has already stored the value and moved i past it, so nothing more is done
            // here.
            continue;
        } else if (takeValue(arguments, i, QStringLiteral("--format"), options.exportFormat) ||
                   takeValue(arguments, i, QStringLiteral("--type"), options.exportType) ||
                   takeValue(arguments, i, QStringLiteral("--from"), options.exportFrom) ||
                   takeValue(arguments, i, QStringLiteral("--to"), options.exportTo)) {
            continue;
        } else if (std::optional<QString> limit; takeValue(arguments, i, QStringLiteral("--limit"), limit)) {
            bool ok = false;
            const int value = limit->toInt(&ok);
            // 0 is allowed and means no limit on find.
            if (!ok || value < 0)
                throw UsageError(QCoreApplication::translate(
                                     "Cli", "--limit needs a whole number of 0 or more, not \"%1\"")
                                     .arg(*limit));
            options.limit = value;
        } else {
            throw UsageError(QCoreApplication::translate("Cli", "Unknown option \"%1\"").arg(argument));
        }
    }
    if (!positional.isEmpty()) {
        // The first positional argument is the command wherever the options stand, so "--json day"
        // and "day --json" parse alike.
        options.command = positional.takeFirst();
        options.args = positional;
    }
    return options;
}

void validateCommand(const CliOptions &options)
{
    if (options.command.isEmpty())
        throw UsageError(QCoreApplication::translate("Cli", "No command given"));
    const CommandShape *shape = findShape(options.command);
    if (!shape)
        throw UsageError(QCoreApplication::translate("Cli", "Unknown command \"%1\"").arg(options.command));

    const auto count = options.args.size();
    // For example, "title X" has one argument against a minimum of two and gets the "Missing
    // arguments" message with the title synopsis.
    if (count < shape->minArgs || count > shape->maxArgs)
        throw UsageError(
            (count < shape->minArgs
                 ? QCoreApplication::translate("Cli", "Missing arguments for %1; usage: tessary-cli %2")
                 : QCoreApplication::translate("Cli", "Too many arguments for %1; usage: tessary-cli %2"))
                .arg(options.command, QString::fromLatin1(shape->synopsis)));
    const bool finds = options.command == QLatin1String("find");
    // Export options are checked before the --inactive and --limit rules, so their errors are
    // reported first.
    validateExport(options);
    // --inactive is accepted for search, find and export; any other command with it is refused.
    if (options.inactive && options.command != QLatin1String("search") && !finds &&
        options.command != QLatin1String("export"))
        throw UsageError(QCoreApplication::translate("Cli", "--inactive only applies to search and find"));
    if (options.limit && !finds)
        throw UsageError(QCoreApplication::translate("Cli", "--limit only applies to find"));

    // With no argument, day passes without a date check.
    if (options.command == QLatin1String("day") && count == 1) {
        // Exactly four, two and two digits: QDate alone would also take
        // forms such as "2024-3-5" or a trailing "T10:00".
        static const QRegularExpression shapeOfDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString &text = options.args.first();
        if (!shapeOfDate.match(text).hasMatch() || !QDate::fromString(text, Qt::ISODate).isValid())
            throw UsageError(
                QCoreApplication::translate("Cli", "\"%1\" is not a date of the form YYYY-MM-DD").arg(text));
    } else if (options.command == QLatin1String("type")) {
        requireKnownType(options.args.first());
    } else if (options.command == QLatin1String("add")) {
        const QString &type = options.args.first();
        requireKnownType(type);
        // The table allows two or three arguments for add. A person needs exactly three, and every
        // other type exactly two. For example, "add note Buy milk" counts three and gets the
        // quoting hint.
        if (type == RecordType::Person) {
            if (count != 3)
                throw UsageError(QCoreApplication::translate("Cli", "A person needs a first and a last name: "
                                                                    "tessary-cli add person FIRST LAST"));
            // The program stores people only with both names.
            if (options.args[1].trimmed().isEmpty() || options.args[2].trimmed().isEmpty())
                throw UsageError(
                    QCoreApplication::translate("Cli", "A person needs a non-empty first and last name"));
        } else if (count != 2) {
            throw UsageError(
                QCoreApplication::translate("Cli", "Too many arguments for add; quote a title with blanks: "
                                                   "tessary-cli add %1 \"TITLE\"")
                    .arg(type));
        }
    }
}

QString usageText()
{
    // The synopsis lines here repeat the commandShapes table, so a command added there needs its
    // line in this text as well.
    return QCoreApplication::translate(
               "Cli",
               "Usage: tessary-cli [--profile NAME] [--set ID_OR_NAME] [--json] COMMAND [ARGS]\n"
               "\n"
               "Reads and writes the record sets of Tessary: the same profile folder,\n"
               "config.json, index databases and record files as the application.\n"
               "\n"
               "Options:\n"
               "  --profile NAME      configuration profile (default: prod)\n"
               "  --set ID_OR_NAME    record set to use, by id or by name (default: the current one)\n"
               "  --json              print lists as a JSON array (sets, day, type, search, find, links)\n"
               "  -h, --help          print this text and exit\n"
               "  --version           print the version and exit\n"
               "  --                  take every later argument literally\n"
               "\n"
               "Commands:\n"
               "  sets                      list the record sets: id, name and path; \"*\" marks the current "
               "one\n"
               "  day [YYYY-MM-DD]          active records created on that local day (default: today), "
               "newest "
               "first\n"
               "  type TYPE                 active records of a type, oldest first\n"
               "  search TEXT [--inactive]  records whose title contains TEXT, by title; active ones unless "
               "--inactive\n"
               "  find TEXT [--inactive] [--limit N]\n"
               "                            records whose words match TEXT anywhere (title, notes, fields, "
               "tags),\n"
               "                            best first, title matches before the others: id TAB type TAB "
               "title\n"
               "                            TAB snippet; the last word is a prefix, \"quoted words\" a "
               "phrase;\n"
               "                            at most N records (default 50, 0 for all); with --json, objects\n"
               "                            with id, type, title, snippet and rank (1 for the best)\n"
               "  show ID                   the record's stored JSON, exactly as its file holds it\n"
               "  links ID                  active records linked with ID, in either direction\n"
               "  add TYPE TITLE            create a record now and print its id\n"
               "  add person FIRST LAST     create a person now and print its id\n"
               "  title ID TEXT             give the record the title TEXT and save it (not for people: "
               "their\n"
               "                            title is their names)\n"
               "  deactivate ID             make the record inactive and save it; it leaves the lists, and\n"
               "                            search and find show it only with --inactive\n"
               "  rebuild-index             delete the record set's index and rebuild it from the record "
               "files;\n"
               "                            progress on standard error, skipped files with their reason\n"
               "  check                     read every record file without changing any; list each problem "
               "as\n"
               "                            path TAB problem\n"
               "\n"
               "TYPE is one of: person, note, org, meeting, task, project.\n"
               "Lists print one record a line: id TAB type TAB title.\n"
               "\n"
               "Exit status: 0 on success, 1 when the command failed (or check found problems),\n"
               "2 when the command line was wrong.\n") +
           QCoreApplication::translate(
               "Cli",
               "\n"
               "Export:\n"
               "  export --format md|vcf|ics [--type TYPE] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
               "[--inactive] OUT\n"
               "                            write the active records (all with --inactive) created in the\n"
               "                            days given: md, one Markdown file a record in OUT/TYPE beside "
               "its\n"
               "                            attached files; vcf, the people as vCard 4.0 in OUT/people.vcf;\n"
               "                            ics, the tasks and meetings as iCalendar in OUT/calendar.ics "
               "(OUT\n"
               "                            may name the .vcf or .ics file itself); progress on standard "
               "error\n"
               "\n"
               "Importing:\n"
               "  import FILE               read people from a vCard file (.vcf, versions 3.0 and 4.0) or\n"
               "                            meetings and tasks from an iCalendar file (.ics) into the "
               "record\n"
               "                            set; an item imported before (the same UID) is updated, not\n"
               "                            repeated; each item that fails is named with its line, and the\n"
               "                            exit status is then 1\n");
}

} // namespace cli
