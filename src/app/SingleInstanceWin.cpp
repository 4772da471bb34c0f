// The lock is a named mutex in the session's namespace, the socket a pipe
// of this user's own.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalSocket>

#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vbfleet {

QString SingleInstance::socketPathFor(const QString &name)
{
    // One pipe per user: another user's instance is not ours to raise.
    const QByteArray user = qgetenv("USERNAME");
    return name + u'-' + QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}

void SingleInstance::releaseLock()
{
    if (m_lock != kNoLock)
        CloseHandle(reinterpret_cast<HANDLE>(std::exchange(m_lock, kNoLock)));
}

bool SingleInstance::earlierInstanceRunning()
{
    m_doubt.clear();
    const QString mutexName = QStringLiteral("Local\\") + m_socketPath;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(mutexName.utf16()));
    if (!mutex) {
        m_doubt = QCoreApplication::translate("vbfleet", "二重起動を確認できません (%1)").arg(GetLastError());
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        m_earlierHoldsLock = true;
        return true;
    }
    m_lock = reinterpret_cast<qintptr>(mutex);
    listen();
    return false;
}

// A pipe's name is no place in the file system that another user could take.
QString SingleInstance::foreignSocket() const
{
    return QString();
}

// The pipe is made for this user only.
bool SingleInstance::peerIsThisUser(const QLocalSocket &)
{
    return true;
}

} // namespace vbfleet
