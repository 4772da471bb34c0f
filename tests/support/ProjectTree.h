#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The whole content of a file, or a marker that no content ever equals.
inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Writes project trees with chosen file times. Times are seconds since the
// epoch; a fixed base keeps minute boundaries where the test wants them.
class ProjectTree {
public:
    explicit ProjectTree(QString root)
        : m_root(std::move(root))
    {
        QDir().mkpath(m_root);
    }

    // 2024-03-07 10:15:00 local time: a whole minute, far from any DST change.
    static qint64 base() { return QDateTime(QDate(2024, 3, 7), QTime(10, 15, 0)).toSecsSinceEpoch(); }

    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }

    // Writes a file (CR LF between lines) and sets its last-write time.
    QString write(const QString &relative, const QStringList &lines, qint64 time = base(),
                  const QByteArray &lineEnd = "\r\n")
    {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += line.toUtf8() + lineEnd;
        return writeBytes(relative, bytes, time);
    }

    QString writeBytes(const QString &relative, const QByteArray &bytes, qint64 time = base())
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        setTime(file, time);
        return file;
    }

    static void setTime(const QString &file, qint64 time)
    {
        QFile f(file);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::fromSecsSinceEpoch(time), QFileDevice::FileModificationTime);
        f.close();
    }

    // A typical project: a form, a module and a class beside it, built into
    // bin\<name>.exe. Extra lines (directives for the stand-in compiler) follow.
    QString project(const QString &name, qint64 time = base(), const QStringList &extra = {})
    {
        QStringList lines = {
            QStringLiteral("Type=Exe"),
            QStringLiteral("Form=frmMain.frm"),
            QStringLiteral("Module=modMain; modMain.bas"),
            QStringLiteral("Class=clsWork; clsWork.cls"),
            QStringLiteral("Startup=\"frmMain\""),
            QStringLiteral("ExeName32=\"%1.exe\"").arg(name),
            QStringLiteral("Path32=\"bin\""),
            QStringLiteral("Name=\"%1\"").arg(name),
        };
        lines += extra;
        for (const char *source : {"frmMain.frm", "modMain.bas", "clsWork.cls"})
            write(name + u'/' + QLatin1String(source), {QStringLiteral("VERSION 5.00")}, time);
        return write(name + u'/' + name + QStringLiteral(".vbp"), lines, time);
    }

    // Writes the executable a project builds, at the given time.
    QString executable(const QString &name, qint64 time)
    {
        return write(name + QStringLiteral("/bin/") + name + QStringLiteral(".exe"), {QStringLiteral("exe")}, time);
    }

private:
    QString m_root;
};
