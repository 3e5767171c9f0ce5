/*
 * Runs a callable and turns any exception it throws into an error line on the named logger,
 * returning whether the callable finished without throwing.
 */
#include "guard.h"

#include "app/app_logger.h"

#include <exception>

bool guarded(const QString &loggerName, const std::function<void()> &fn) noexcept
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        // The function is noexcept, so a failure while logging is swallowed as well.
        try {
            getLogger(loggerName).error(QString::fromUtf8(e.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            getLogger(loggerName).error(QStringLiteral("Unknown failure"));
        } catch (...) {
        }
    }
    return false;
}
