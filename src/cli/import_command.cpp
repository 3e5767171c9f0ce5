/*
 * Reads a whole import file into items, then hands them with a shared store to the Importer under
 * a progress bar. A summary of created, updated and failed counts goes to standard output. Each
 * error then goes to standard error, prefixed with the file's name, and any error makes the exit
 * code 1.
 */
#include "import_command.h"

#include "output.h"
#include "progress_bar.h"

#include "exchange/importer.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace cli {

int importFile(const CliOptions &options, std::unique_ptr<Store> owned)
{
    // Records bind themselves to the shared store they are imported into.
    const std::shared_ptr<Store> store(std::move(owned));
    // Made absolute so that every message names the file the same way, whatever the working
    // folder.
    const QString path = QFileInfo(options.args.first()).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        throw Failure(QCoreApplication::translate("Cli", "There is no file %1").arg(path));
    // The whole file is read before anything is written.
    const std::vector<exchange::ReadItem> items = exchange::readImportFile(path);
    exchange::ImportReport report;
    {
        ProgressBar bar(stderr, "Importing", "items");
        report = exchange::Importer::importAll(store, items,
                                               [&bar](int done, int total) { bar.update(done, total); });
        bar.finish();
    }
    writeOutLine(QCoreApplication::translate("Cli", "Created %1 records, updated %2; %3 items failed")
                     .arg(report.created)
                     .arg(report.updated)
                     .arg(report.errors.size()));
    // With no failure only the summary is printed.
    if (!report.failed())
        return ExitOk;
    std::fflush(stdout);
    // The file name and error pass through lineField, so a line break or control character inside
    // an error cannot split or drive the terminal line.
    for (const QString &error : report.errors)
        reportError(lineField(QFileInfo(path).fileName() + QStringLiteral(": ") + error));
    return ExitFailure;
}

} // namespace cli
