#pragma once

#include <QString>

// Throws an error of the same class as the one being handled, with message in
// place of its own: context added on the way up keeps the error's type. Call
// only inside a catch block.
[[noreturn]] void rethrowWithMessage(const QString &message);
