/*
 * Chooses a folder for temporary files, makes up names in it and removes what was left at such a
 * path. The folder is settled once, in the constructor. temporaryFileName only proposes a path and
 * creates nothing, so the file is the caller's to create and later to pass to remove, which is
 * static and does not look at the folder.
 */
#include "services/TempFileService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#endif

namespace vbfleet {

namespace {
#ifdef Q_OS_WIN
// The 8.3 form of an existing folder; empty when the system has none.
QString shortForm(const QString &folder)
{
    const std::wstring wide = QDir::toNativeSeparators(folder).toStdWString();
    const DWORD needed = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (needed == 0)
        return QString();
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetShortPathNameW(wide.c_str(), buffer.data(), needed);
    // The first call counts the terminating null and a successful second one does not: needed 9
    // goes with written 8. A value of 9 or more means the buffer was too small.
    if (written == 0 || written >= needed)
        return QString();
    buffer.resize(written);
    return QDir::fromNativeSeparators(QString::fromStdWString(buffer));
}

bool usableFolder(const QString &folder)
{
    // This check creates the folder as a side effect, so the test for spaces comes before mkpath.
    return !folder.isEmpty() && !folder.contains(u' ') && QDir().mkpath(folder) && QFileInfo(folder).isDir();
}
#endif

QString defaultFolder()
{
    const QString folder = QDir::tempPath();
    // The output path goes on the compiler's command line unquoted, so a temp
    // folder under a profile name with spaces would split it.
    if (!folder.contains(u' '))
        return folder;
#ifdef Q_OS_WIN
    const QString shortName = shortForm(folder);
    if (!shortName.isEmpty() && !shortName.contains(u' '))
        return shortName;
    // Volumes without 8.3 names: a folder of our own whose path has no spaces.
    const QStringList fallbacks = {
        QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData")) + QStringLiteral("/vbfleet/temp"),
        QDir::fromNativeSeparators(qEnvironmentVariable("SystemDrive", QStringLiteral("C:")))
            + QStringLiteral("/vbfleet-temp"),
    };
    for (const QString &candidate : fallbacks) {
        if (usableFolder(candidate))
            return candidate;
    }
    return folder;
#else
    return QStringLiteral("/tmp");
#endif
}
} // namespace

TempFileService::TempFileService(QString folder)
    : m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{
}

QString TempFileService::temporaryFileName(const QString &extension)
{
    const QString prefix = QStringLiteral("vbf%1_").arg(QCoreApplication::applicationPid());
    for (;;) {
        // Process 1234 drawing 255 for the extension "exe" gets vbf1234_ff.exe; the process id
        // keeps concurrent runs apart.
        const QString name = prefix + QString::number(QRandomGenerator::global()->generate(), 16) + u'.' + extension;
        const QString path = QDir(m_folder).filePath(name);
        if (!QFileInfo::exists(path))
            return QDir::toNativeSeparators(path);
    }
}

bool TempFileService::remove(const QString &path)
{
    if (path.isEmpty())
        return true;
    const QFileInfo info(path);
    // isDir() follows links, so without the second test a link to a folder would be treated as the
    // folder itself.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
    // Success is judged by a fresh look at the path, not by what the removals returned. exists()
    // is false for a link whose target is gone, hence the separate link test.
    const QFileInfo after(path);
    return !after.exists() && !after.isSymLink();
}

} // namespace vbfleet
