#pragma once

#include "cli_options.h"

class Store;

namespace cli {

// tessary-cli export: writes the chosen records of the open store as
// Markdown, vCard or iCalendar, with progress on standard error.
int exportRecords(const CliOptions &options, Store &store);

} // namespace cli
