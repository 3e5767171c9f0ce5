#pragma once

#include "cli_options.h"

#include <memory>

class Store;

namespace cli {

// tessary-cli import FILE: the people of a vCard file, the meetings and
// tasks of an iCalendar file. Prints how many records were created and
// updated, and each item that failed, with its line; exit code 1 when any did.
int importFile(const CliOptions &options, std::unique_ptr<Store> store);

} // namespace cli
