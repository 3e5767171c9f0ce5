#include "exporter.h"

#include "exchange/export_text.h"
#include "exchange/ical_writer.h"
#include "exchange/markdown_writer.h"
#include "exchange/ordered_pool.h"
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
#include "util/atomic_file.h"
#include "util/errors.h"
#include "util/iso_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

// One record on its way through the workers and back to the writer.
struct Item
{
    QString type;
    QString id;
    // vCard: the titles of the person's organisations, from the index.
    QStringList organisations;

    // What a worker made of it. vCard and iCalendar: the bytes to write, or
    // for a meeting with an attendee only the index can name, the meeting
    // and its attendees so far. Markdown: the candidate file name, the
    // attached files, and either the file's bytes (no attachments) or the
    // record to write once the attachments' folder is named.
    QByteArray bytes;
    std::shared_ptr<KSRecord> record;
    std::vector<ical::Attendee> attendees;
    std::vector<size_t> unknownAttendees;
    QString fileName;
    QFileInfoList attachments;
};

// Records go to the workers in batches, so that handing them over costs
// little beside reading them; at most batchWindow batches are read ahead of
// the writer, each record holding its output until it is written.
constexpr size_t batchSize = 16;
constexpr size_t batchWindow = 24;
// A selection larger than this takes the organisations of its people from one
// statement over the whole selection instead of a query a person.
constexpr qint64 perRecordLinkQueriesUpTo = pageSize;

struct Batch
{
    std::vector<Item> items;
    // What preparing each item threw, if it threw.
    std::vector<std::exception_ptr> errors;
};

// Twice the cores: a worker whose record file is not in the system's cache
// waits for the disk, and another one keeps the core busy meanwhile.
int workerCount()
{
    return std::clamp(QThread::idealThreadCount() * 2, 2, 8);
}

} // namespace

struct Exporter::Run
{
    Run(Exporter &exporter_, const ExportOptions &options_) : exporter(exporter_), options(options_) {}

    Exporter &exporter;
    const ExportOptions &options;
    ExportReport report;
    // Markdown: the names handed out in each type's folder.
    std::map<QString, exporttext::UniqueNames> names;
    QString outDir;
    // vCard and iCalendar: the one file.
    std::unique_ptr<QSaveFile> single;
    qint64 stamp = nowMs();
    // Shared by the workers.
    std::mutex attendeesMutex;
    std::unordered_map<QString, ical::Attendee> attendees;

    // Runs on the workers: reads no index.
    FileText readFile(const QString &type, const QString &id, bool withPicture) const
    {
        const QString path = exporter._recordDir + QLatin1Char('/') + RecordPaths::relativeFilePath(type, id);
        std::optional<TextFileSystem> opened;
        try {
            opened.emplace(path, TextFileSystem::OpenMode::ReadOnly);
        } catch (const IoError &) {
            // Telling a missing file apart costs a look only when the open
            // failed.
            if (!QFileInfo::exists(path))
                throw IoError(
                    QStringLiteral("the record file %1 is missing").arg(QDir::toNativeSeparators(path)));
            throw;
        }
        TextFileSystem &file = *opened;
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

    void remember(const ical::Attendee &who)
    {
        std::lock_guard<std::mutex> lock(attendeesMutex);
        if (attendees.size() >= attendeeCacheSize)
            attendees.clear();
        attendees.emplace(who.id, who);
    }

    // Runs on the workers. False when the person cannot be read: the index
    // then names them, on the writer's thread.
    bool attendee(const QString &personId, ical::Attendee &who)
    {
        {
            std::lock_guard<std::mutex> lock(attendeesMutex);
            if (const auto found = attendees.find(personId); found != attendees.end()) {
                who = found->second;
                return true;
            }
        }
        who.id = personId;
        try {
            const auto record = readRecord(RecordType::Person, personId);
            if (const auto *person = dynamic_cast<const Person *>(record.get())) {
                who.name = person->title();
                who.email = person->email();
            }
        } catch (const std::exception &) {
            return false;
        }
        remember(who);
        return true;
    }

    // A person who cannot be read is still an attendee, known by the title
    // the index has, if any.
    void nameFromIndex(ical::Attendee &who)
    {
        {
            std::lock_guard<std::mutex> lock(attendeesMutex);
            if (const auto found = attendees.find(who.id); found != attendees.end()) {
                who = found->second;
                return;
            }
        }
        if (const auto row = exporter._index.getRecord(who.id))
            who.name = row->title();
        remember(who);
    }

    std::vector<markdown::Attachment> copyAttachments(const QFileInfoList &files, const QString &folder,
                                                      const QString &folderName)
    {
        std::vector<markdown::Attachment> copied;
        if (files.isEmpty())
            return copied;
        const QString target = folder + QLatin1Char('/') + folderName;
        if (!QDir().mkpath(target))
            throw IoError(QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(target)));
        exporttext::UniqueNames taken(maxNameBytes);
        for (const QFileInfo &file : files) {
            const QString name = taken.take(exporttext::safeFileName(file.fileName(), maxNameBytes));
            const QString destination = target + QLatin1Char('/') + name;
            // A copy left by an earlier export stays whole until the new one is.
            const QString partial = target + QStringLiteral("/.tessary-export-") + name;
            QFile::remove(partial);
            QFile in(file.absoluteFilePath());
            if (!in.copy(partial))
                throw IoError(QStringLiteral("Cannot copy the attachment %1: %2")
                                  .arg(QDir::toNativeSeparators(file.absoluteFilePath()), in.errorString()));
            if (std::rename(QFile::encodeName(partial).constData(),
                            QFile::encodeName(destination).constData()) != 0) {
                const int error = errno;
                QFile::remove(partial);
                throw IoError(QStringLiteral("Cannot copy the attachment %1: %2")
                                  .arg(QDir::toNativeSeparators(file.absoluteFilePath()),
                                       QString::fromLocal8Bit(std::strerror(error))));
            }
            copied.push_back({file.fileName(), folderName + QLatin1Char('/') + name});
        }
        return copied;
    }

    // Markdown, on a worker: everything but choosing the file's name, which
    // depends on the records before it.
    void prepareMarkdown(Item &item)
    {
        item.record = readRecord(item.type, item.id);
        // "<title> <short id>.md": the short id keeps records of one title
        // apart and the name recognisable.
        const QString tail =
            QLatin1Char(' ') + exporttext::safeFileName(item.id.left(8)) + QStringLiteral(".md");
        QString title = item.record->title().trimmed();
        if (title.isEmpty())
            title = QStringLiteral("Untitled");
        const QString stem =
            exporttext::safeFileName(title, maxNameBytes - static_cast<int>(tail.toUtf8().size()));
        item.fileName = stem + tail;
        const QDir source(Store::attachmentsFolderOf(exporter._setPath, item.type, item.id));
        if (source.exists())
            item.attachments = source.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        // The links to attachments name the folder, so only a record without
        // any is written before its name is known; it is let go here, on the
        // thread that made it.
        if (item.attachments.isEmpty()) {
            item.bytes = markdown::recordFile(*item.record, {}).toUtf8();
            item.record.reset();
        }
    }

    void writeMarkdown(Item &item)
    {
        const QString folder = outDir + QLatin1Char('/') + item.type;
        auto names_ = names.find(item.type);
        if (names_ == names.end()) {
            if (!QDir().mkpath(folder))
                throw IoError(
                    QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(folder)));
            names_ = names.emplace(item.type, exporttext::UniqueNames(maxNameBytes)).first;
        }
        const QString fileName = names_->second.take(item.fileName);
        const QString baseName = fileName.chopped(3);
        const std::vector<markdown::Attachment> attached =
            copyAttachments(item.attachments, folder, baseName);
        if (item.record)
            item.bytes = markdown::recordFile(*item.record, attached).toUtf8();
        // A file of an earlier export into this folder is replaced only by a
        // whole new one.
        writeFileAtomically(folder + QLatin1Char('/') + fileName, item.bytes);
    }

    void prepareCard(Item &item)
    {
        QByteArray picture;
        const auto record = readRecord(RecordType::Person, item.id, &picture);
        const auto *person = dynamic_cast<const Person *>(record.get());
        if (!person)
            throw TypeError(QStringLiteral("not a person"));
        item.bytes = vcard::card(*person, item.organisations, picture);
    }

    void prepareCalendarItem(Item &item)
    {
        auto record = readRecord(item.type, item.id);
        if (const auto *task = dynamic_cast<const Task *>(record.get())) {
            item.bytes = ical::todo(*task, stamp);
        } else if (const auto *meeting = dynamic_cast<const Meeting *>(record.get())) {
            for (const KSRecordLinkPtr &link : meeting->getLinksByTag(LinkTag::Attendee)) {
                if (link->recordId().isEmpty())
                    continue;
                ical::Attendee who;
                if (!attendee(link->recordId(), who))
                    item.unknownAttendees.push_back(item.attendees.size());
                item.attendees.push_back(std::move(who));
            }
            if (item.unknownAttendees.empty())
                item.bytes = ical::event(*meeting, item.attendees, stamp);
            else
                item.record = std::move(record);
        }
    }

    void writeCalendarItem(Item &item)
    {
        if (item.record) {
            for (size_t i : item.unknownAttendees)
                nameFromIndex(item.attendees[i]);
            item.bytes = ical::event(static_cast<const Meeting &>(*item.record), item.attendees, stamp);
        }
        write(item.bytes);
    }

    // On a worker.
    void prepare(Item &item)
    {
        switch (options.format) {
        case ExportFormat::Markdown:
            prepareMarkdown(item);
            break;
        case ExportFormat::VCard:
            prepareCard(item);
            break;
        case ExportFormat::ICalendar:
            prepareCalendarItem(item);
            break;
        }
    }

    // On the writer's thread, in the order of the selection.
    void finish(Item &item)
    {
        switch (options.format) {
        case ExportFormat::Markdown:
            writeMarkdown(item);
            break;
        case ExportFormat::VCard:
            write(item.bytes);
            break;
        case ExportFormat::ICalendar:
            writeCalendarItem(item);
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
    Run run(*this, options);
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
    std::vector<qint64> selectedCounts;
    for (const QString &type : types) {
        Index::RecordSelection selection;
        selection.type = type;
        selection.includeInactive = options.includeInactive;
        if (options.from)
            selection.fromDay = dayKey(*options.from);
        if (options.to)
            selection.toDay = dayKey(*options.to);
        selectedCounts.push_back(_index.countSelected(selection));
        run.report.selected += selectedCounts.back();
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
    const auto finishOne = [&](Item &item, const std::exception_ptr &error) {
        try {
            if (error)
                std::rethrow_exception(error);
            run.finish(item);
            ++run.report.exported;
        } catch (const IoError &e) {
            // A full disk or an unwritable folder fails every record after it
            // too; a missing record file is one record's fault.
            if (options.format != ExportFormat::Markdown && run.single->error() != QFileDevice::NoError)
                throw;
            run.report.skipped.push_back({item.id, QString::fromUtf8(e.what())});
        } catch (const std::exception &e) {
            run.report.skipped.push_back({item.id, QString::fromUtf8(e.what())});
        }
        ++done;
        if (progress && done % progressEvery == 0 && !progress(done, run.report.selected))
            run.report.cancelled = true;
    };
    try {
        // Written in the order the index gives the records, whatever order
        // the workers finish them in.
        OrderedPool<Batch> pool(workerCount(), batchWindow, [&run](Batch &batch) {
            batch.errors.resize(batch.items.size());
            for (size_t i = 0; i < batch.items.size(); ++i) {
                try {
                    run.prepare(batch.items[i]);
                } catch (...) {
                    batch.errors[i] = std::current_exception();
                }
            }
        });
        const auto finishBatch = [&] {
            OrderedPool<Batch>::Done ready = pool.take();
            for (size_t i = 0; i < ready.item.items.size() && !run.report.cancelled; ++i)
                finishOne(ready.item.items[i], ready.item.errors[i]);
        };
        Batch batch;
        const auto giveBatch = [&] {
            if (pool.full())
                finishBatch();
            if (!run.report.cancelled)
                pool.give(std::move(batch));
            batch = Batch();
        };
        if (options.format == ExportFormat::ICalendar)
            run.write(ical::calendarStart());
        for (size_t s = 0; s < selections.size() && !run.report.cancelled; ++s) {
            const Index::RecordSelection &selection = selections[s];
            std::unique_ptr<Index::LinkingTitles> organisations;
            if (options.format == ExportFormat::VCard && selectedCounts[s] > perRecordLinkQueriesUpTo)
                organisations = _index.linkingTitles(selection, LinkTag::Member, RecordType::Org);
            qint64 after = 0;
            for (;;) {
                const std::vector<Index::SelectedRecord> page =
                    _index.selectedPage(selection, after, pageSize);
                for (const Index::SelectedRecord &row : page) {
                    Item item;
                    item.type = row.type;
                    item.id = row.id;
                    if (options.format == ExportFormat::VCard)
                        item.organisations =
                            organisations ? organisations->titlesOf(row.row) : run.organisationsOf(row.id);
                    batch.items.push_back(std::move(item));
                    if (batch.items.size() == batchSize) {
                        giveBatch();
                        if (run.report.cancelled)
                            break;
                    }
                }
                if (run.report.cancelled || page.size() < static_cast<size_t>(pageSize))
                    break;
                after = page.back().row;
            }
        }
        if (!run.report.cancelled && !batch.items.empty())
            giveBatch();
        while (!run.report.cancelled && pool.pending() > 0)
            finishBatch();
        if (options.format == ExportFormat::ICalendar && !run.report.cancelled)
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
