/*
 * Maps POSIX error numbers to short plain-language clauses, falling back to the C library's
 * message followed by the number.
 */
#include "util/os_error.h"

#include <cerrno>
#include <cstring>

namespace OsError {

QString describe(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
#endif
    // Both error numbers read as the same denial to the user.
    case EACCES:
    case EPERM:
        return QStringLiteral("permission was denied");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case ENOENT:
        return QStringLiteral("the file or folder does not exist");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("too many files are open");
    case EIO:
        return QStringLiteral("the disk reported a read or write error");
    case EFBIG:
        return QStringLiteral("the file is too large for this disk");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    case EISDIR:
        return QStringLiteral("it is a folder");
    case ELOOP:
        return QStringLiteral("a symbolic link is in the way");
    // EBUSY falls through to the ETXTBSY case where that exists, and both share one wording.
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return QStringLiteral("the file is in use");
    case ENOMEM:
        return QStringLiteral("the computer is out of memory");
    case EXDEV:
        return QStringLiteral("the folders are on different disks");
    case ENOTEMPTY:
        return QStringLiteral("the folder is not empty");
    default:
        break;
    }
    // An error with no case of its own gives strerror's text and then "(error N)". fromLocal8Bit
    // is used because strerror's text follows the locale.
    return QStringLiteral("%1 (error %2)").arg(QString::fromLocal8Bit(std::strerror(error))).arg(error);
}

} // namespace OsError
