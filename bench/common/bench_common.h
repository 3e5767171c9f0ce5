#pragma once

#include <QString>

namespace bench {

// A fresh temporary directory that lives as long as the benchmark process.
QString scratchDir(const QString &name);

} // namespace bench
