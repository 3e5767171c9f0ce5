/*
 * Rethrows the exception being handled as a fresh error of the first listed class it matches, with
 * a new message, or as TessaryError when none matches.
 */
#include "rethrow.h"

#include "errors.h"

#include <exception>

namespace {

template <typename First, typename... Rest> [[noreturn]] void rethrowAs(const QString &message)
{
    try {
        // The bare throw re-raises the current exception so the catch clauses can test its type;
        // the next class is tried only from inside the catch-all.
        throw;
    } catch (const First &) {
        throw First(message);
    } catch (...) {
        if constexpr (sizeof...(Rest) > 0)
            rethrowAs<Rest...>(message);
        else
            throw TessaryError(message);
    }
}

} // namespace

void rethrowWithMessage(const QString &message)
{
    // Most derived classes first, so each error keeps its own class.
    rethrowAs<PathError, DecodeError, FormatError, TypeError, RangeError, ArgumentError, IoError,
              DatabaseError, StateError>(message);
}
