#include "util/text_util.h"

QString capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A character outside the basic plane is two code units; upper-casing
    // only the first would split it.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}
