#include "commands.h"
#include "util/local_time_zone.h"

#include "app/app_logger.h"
#include "app/translations.h"

#include <QCoreApplication>

// tessary-cli: lists, searches, adds and checks the records of Tessary's
// record sets from a shell, on the same files and index databases as the
// application.
int main(int argc, char **argv)
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    // The same name as the application, so that without LOCALAPPDATA both
    // find the same per-user data folder.
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    // Help and error messages in the user's language where a translation
    // exists; the records and their listings are never translated.
    translations::installForSystem();
    // Standard output carries the results; log lines go to the log file only.
    setConsoleOutput(ConsoleOutput::None);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return cli::run(arguments);
}
