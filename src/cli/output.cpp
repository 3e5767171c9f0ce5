#include "output.h"

#include "util/json.h"

#include <cstdio>

namespace cli {

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void writeOutLine(const QString &line)
{
    writeOut(line.toUtf8() + '\n');
}

void writeErrLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

void reportError(const QString &message)
{
    writeErrLine(QStringLiteral("tessary-cli: ") + message);
}

QString lineField(const QString &text)
{
    QString field = text;
    for (QChar &c : field) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return field;
}

void printRecords(const std::vector<ListedRecord> &records, bool json)
{
    if (json) {
        Json list = Json::array();
        for (const ListedRecord &record : records) {
            Json object = Json::object();
            object["id"] = toStd(record.id);
            object["type"] = toStd(record.type);
            object["title"] = toStd(record.title);
            list.push_back(std::move(object));
        }
        writeOut(QByteArray::fromStdString(list.dump(2)) + '\n');
        return;
    }
    for (const ListedRecord &record : records)
        writeOutLine(lineField(record.id) + u'\t' + lineField(record.type) + u'\t' + lineField(record.title));
}

} // namespace cli
