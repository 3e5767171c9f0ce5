#pragma once

#include <QDate>
#include <QString>

#include <map>

namespace bench {

// What to generate. The defaults make a set like a few years of one person's
// working journal: people, organisations, meetings, notes, tasks and projects
// in realistic proportions over two years of creation days.
struct RecordSetOptions
{
    int records = 10000;
    unsigned seed = 1;
    // The last creation day; the set covers the 730 days ending here. An
    // invalid date means today, so the journal of a generated set opens on a
    // filled day.
    QDate lastDay;
    // One day, about a third of the way into the range, that holds exactly
    // this many records (fewer when the whole set is smaller), so that the
    // day listing can be measured on a day of known size whatever the total.
    int benchmarkDayRecords = 30;
    // A second day, about two thirds of the way in, that holds exactly this
    // many records, all active (fewer when the set is smaller): the busiest
    // day a long journal has, for measuring a day that fills many screens.
    // 0 leaves it out.
    int busyDayRecords = 0;
    // The busiest project holds this many "ProjectTask" links and is the
    // project of this many active meetings (fewer in a small set: at most a
    // third of the free tasks and of the active meetings).
    int busyProjectTasks = 320;
    int busyProjectMeetings = 120;
    // Index rows are committed in transactions of this many records.
    int batchSize = 2000;
};

// What was generated: counts and one id of each kind a benchmark needs.
struct RecordSetInfo
{
    QString dir;
    QString recordDir;
    QString indexDbPath;
    int records = 0;
    int links = 0;
    int inactive = 0;
    std::map<QString, int> countByType;
    // One active record of each type name.
    std::map<QString, QString> sampleIdByType;
    QDate firstDay;
    QDate lastDay;
    // The day with exactly benchmarkDayRecords records, all active.
    QDate benchmarkDay;
    int benchmarkDayRecords = 0;
    // The busy day and its number of records (invalid and 0 without one).
    QDate busyDay;
    int busyDayRecords = 0;
    // The person with the most links to or from active records: about the
    // number of records the link query for that person returns.
    QString busyPersonId;
    int busyPersonLinkedRecords = 0;
    // The project with the most tasks and meetings, and how many it has.
    QString busyProjectId;
    int busyProjectTasks = 0;
    int busyProjectMeetings = 0;
    // The person listed as attendee by the most active meetings, and how
    // many: the longest list a person card's Meetings tab shows.
    QString busiestAttendeeId;
    int busiestAttendeeMeetings = 0;
    double seconds = 0;
};

// Writes a record set of options.records records into dir (which should be
// empty or missing) through a Store, so that the record files and the index
// are exactly what the program itself would have written. The same build and
// the same options give the same set, ids included (the last day aside, when
// it defaults to today).
RecordSetInfo generateRecordSet(const QString &dir, const QString &indexDbPath,
                                const RecordSetOptions &options);
RecordSetInfo generateRecordSet(const QString &dir, const QString &indexDbPath, int n, unsigned seed);

// One line per figure, for logs and the generator program.
QString describe(const RecordSetInfo &info);

} // namespace bench
