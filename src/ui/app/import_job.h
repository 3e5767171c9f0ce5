#pragma once

#include "exchange/importer.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Store;

// One import of a vCard or iCalendar file into a record set, without
// freezing the window: the file is read and parsed on a worker thread, then
// its records are written on the store's (UI) thread a few items at a time,
// the event loop running between the slices. Reports progress, and its end
// once; deletes itself after that.
class ImportJob : public QObject
{
    Q_OBJECT
public:
    // Items written per turn of the event loop.
    static constexpr int sliceSize = 25;

    static ImportJob *start(const QString &path, std::shared_ptr<Store> store);

    // "Imported people.vcf: 3 records created, 1 updated" and, when items
    // failed, "; 2 items failed".
    static QString finishedMessage(const QString &fileName, const exchange::ImportReport &report);

    const QString &path() const { return _path; }

Q_SIGNALS:
    // total is 0 while the file is still being read.
    void progress(int done, int total);
    // A file that could not be read at all ends with one error and nothing
    // written.
    void finished(const exchange::ImportReport &report);

private:
    ImportJob(const QString &path, std::shared_ptr<Store> store);
    void _read();
    void _onRead(std::vector<exchange::ReadItem> items, const QString &failure);
    void _step();
    void _finish();

    QString _path;
    std::shared_ptr<Store> _store;
    std::unique_ptr<exchange::Importer> _importer;
    std::vector<exchange::ReadItem> _items;
    std::size_t _next = 0;
};
