#pragma once

#include <QString>

// Lets a screen reader into a RecordListView: its rows are the list's
// accessible children, a painted row as a list item named by its title, and
// a row that shows a real card as that card, with every button, tab and
// field inside it. Installed once, by the first list made.
void installRecordListAccessibility();

// The name of a record type as a person reads it ("Task", "Organization").
QString recordTypeLabel(const QString &type);
