#pragma once

#include "cli_options.h"

namespace cli {

// Runs a validated command against the loaded configuration and returns the
// exit code. Throws UsageError, Failure or whatever the core throws.
int runCommand(const CliOptions &options);

// The whole program after QCoreApplication: parse, load the profile, run,
// and turn every error into its message and exit code.
int run(const QStringList &arguments);

} // namespace cli
