#pragma once

#include <QString>

// What an operating-system error number means to the person at the screen.
namespace OsError {

// A short clause, lower case and without a final stop, that reads after
// "because": ENOSPC gives "the disk is full". An error without a plain
// wording of its own gives the system's text with its number.
QString describe(int error);

} // namespace OsError
