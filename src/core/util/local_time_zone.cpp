/*
 * Points TZ at the system zone file once, leaving an existing TZ or a missing file alone.
 */
#include "local_time_zone.h"

#include <QFileInfo>
#include <QtGlobal>

#include <ctime>

void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    // tzset() makes the C library read the new TZ value now.
    tzset();
}
