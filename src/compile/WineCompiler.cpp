#include "compile/WineCompiler.h"

#include "services/FileSystem.h"
#include "text/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

namespace vbfleet {

namespace {

bool holdsDriveC(const QString &folder)
{
    return QFileInfo(QDir(folder).filePath(QStringLiteral("drive_c"))).isDir();
}

// Whether path is folder or lies inside it, name by name: "/data" does not
// hold "/database".
bool holds(const QString &folder, const QString &path)
{
    if (folder == u"/")
        return true;
    return path == folder || (path.startsWith(folder) && path[folder.size()] == u'/');
}

// The canonical form of a path whose last names need not exist yet (an
// output file): the longest existing folder resolved, the rest appended.
QString canonicalPath(const QString &path)
{
    QString head = path;
    QStringList tail;
    for (;;) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty()) {
            tail.prepend(canonical);
            return QDir::cleanPath(tail.join(u'/'));
        }
        const QFileInfo info(head);
        if (info.fileName().isEmpty())
            return path;
        tail.prepend(info.fileName());
        head = info.path();
    }
}

} // namespace

bool isWindowsExecutable(const QString &path)
{
    if (!fs::isFile(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dos = file.read(64);
    if (dos.size() < 64 || !dos.startsWith("MZ"))
        return false;
    const auto peOffset = qFromLittleEndian<quint32>(dos.constData() + 0x3c);
    if (peOffset < 64 || peOffset > file.size() - 4 || !file.seek(peOffset))
        return false;
    return file.read(4) == QByteArray("PE\0\0", 4);
}

WinePrefix::WinePrefix(const QString &path)
    : m_path(QDir::cleanPath(path))
{
    const QDir devices(QDir(m_path).filePath(QStringLiteral("dosdevices")));
    if (!devices.exists()) {
        const QString driveC = devices.absoluteFilePath(QStringLiteral("../drive_c"));
        m_drives.append({u'C', QDir::cleanPath(driveC), QFileInfo(driveC).canonicalFilePath()});
        m_drives.append({u'Z', QStringLiteral("/"), QStringLiteral("/")});
        return;
    }
    // Only "x:" names are drives; "x::" are raw devices, "com1" and the like ports.
    const QFileInfoList entries = devices.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.size() != 2 || name[1] != u':' || !name[0].isLetter() || name[0].unicode() > 0x7f
            || !entry.isSymLink())
            continue;
        const QString canonical = entry.canonicalFilePath();
        if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
            continue;
        m_drives.append({name[0].toUpper(), QDir::cleanPath(entry.symLinkTarget()), canonical});
    }
}

std::optional<WinePrefix> WinePrefix::find(const QString &compilerPath, const QString &winePrefix)
{
    const QString start = QFileInfo(compilerPath).absolutePath();
    for (const QString &from : {QDir::cleanPath(start), QFileInfo(start).canonicalFilePath()}) {
        if (from.isEmpty())
            continue;
        for (QDir dir(from);;) {
            if (holdsDriveC(dir.path()))
                return WinePrefix(dir.path());
            if (!dir.cdUp())
                break;
        }
    }
    if (!winePrefix.isEmpty() && holdsDriveC(winePrefix))
        return WinePrefix(QFileInfo(winePrefix).absoluteFilePath());
    return std::nullopt;
}

std::optional<QString> WinePrefix::toWindowsPath(const QString &hostPath) const
{
    if (!QDir::isAbsolutePath(hostPath))
        return std::nullopt;

    const auto bestDrive = [this](const QString &path) -> std::pair<const Drive *, QString> {
        const Drive *best = nullptr;
        QString bestTarget;
        for (const Drive &drive : m_drives) {
            for (const QString &target : {drive.target, drive.canonicalTarget}) {
                if (holds(target, path) && (best == nullptr || target.size() > bestTarget.size())) {
                    best = &drive;
                    bestTarget = target;
                }
            }
        }
        return {best, bestTarget};
    };

    QString path = QDir::cleanPath(hostPath);
    auto [drive, target] = bestDrive(path);
    // The path as given may reach a drive only through a link (the
    // dosdevices entry itself, a linked home folder); the root drive reaches
    // everything, so look again at the resolved path before settling on it.
    if (drive == nullptr || target == u"/") {
        const QString resolved = canonicalPath(path);
        if (resolved != path) {
            auto [other, otherTarget] = bestDrive(resolved);
            if (other != nullptr && otherTarget != u"/") {
                drive = other;
                target = otherTarget;
                path = resolved;
            }
        }
    }
    if (drive == nullptr)
        return std::nullopt;

    const QString rest = target == u"/" ? path.mid(1) : path.mid(target.size() + 1);
    if (rest.contains(u'\\'))
        return std::nullopt;
    return QString(drive->letter) + QStringLiteral(":\\") + QString(rest).replace(u'/', u'\\');
}

WineCompiler::WineCompiler(QString wineProgram, const QProcessEnvironment &environment)
    : m_wineProgram(wineProgram.isEmpty() ? QStringLiteral("wine") : std::move(wineProgram))
    , m_environment(environment)
{
}

bool WineCompiler::needsWine(const QString &compilerPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(compilerPath)
    return false;
#else
    return isWindowsExecutable(compilerPath);
#endif
}

QString WineCompiler::wineExecutable() const
{
    if (m_wineProgram.contains(u'/')) {
        const QFileInfo info(m_wineProgram);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    const QStringList paths = m_environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    // No PATH at all would make the lookup fall back to our own.
    if (paths.isEmpty())
        return QString();
    return QStandardPaths::findExecutable(m_wineProgram, paths);
}

Result WineCompiler::findPrefix(const QString &compilerPath, std::optional<WinePrefix> &prefix) const
{
    const QString winePrefix = m_environment.value(QStringLiteral("WINEPREFIX"));
    prefix = WinePrefix::find(compilerPath, winePrefix);
    if (!prefix)
        return Result::failure(msg::noWinePrefix(winePrefix.isEmpty() ? compilerPath : winePrefix));
    return Result::ok();
}

Result WineCompiler::check(const QString &compilerPath) const
{
    if (!needsWine(compilerPath))
        return Result::ok();
    if (wineExecutable().isEmpty())
        return Result::failure(msg::kNoWine);
    std::optional<WinePrefix> prefix;
    return findPrefix(compilerPath, prefix);
}

Result WineCompiler::apply(CommandLine &command) const
{
    if (!needsWine(command.program))
        return Result::ok();
    const QString wine = wineExecutable();
    if (wine.isEmpty())
        return Result::failure(msg::kNoWine);
    std::optional<WinePrefix> prefix;
    if (Result found = findPrefix(command.program, prefix); !found)
        return found;

    const auto translate = [&](const QString &path, QString &out) {
        const std::optional<QString> windows = prefix->toWindowsPath(QFileInfo(path).absoluteFilePath());
        if (!windows)
            return false;
        out = *windows;
        return true;
    };

    CommandLine wineCommand;
    wineCommand.program = wine;
    QString compiler;
    if (!translate(command.program, compiler))
        return Result::failure(msg::noWindowsPath(command.program));
    wineCommand.arguments.append(compiler);
    for (qsizetype i = 0; i < command.arguments.size(); ++i) {
        QString argument = command.arguments[i];
        if (command.pathArguments.contains(i) && !translate(command.arguments[i], argument))
            return Result::failure(msg::noWindowsPath(command.arguments[i]));
        wineCommand.arguments.append(argument);
    }
    wineCommand.environment = m_environment;
    wineCommand.environment.insert(QStringLiteral("WINEPREFIX"), prefix->path());
    wineCommand.environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    command = wineCommand;
    return Result::ok();
}

} // namespace vbfleet
