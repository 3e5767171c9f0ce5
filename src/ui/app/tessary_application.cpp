/*
 * Catches any exception raised while delivering an event, logs its text at error level and reports
 * the event as unhandled.
 */
#include "tessary_application.h"

#include "app/app_logger.h"

#include <exception>

TessaryApplication::TessaryApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TessaryApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        getLogger(QStringLiteral("Main")).error(QString::fromUtf8(e.what()));
    } catch (...) {
        getLogger(QStringLiteral("Main")).error(QStringLiteral("Unknown failure"));
    }
    // Reached only after a caught exception.
    return false;
}
