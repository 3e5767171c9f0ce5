#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Index;

enum class ExportFormat { Markdown, VCard, ICalendar };

namespace exportformat {
// "md", "vcf" or "ics".
std::optional<ExportFormat> fromName(const QString &name);
QString name(ExportFormat format);
// The record types a format takes: every type for Markdown, people for
// vCard, tasks and meetings for iCalendar.
QStringList typesOf(ExportFormat format);
} // namespace exportformat

struct ExportOptions
{
    ExportFormat format = ExportFormat::Markdown;
    // One record type; empty for every type the format takes.
    QString type;
    // Local creation days, both ends included; none for no bound.
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool includeInactive = false;
};

struct ExportReport
{
    struct Skipped
    {
        QString id;
        QString reason;
    };
    // Records the selection held, and those written.
    qint64 selected = 0;
    qint64 exported = 0;
    std::vector<Skipped> skipped;
    bool cancelled = false;
    // The file written (vCard, iCalendar) or the folder (Markdown).
    QString target;
    // Why nothing could be written at all (the target cannot be made); empty
    // otherwise.
    QString failure;
};

// Writes the records of a record set as Markdown files, one vCard file or one
// iCalendar file. The index chooses the records; each record file is read on
// its own, written out and let go, so memory stays flat however large the
// set. A record that cannot be read or written is skipped and reported; the
// others go on.
//
// Uses the index on the calling thread only: a worker thread gives it an
// index connection of its own (ExportJob).
class Exporter
{
public:
    // setPath: the record set's folder (for the attachments); recordDir: its
    // record directory.
    Exporter(Index &index, const QString &setPath, const QString &recordDir);

    // Called now and then with the records handled and the total; returning
    // false stops the export (the report says it was cancelled).
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // out: for Markdown a folder, which gets one folder a record type; for
    // vCard and iCalendar a folder that gets "people.vcf" or "calendar.ics",
    // or the file itself when out ends with ".vcf" or ".ics" and is no
    // folder. A vCard or iCalendar file is replaced only once complete.
    ExportReport run(const ExportOptions &options, const QString &out, const Progress &progress = {});

    // The file a vCard or iCalendar export writes for out.
    static QString singleFileTarget(ExportFormat format, const QString &out);

private:
    struct Run;
    Index &_index;
    QString _setPath;
    QString _recordDir;
};
