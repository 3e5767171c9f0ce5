#include "exporter.h"

#include "exchange/export_text.h"
#include "exchange/ical_writer.h"
#include "exchange/markdown_writer.h"
#include "exchange/vcard_writer.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "records/meeting.h"
#include "records/person.h"
#include "records/task.h"
#include "store/index.h"
#include "store/record_paths.h"
#include "store/store.h"
#include "store/store_file.h"
#include "util/errors.h"
#include "util/iso_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <map>
#include <memory>
#include <unordered_map>

namespace exportformat {

std::optional<ExportFormat> fromName(const QString &name)
{
    if (name == QLatin1String("md"))
        return ExportFormat::Markdown;
    if (name == QLatin1String("vcf"))
        return ExportFormat::VCard;
    if (name == QLatin1String("ics"))
        return ExportFormat::ICalendar;
    return std::nullopt;
}

QString name(ExportFormat format)
{
    switch (format) {
    case ExportFormat::VCard:
        return QStringLiteral("vcf");
    case ExportFormat::ICalendar:
        return QStringLiteral("ics");
    case ExportFormat::Markdown:
        break;
    }
    return QStringLiteral("md");
}

QStringList typesOf(ExportFormat format)
{
    switch (format) {
    case ExportFormat::VCard:
        return {RecordType::Person};
    case ExportFormat::ICalendar:
        return {RecordType::Task, RecordType::Meeting};
    case ExportFormat::Markdown:
        break;
    }
    return RecordType::all();
}

} // namespace exportformat

namespace {

const QString recordEntry = QStringLiteral("record");
const QString imageEntry = QStringLiteral("image");
// Records handled between two progress reports.
constexpr qint64 progressEvery = 64;
// Rows asked of the index at a time.
constexpr int pageSize = 1000;
// Attendees remembered between meetings, so that the people of a busy
// calendar are read once; forgotten all together when full.
constexpr size_t attendeeCacheSize = 20000;
constexpr int maxNameBytes = 120;

struct FileText
{
    std::optional<QString> record;
    QByteArray picture;
};

struct Closer
{
    TextFileSystem &file;
    ~Closer() { file.close(); }
};

int dayKey(const QDate &date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

} // namespace

struct Exporter::Run
{
    Exporter &exporter;
    const ExportOptions &options;
    ExportReport report;
    // Markdown: the names handed out in each type's folder.
    std::map<QString, exporttext::UniqueNames> names;
    QString outDir;
    // vCard and iCalendar: the one file.
    std::unique_ptr<QSaveFile> single;
    qint64 stamp = nowMs();
    std::unordered_map<QString, ical::Attendee> attendees;

    FileText readFile(const QString &type, const QString &id, bool withPicture) const
    {
        const QString path = exporter._recordDir + QLatin1Char('/') + RecordPaths::relativeFilePath(type, id);
        if (!QFileInfo::exists(path))
            throw IoError(
                QStringLiteral("the record file %1 is missing").arg(QDir::toNativeSeparators(path)));
        TextFileSystem file(path, TextFileSystem::OpenMode::ReadOnly);
        Closer closer{file};
        FileText text;
        text.record = file.readEntry(recordEntry, TextFileSystem::maxRecordBytes);
        if (withPicture) {
            if (std::optional<QByteArray> picture = file.readEntryBytes(imageEntry))
                text.picture = std::move(*picture);
        }
        return text;
    }

    std::shared_ptr<KSRecord> readRecord(const QString &type, const QString &id,
                                         QByteArray *picture = nullptr) const
    {
        FileText text = readFile(type, id, picture != nullptr);
        if (!text.record)
            throw FormatError(QStringLiteral("the file holds no record"));
        std::shared_ptr<KSRecord> record = KSRecord::getRecord(*text.record, type);
        if (!record)
            throw TypeError(QStringLiteral("Unknown record type \"%1\"").arg(type));
        if (picture)
            *picture = std::move(text.picture);
        return record;
    }

    void write(const QByteArray &bytes)
    {
        if (single->write(bytes) != bytes.size())
            throw IoError(QStringLiteral("Cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(single->fileName()), single->errorString()));
    }

    QStringList organisationsOf(const QString &personId)
    {
        QStringList names;
        for (const auto &row : exporter._index.getLinksByTargetIdAndTags(personId, {LinkTag::Member})) {
            if (row->type() == RecordType::Org)
                names.append(row->title());
        }
        return names;
    }

    ical::Attendee attendee(const QString &personId)
    {
        if (const auto found = attendees.find(personId); found != attendees.end())
            return found->second;
        ical::Attendee who;
        who.id = personId;
        try {
            const auto record = readRecord(RecordType::Person, personId);
            if (const auto *person = dynamic_cast<const Person *>(record.get())) {
                who.name = person->title();
                who.email = person->email();
            }
        } catch (const std::exception &) {
            // A person who cannot be read is still an attendee, known by the
            // title the index has, if any.
            if (const auto row = exporter._index.getRecord(personId))
                who.name = row->title();
        }
        if (attendees.size() >= attendeeCacheSize)
            attendees.clear();
        attendees.emplace(personId, who);
        return who;
    }

    std::vector<markdown::Attachment> copyAttachments(const QString &type, const QString &id,
                                                      const QString &folder, const QString &folderName)
    {
        std::vector<markdown::Attachment> copied;
        const QDir source(Store::attachmentsFolderOf(exporter._setPath, type, id));
        if (!source.exists())
            return copied;
        const QFileInfoList files = source.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        if (files.isEmpty())
            return copied;
        const QString target = folder + QLatin1Char('/') + folderName;
        if (!QDir().mkpath(target))
            throw IoError(QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(target)));
        exporttext::UniqueNames taken(maxNameBytes);
        for (const QFileInfo &file : files) {
            const QString name = taken.take(exporttext::safeFileName(file.fileName(), maxNameBytes));
            const QString destination = target + QLatin1Char('/') + name;
            QFile::remove(destination);
            QFile in(file.absoluteFilePath());
            if (!in.copy(destination))
                throw IoError(QStringLiteral("Cannot copy the attachment %1: %2")
                                  .arg(QDir::toNativeSeparators(file.absoluteFilePath()), in.errorString()));
            copied.push_back({file.fileName(), folderName + QLatin1Char('/') + name});
        }
        return copied;
    }

    void exportMarkdown(const QString &type, const QString &id)
    {
        const auto record = readRecord(type, id);
        const QString folder = outDir + QLatin1Char('/') + type;
        auto names_ = names.find(type);
        if (names_ == names.end()) {
            if (!QDir().mkpath(folder))
                throw IoError(
                    QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(folder)));
            names_ = names.emplace(type, exporttext::UniqueNames(maxNameBytes)).first;
        }
        // "<title> <short id>.md": the short id keeps records of one title
        // apart and the name recognisable.
        const QString tail = QLatin1Char(' ') + exporttext::safeFileName(id.left(8)) + QStringLiteral(".md");
        QString title = record->title().trimmed();
        if (title.isEmpty())
            title = QStringLiteral("Untitled");
        const QString stem =
            exporttext::safeFileName(title, maxNameBytes - static_cast<int>(tail.toUtf8().size()));
        const QString fileName = names_->second.take(stem + tail);
        const QString baseName = fileName.chopped(3);
        const std::vector<markdown::Attachment> attached = copyAttachments(type, id, folder, baseName);
        QFile file(folder + QLatin1Char('/') + fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw IoError(QStringLiteral("Cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
        const QByteArray bytes = markdown::recordFile(*record, attached).toUtf8();
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw IoError(QStringLiteral("Cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }

    void exportCard(const QString &id)
    {
        QByteArray picture;
        const auto record = readRecord(RecordType::Person, id, &picture);
        const auto *person = dynamic_cast<const Person *>(record.get());
        if (!person)
            throw TypeError(QStringLiteral("not a person"));
        write(vcard::card(*person, organisationsOf(id), picture));
    }

    void exportCalendarItem(const QString &type, const QString &id)
    {
        const auto record = readRecord(type, id);
        if (const auto *task = dynamic_cast<const Task *>(record.get())) {
            write(ical::todo(*task, stamp));
        } else if (const auto *meeting = dynamic_cast<const Meeting *>(record.get())) {
            std::vector<ical::Attendee> people;
            for (const KSRecordLinkPtr &link : meeting->getLinksByTag(LinkTag::Attendee)) {
                if (!link->recordId().isEmpty())
                    people.push_back(attendee(link->recordId()));
            }
            write(ical::event(*meeting, people, stamp));
        }
    }

    void exportOne(const QString &type, const QString &id)
    {
        switch (options.format) {
        case ExportFormat::Markdown:
            exportMarkdown(type, id);
            break;
        case ExportFormat::VCard:
            exportCard(id);
            break;
        case ExportFormat::ICalendar:
            exportCalendarItem(type, id);
            break;
        }
    }
};

Exporter::Exporter(Index &index, const QString &setPath, const QString &recordDir)
    : _index(index), _setPath(setPath), _recordDir(recordDir)
{
}

QString Exporter::singleFileTarget(ExportFormat format, const QString &out)
{
    const QString extension = QLatin1Char('.') + exportformat::name(format);
    if (out.endsWith(extension, Qt::CaseInsensitive) && !QFileInfo(out).isDir())
        return out;
    return out + QLatin1Char('/') +
           (format == ExportFormat::VCard ? QStringLiteral("people.vcf") : QStringLiteral("calendar.ics"));
}

ExportReport Exporter::run(const ExportOptions &options, const QString &out, const Progress &progress)
{
    Run run{*this, options, {}, {}, {}, {}, nowMs(), {}};
    QStringList types = exportformat::typesOf(options.format);
    if (!options.type.isEmpty()) {
        if (!types.contains(options.type)) {
            run.report.failure = QStringLiteral("A %1 export holds no records of the type \"%2\"")
                                     .arg(exportformat::name(options.format), options.type);
            return run.report;
        }
        types = {options.type};
    } else if (options.format == ExportFormat::Markdown) {
        // Every type in one walk.
        types = {QString()};
    }
    std::vector<Index::RecordSelection> selections;
    for (const QString &type : types) {
        Index::RecordSelection selection;
        selection.type = type;
        selection.includeInactive = options.includeInactive;
        if (options.from)
            selection.fromDay = dayKey(*options.from);
        if (options.to)
            selection.toDay = dayKey(*options.to);
        run.report.selected += _index.countSelected(selection);
        selections.push_back(selection);
    }

    if (options.format == ExportFormat::Markdown) {
        run.outDir = out;
        run.report.target = out;
        if (!QDir().mkpath(out)) {
            run.report.failure =
                QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(out));
            return run.report;
        }
    } else {
        const QString target = singleFileTarget(options.format, out);
        run.report.target = target;
        const QString folder = QFileInfo(target).absolutePath();
        run.single = std::make_unique<QSaveFile>(target);
        if (!QDir().mkpath(folder) || !run.single->open(QIODevice::WriteOnly)) {
            run.report.failure = QStringLiteral("Cannot write %1: %2")
                                     .arg(QDir::toNativeSeparators(target), run.single->errorString());
            return run.report;
        }
    }

    qint64 done = 0;
    try {
        if (options.format == ExportFormat::ICalendar)
            run.write(ical::calendarStart());
        for (const Index::RecordSelection &selection : selections) {
            qint64 after = 0;
            for (;;) {
                const std::vector<Index::SelectedRecord> page =
                    _index.selectedPage(selection, after, pageSize);
                for (const Index::SelectedRecord &row : page) {
                    try {
                        run.exportOne(row.type, row.id);
                        ++run.report.exported;
                    } catch (const IoError &e) {
                        // A full disk or an unwritable folder fails every
                        // record after it too; a missing record file is one
                        // record's fault.
                        if (options.format != ExportFormat::Markdown &&
                            run.single->error() != QFileDevice::NoError)
                            throw;
                        run.report.skipped.push_back({row.id, QString::fromUtf8(e.what())});
                    } catch (const std::exception &e) {
                        run.report.skipped.push_back({row.id, QString::fromUtf8(e.what())});
                    }
                    ++done;
                    if (progress && done % progressEvery == 0 && !progress(done, run.report.selected)) {
                        run.report.cancelled = true;
                        break;
                    }
                }
                if (run.report.cancelled || page.size() < static_cast<size_t>(pageSize))
                    break;
                after = page.back().row;
            }
            if (run.report.cancelled)
                break;
        }
        if (options.format == ExportFormat::ICalendar)
            run.write(ical::calendarEnd());
    } catch (const std::exception &e) {
        if (run.single)
            run.single->cancelWriting();
        run.report.failure = QString::fromUtf8(e.what());
        return run.report;
    }
    if (run.single) {
        if (run.report.cancelled) {
            run.single->cancelWriting();
        } else if (!run.single->commit()) {
            run.report.failure =
                QStringLiteral("Cannot write %1: %2")
                    .arg(QDir::toNativeSeparators(run.report.target), run.single->errorString());
        }
    }
    if (progress && !run.report.cancelled)
        progress(done, run.report.selected);
    return run.report;
}
