#pragma once

#include "records/record_set.h"

#include <QString>

// Where a record set's folder stands before the set is opened. Opening a
// Store creates a missing folder; for a set whose folder has gone (a drive
// that is not mounted, a folder moved away) that would quietly start an
// empty set in its place, so callers ask first.
namespace RecordSetFolder {

// The folder the program proposes for a new record set: the profile folder,
// "/records/" and the set's id.
QString proposedPath(const QString &id);

// Whether the set's folder is missing because it was never made: it is the
// program's own proposal and the set's index was never made either (a set
// saved before saving made its folder). Opening such a set creates the
// folder; nothing was there to lose.
bool neverMade(const RecordSet &set);

// Makes the folder of a new record set, as opening it would: the folder,
// store.json and the records folder. An existing set's files stay.
void prepare(const RecordSet &set);

} // namespace RecordSetFolder
