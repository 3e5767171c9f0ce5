/*
 * Turns the checked command-line export options into ExportOptions, runs the Exporter over the
 * store's index and record folder with a progress bar on standard error, then reports the outcome.
 * A failure of the whole export is thrown as a Failure. Records that could not be exported are
 * each named on standard error, and any of them makes the exit code 1 after the summary line.
 */
#include "export_command.h"

#include "output.h"
#include "progress_bar.h"

#include "exchange/exporter.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <cstdio>

namespace cli {

int exportRecords(const CliOptions &options, Store &store)
{
    ExportOptions exportOptions;
    // The options were checked before the record set was opened.
    exportOptions.format = *exportformat::fromName(*options.exportFormat);
    exportOptions.type = options.exportType.value_or(QString());
    // A date option left unset leaves its bound in ExportOptions untouched.
    if (options.exportFrom)
        exportOptions.from = QDate::fromString(*options.exportFrom, Qt::ISODate);
    if (options.exportTo)
        exportOptions.to = QDate::fromString(*options.exportTo, Qt::ISODate);
    exportOptions.includeInactive = options.inactive;

    Exporter exporter(store.index(), store.path(), store.recordDir());
    ExportReport report;
    {
        ProgressBar bar(stderr, "Exporting", "records");
        report = exporter.run(exportOptions, options.args.first(), [&bar](qint64 done, qint64 total) {
            // The exporter counts in 64 bits; the bar takes int.
            bar.update(static_cast<int>(done), static_cast<int>(total));
            return true;
        });
        bar.finish();
    }
    // A failure of the whole export throws at once, so neither the summary nor the skipped lines
    // are printed.
    if (!report.failure.isEmpty())
        throw Failure(report.failure);
    for (const ExportReport::Skipped &skipped : report.skipped)
        writeErrLine(lineField(skipped.id) + u'\t' + lineField(skipped.reason));
    writeOutLine(QCoreApplication::translate("Cli", "Exported %n records to %1", nullptr,
                                             static_cast<int>(report.exported))
                     .arg(QDir::toNativeSeparators(report.target)));
    if (!report.skipped.empty()) {
        // Flushing first puts the summary on standard output ahead of the error line when both
        // streams reach one terminal.
        std::fflush(stdout);
        reportError(QCoreApplication::translate("Cli", "%n records could not be exported", nullptr,
                                                static_cast<int>(report.skipped.size())));
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace cli
