#pragma once

// A small file system of its own for tests that need a full disk: a tmpfs of
// a few pages, mounted on a fresh folder of this test process and unmounted
// when the object goes. Mounting needs root; reason() says why not otherwise.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>
#endif

class TinyDisk {
public:
    explicit TinyDisk(qint64 bytes)
    {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0) {
            m_reason = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no folder to mount on");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0) {
            m_reason = QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
#else
        Q_UNUSED(bytes);
        m_reason = QStringLiteral("a small tmpfs needs Linux");
#endif
    }

    ~TinyDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }

    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    bool isMounted() const
    {
        return m_mounted;
    }
    QString reason() const
    {
        return m_reason;
    }
    QString path() const
    {
        return m_dir.path();
    }
    QString filePath(const QString &name) const
    {
        return QDir(m_dir.path()).filePath(name);
    }

    // Fills what is left with one file, so that the next write that needs a
    // new page fails. Returns the number of bytes the filler took.
    qint64 fill(const QString &name = QStringLiteral("filler"))
    {
        QFile filler(filePath(name));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return -1;
        const QByteArray chunk(4096, 'f');
        qint64 total = 0;
        for (;;) {
            const qint64 n = filler.write(chunk);
            if (n <= 0)
                break;
            total += n;
            if (n < chunk.size())
                break;
        }
        return total;
    }

private:
    QTemporaryDir m_dir;
    QString m_reason;
    bool m_mounted = false;
};
