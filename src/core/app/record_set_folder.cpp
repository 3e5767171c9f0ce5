/*
 * Tells whether a missing record-set folder is the program's own proposal that was never made, and
 * makes the folder for a new set.
 */
#include "app/record_set_folder.h"

#include "app/app_config.h"
#include "store/record_paths.h"
#include "store/store.h"

#include <QDir>
#include <QFileInfo>

namespace RecordSetFolder {

QString proposedPath(const QString &id)
{
    return AppConfig::configPath() + QStringLiteral("/records/") + id;
}

bool neverMade(const RecordSet &set)
{
    if (set.id.isEmpty() || QFileInfo::exists(set.path))
        return false;
    // A set whose path lies anywhere else, such as a moved or external folder, never counts as
    // never made.
    if (QDir::cleanPath(set.path) != QDir::cleanPath(proposedPath(set.id)))
        return false;
    try {
        return !QFileInfo::exists(RecordPaths::indexDbPath(AppConfig::indexDBDir(), set.id));
    } catch (const std::exception &) {
        // An id that cannot name an index file; opening says so.
        return false;
    }
}

void prepare(const RecordSet &set)
{
    Store::prepareFolder(set.path);
}

} // namespace RecordSetFolder
