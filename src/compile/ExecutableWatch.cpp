#include "compile/ExecutableWatch.h"

#include "project/ProjectFile.h"
#include "services/FileSystemCache.h"
#include "services/PathService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vbfleet {

namespace {

// File systems store times coarsely (FAT to two seconds), and a file's time
// may lag the clock read just before: an executable this much older than
// the turn's start still counts as written during it.
constexpr qint64 kTimeSlackMs = 2000;

// The executable a project file names, resolved against its folder.
std::optional<QString> executableOf(const QString &projectPath, const QString &outDir)
{
    const std::optional<QString> content = readProjectFile(projectPath);
    if (!content)
        return std::nullopt;
    const ProjectOutput output = readProjectOutput(*content).inOutDir(outDir);
    if (output.exeName.isEmpty())
        return std::nullopt;
    return output.resolvedPath(PathService::folderOf(projectPath));
}

std::optional<qint64> modifiedMs(const QString &path)
{
    const QFileInfo info(pathOnDisk(path));
    if (!info.isFile())
        return std::nullopt;
    return info.lastModified().toMSecsSinceEpoch();
}

} // namespace

QString pathOnDisk(const QString &path)
{
    FileSystemCache cache;
    const FileSystemCache::File file = cache.file(path);
    return file.found ? file.path : path;
}

ExecutableWatch ExecutableWatch::before(const QString &projectOnDisk, const QString &outDir)
{
    ExecutableWatch watch;
    watch.m_exe = executableOf(projectOnDisk, outDir);
    if (watch.m_exe)
        watch.m_msBefore = modifiedMs(*watch.m_exe);
    watch.m_startMs = QDateTime::currentMSecsSinceEpoch();
    return watch;
}

bool ExecutableWatch::writtenSince() const
{
    const std::optional<qint64> written = m_exe ? modifiedMs(*m_exe) : std::nullopt;
    return written && written != m_msBefore && *written >= m_startMs - kTimeSlackMs;
}

} // namespace vbfleet

namespace vbfleet {

std::optional<QString> ExecutableWatch::setAsidePartial() const
{
    if (!writtenSince())
        return std::nullopt;
    const QString exe = pathOnDisk(*m_exe);
    const QString partial = exe + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!QFile::rename(exe, partial))
        return std::nullopt;
    return QDir::toNativeSeparators(partial);
}

} // namespace vbfleet
