/*
 * Makes a fresh random UUID as text without braces.
 */
#include "uuid.h"

#include <QUuid>

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
