#pragma once

#include "exchange/content_line.h"
#include "exchange/import_items.h"

#include <QString>

#include <vector>

namespace exchange {

// Reads the events and to-dos of an iCalendar text. Each VEVENT becomes a
// meeting item and each VTODO a task item, or an item with the error of the
// first line that spoiled it. Other components (time zones, alarms,
// journal entries) are passed over. Never throws.
std::vector<ReadItem> readCalendar(const QString &text);

// A DATE or DATE-TIME value: a date alone is a local midnight, a time with
// "Z" is UTC, one with a TZID known to the system becomes local time, and
// one without either stays a local (floating) time. Throws LineError.
IsoDateTime calendarDateTime(const contentline::ContentLine &line);

} // namespace exchange
