#include "list/FileOwner.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace vbfleet {

Result keepOwnerOf(const QString &target, int handle)
{
    struct stat old { };
    // Through a link: its target is the file that is replaced.
    if (::stat(QFile::encodeName(target).constData(), &old) != 0)
        return Result::ok();
    struct stat fresh { };
    if (::fstat(handle, &fresh) != 0)
        return Result::failure(qt_error_string(errno));
    if (fresh.st_uid == old.st_uid && fresh.st_gid == old.st_gid)
        return Result::ok();
    if (::fchown(handle, old.st_uid, old.st_gid) != 0)
        return Result::failure(
            QCoreApplication::translate("vbfleet", "ファイルの所有者とグループを保てません(%1:%2)：%3")
                .arg(old.st_uid)
                .arg(old.st_gid)
                .arg(qt_error_string(errno)));
    // A change of owner clears the set-ID bits; the list keeps its mode.
    if (::fchmod(handle, old.st_mode & 07777) != 0)
        return Result::failure(qt_error_string(errno));
    return Result::ok();
}

} // namespace vbfleet
