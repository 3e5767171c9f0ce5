#include "record_check.h"

#include "store/index_builder.h"

#include "cli_options.h"
#include "records/ks_record.h"
#include "store/record_paths.h"
#include "store/store.h"
#include "store/store_file.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace cli {

namespace {

const QString recordEntry = QStringLiteral("record");

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

QString missingFileProblem(const QString &fullPath)
{
    const QFileInfo info(fullPath);
    if (!info.isSymLink())
        return QCoreApplication::translate("Cli", "the file disappeared during the check");
    struct stat target;
    const QByteArray name = QFile::encodeName(fullPath);
    if (::stat(name.constData(), &target) != 0 && errno == ELOOP)
        return QCoreApplication::translate("Cli", "the file is a symbolic link in a loop of links");
    return QCoreApplication::translate("Cli", "the file is a symbolic link to %1, which does not exist")
        .arg(info.symLinkTarget());
}

} // namespace

QString RecordCheck::recordDirOf(const QString &recordSetPath)
{
    if (!QFileInfo(recordSetPath).isDir())
        throw Failure(
            QCoreApplication::translate("Cli", "The record set folder %1 does not exist").arg(recordSetPath));

    // The same rule as the Store: "record_dir" of store.json, "./records"
    // when the file or the key is missing.
    QString recordDir = QStringLiteral("./records");
    const QString configPath = recordSetPath + QLatin1Char('/') + Store::configFileName;
    if (QFileInfo::exists(configPath)) {
        QFile file(configPath);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(
                QCoreApplication::translate("Cli", "Cannot read %1: %2").arg(configPath, file.errorString()));
        const QByteArray bytes = file.readAll();
        const Json config = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (config.is_discarded())
            throw Failure(QCoreApplication::translate("Cli", "%1 is not valid JSON").arg(configPath));
        if (!config.is_object())
            throw Failure(QCoreApplication::translate("Cli", "%1 is not a JSON object").arg(configPath));
        const auto value = config.find("record_dir");
        if (value != config.end()) {
            if (!value->is_string())
                throw Failure(
                    QCoreApplication::translate("Cli", "%1: \"record_dir\" must be a text").arg(configPath));
            recordDir = toQString(value->get<std::string>());
        }
    }
    return RecordPaths::recordDirectory(recordSetPath, recordDir);
}

void RecordCheck::run()
{
    // Listed by the index builder itself, so both see the same files.
    QStringList conflicts;
    for (const auto &[fullPath, relative] : IndexBuilder::listRecordFiles(_recordDir, nullptr, &conflicts)) {
        ++_filesChecked;
        _checkFile(fullPath, relative);
    }
    // A sync tool's conflict file holds another computer's version of a
    // record, which nothing shows until a person merges it by hand.
    for (const QString &relative : conflicts) {
        const qsizetype mark = relative.lastIndexOf(QLatin1String(".sync-conflict-"));
        const QString original = relative.left(mark) + QLatin1String(".dat");
        _problems.push_back(
            {relative, QCoreApplication::translate("Cli", "sync conflict: another computer's version of %1, "
                                                          "kept beside it and not indexed")
                           .arg(original)});
    }
    std::stable_sort(_problems.begin(), _problems.end(),
                     [](const Problem &a, const Problem &b) { return a.path < b.path; });
}

void RecordCheck::_checkFile(const QString &fullPath, const QString &relative)
{
    const auto problem = [&](const QString &text) { _problems.push_back({relative, text}); };

    // A record file object creates a missing file; one that vanished since
    // the listing must stay vanished. A link whose target cannot be reached
    // looks the same to exists(), so it is named for what it is.
    if (!QFileInfo::exists(fullPath)) {
        problem(missingFileProblem(fullPath));
        return;
    }

    std::optional<QString> text;
    try {
        // Only reads follow: the header is loaded and one entry read.
        TextFileSystem file(fullPath);
        text = file.readEntry(recordEntry, TextFileSystem::maxRecordBytes);
        file.close();
    } catch (const std::exception &e) {
        problem(errorText(e));
        return;
    }
    if (!text) {
        problem(QCoreApplication::translate("Cli", "the file has no \"record\" entry"));
        return;
    }

    const QByteArray utf8 = text->toUtf8();
    const Json object = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (object.is_discarded()) {
        problem(QCoreApplication::translate("Cli", "the \"record\" entry is not valid JSON"));
        return;
    }
    if (!object.is_object()) {
        problem(QCoreApplication::translate("Cli", "the \"record\" entry is not a JSON object"));
        return;
    }
    const auto typeValue = object.find("_type");
    if (typeValue == object.end() || !typeValue->is_string()) {
        problem(QCoreApplication::translate("Cli", "the record has no \"_type\" text"));
        return;
    }
    const QString type = toQString(typeValue->get<std::string>());

    std::shared_ptr<KSRecord> record;
    try {
        RecordPaths::checkType(type);
        record = KSRecord::getRecord(*text, type);
        RecordPaths::checkId(record->id());
    } catch (const std::exception &e) {
        problem(errorText(e));
        return;
    }

    const QString expected = RecordPaths::relativeFilePath(type, record->id());
    if (relative != expected) {
        problem(QCoreApplication::translate("Cli", "a %1 record with the id %2 belongs at %3")
                    .arg(type, record->id(), expected));
        return;
    }
    // The program reads through a link but never writes through one, so
    // such a record can be shown and not saved.
    try {
        RecordPaths::checkWritable(_recordDir, type, fullPath);
    } catch (const std::exception &e) {
        QString text = errorText(e);
        text[0] = text.at(0).toLower();
        const QFileInfo file(fullPath);
        if (file.isSymLink())
            text += QCoreApplication::translate("Cli", " (the link leads to %1)").arg(file.symLinkTarget());
        problem(text);
    }
}

} // namespace cli
