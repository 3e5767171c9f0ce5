#pragma once

#include <QString>

#include <vector>

namespace cli {

// Reads every record file of a record set without writing anything and says
// what the program would trip over: unreadable headers, missing or broken
// "record" entries, unknown types, unsafe ids and files outside their place.
class RecordCheck
{
public:
    struct Problem
    {
        QString path; // relative to the record directory, with "/"
        QString problem;
    };

    // recordDir: the record set's record directory (it may be missing: no files).
    explicit RecordCheck(QString recordDir) : _recordDir(std::move(recordDir)) {}

    void run();

    int filesChecked() const { return _filesChecked; }
    const std::vector<Problem> &problems() const { return _problems; }

    // The record directory named by a record set's store.json, read without
    // opening a Store (opening one may write store.json and the index).
    // Throws Failure when the folder or its store.json cannot be used.
    static QString recordDirOf(const QString &recordSetPath);

private:
    void _checkFile(const QString &fullPath, const QString &relative);

    QString _recordDir;
    int _filesChecked = 0;
    std::vector<Problem> _problems;
};

} // namespace cli
