/*
 * Takes the identity from stat(), which follows symbolic links, so a link and its target give the
 * same pair.
 */
#include "services/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace vbfleet {

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    struct stat st { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity {quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace vbfleet
