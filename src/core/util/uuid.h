#pragma once

#include <QString>

// A new random version-4 UUID, lower-case hex with hyphens, no braces.
QString newUuid();
