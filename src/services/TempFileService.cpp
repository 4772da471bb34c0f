#include "services/TempFileService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#define NOMINMAX
#include <windows.h>
#endif

namespace vbfleet {

namespace {
QString defaultFolder()
{
    QString folder = QDir::tempPath();
    // A temp folder under a profile name with spaces would split the unquoted
    // /out argument: take the short form on Windows, /tmp elsewhere.
    if (folder.contains(u' ')) {
#ifdef Q_OS_WIN
        wchar_t buffer[MAX_PATH];
        const DWORD n = GetShortPathNameW(reinterpret_cast<const wchar_t *>(folder.utf16()), buffer, MAX_PATH);
        if (n > 0 && n < MAX_PATH)
            folder = QString::fromWCharArray(buffer, int(n));
#else
        folder = QStringLiteral("/tmp");
#endif
    }
    return folder;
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
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
    const QFileInfo after(path);
    return !after.exists() && !after.isSymLink();
}

} // namespace vbfleet
