#include "compile/InstalledCompiler.h"

#include "services/FileSystemCache.h"

#include <QDir>
#include <QFile>

#include <iterator>
#include <memory>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "compile/WineCompiler.h"
#endif

namespace vbfleet {

namespace {

// What each IDE's setup writes below HKEY_LOCAL_MACHINE: the folder it put
// the IDE in. A 32-bit setup on 64-bit Windows writes below WOW6432Node.
struct SetupKey {
    const char16_t *key;
    const char16_t *value;
    const char16_t *exe;
};
constexpr SetupKey kSetupKeys[] = {
    {u"SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic", u"ProductDir", u"VB6.EXE"},
    {u"SOFTWARE\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic", u"ProductDir", u"VB6.EXE"},
    {u"SOFTWARE\\WOW6432Node\\Microsoft\\Visual Basic\\5.0", u"InstallDir", u"VB5.EXE"},
    {u"SOFTWARE\\Microsoft\\Visual Basic\\5.0", u"InstallDir", u"VB5.EXE"},
    {u"SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\5.0\\Setup\\Microsoft Visual Basic", u"ProductDir", u"VB5.EXE"},
    {u"SOFTWARE\\Microsoft\\VisualStudio\\5.0\\Setup\\Microsoft Visual Basic", u"ProductDir", u"VB5.EXE"},
};

// Where the setups put the IDE when nobody chose another folder, below a
// Program Files folder; VB6 before VB5.
constexpr const char16_t *kUsualPlaces[] = {
    u"Microsoft Visual Studio/VB98/VB6.EXE",
    u"DevStudio/VB/VB5.EXE",
};

bool isHexDigit(QChar c)
{
    const char16_t u = c.toLower().unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
}

QString fromUtf16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A quoted string of a Wine registry file from its opening quote; its
// escapes are C's, with \x taking up to four hex digits.
QString unquote(QStringView text)
{
    QString out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            return out;
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar e = text[++i];
        if (e == u'n')
            out += u'\n';
        else if (e == u't')
            out += u'\t';
        else if (e == u'r')
            out += u'\r';
        else if (e == u'x') {
            qsizetype digits = 0;
            while (digits < 4 && i + 1 + digits < text.size() && isHexDigit(text[i + 1 + digits]))
                ++digits;
            out += QChar(char16_t(text.mid(i + 1, digits).toUInt(nullptr, 16)));
            i += digits;
        } else {
            out += e; // \\ and \", and whatever else stands for itself
        }
    }
    return QString(); // unterminated: not a value
}

} // namespace

QString wineRegistryValue(const QByteArray &registryFile, const QString &key, const QString &name)
{
    const QString text = QString::fromUtf8(registryFile);
    // A key's header writes each backslash of the name doubled.
    QString header = key;
    header.replace(u'\\', QStringLiteral("\\\\"));
    header = u'[' + header + u']';
    const QString quotedName = u'"' + name + QStringLiteral("\"=");
    bool inKey = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inKey = line.startsWith(header, Qt::CaseInsensitive);
            continue;
        }
        if (!inKey || !line.startsWith(quotedName, Qt::CaseInsensitive))
            continue;
        QStringView data = line.mid(quotedName.size());
        // An expandable string is written str(2):"…"; its variables stay as written.
        if (data.startsWith(QStringLiteral("str(2):")))
            data = data.mid(7);
        return data.startsWith(u'"') ? unquote(data) : QString();
    }
    return QString();
}

QString findInstalledCompiler(const InstalledCompilerSources &sources)
{
    const auto fileIn = [&](const QString &folder, const QString &name) {
        if (folder.isEmpty() || !sources.findFile)
            return QString();
        return sources.findFile(QDir(QDir::fromNativeSeparators(folder)).filePath(name));
    };
    if (sources.machineValue) {
        for (const SetupKey &setup : kSetupKeys) {
            const QString folder = sources.machineValue(fromUtf16(setup.key), fromUtf16(setup.value)).trimmed();
            if (folder.isEmpty())
                continue;
            const QString host = sources.hostFolder ? sources.hostFolder(folder) : folder;
            if (const QString found = fileIn(host, fromUtf16(setup.exe)); !found.isEmpty())
                return found;
        }
    }
    for (const char16_t *place : kUsualPlaces) {
        for (const QString &programFolder : sources.programFolders) {
            if (const QString found = fileIn(programFolder, fromUtf16(place)); !found.isEmpty())
                return found;
        }
    }
    return QString();
}

namespace {

// Project files and setups come from Windows: the disk may spell a name
// otherwise than the registry or the setup did.
QString fileAsSpelled(const QString &path)
{
    FileSystemCache cache(FileSystemCache::Sharing::OneThread);
    const FileSystemCache::File file = cache.file(QDir::toNativeSeparators(path));
    return file.found ? QDir::toNativeSeparators(file.path) : QString();
}

} // namespace

#ifdef Q_OS_WIN

InstalledCompilerSources systemCompilerSources(const QProcessEnvironment &environment)
{
    InstalledCompilerSources sources;
    // Read only, through the system: QSettings would create the keys it
    // opens where it may write, and leave them behind in the machine's registry.
    sources.machineValue = [](const QString &key, const QString &name) {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(key.utf16()), 0,
                          KEY_QUERY_VALUE | KEY_WOW64_64KEY, &handle)
            != ERROR_SUCCESS)
            return QString();
        QString value;
        DWORD type = 0;
        DWORD bytes = 0;
        const auto *valueName = reinterpret_cast<const wchar_t *>(name.utf16());
        if (RegQueryValueExW(handle, valueName, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS
            && (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
            QList<wchar_t> buffer(qsizetype(bytes / sizeof(wchar_t)) + 1, L'\0');
            if (RegQueryValueExW(handle, valueName, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &bytes)
                == ERROR_SUCCESS)
                value = QString::fromWCharArray(buffer.constData()); // up to its NUL, written or not
        }
        RegCloseKey(handle);
        if (type == REG_EXPAND_SZ && value.contains(u'%')) {
            wchar_t expanded[32768];
            const DWORD length = ExpandEnvironmentStringsW(reinterpret_cast<const wchar_t *>(value.utf16()), expanded,
                                                           DWORD(std::size(expanded)));
            if (length > 0 && length <= std::size(expanded))
                value = QString::fromWCharArray(expanded);
        }
        return value;
    };
    sources.findFile = fileAsSpelled;
    sources.hostFolder = [](const QString &folder) { return folder; };
    for (const char *variable : {"ProgramFiles(x86)", "ProgramFiles", "ProgramW6432"}) {
        const QString folder = environment.value(QString::fromLatin1(variable));
        if (!folder.isEmpty() && !sources.programFolders.contains(folder, Qt::CaseInsensitive))
            sources.programFolders.append(folder);
    }
    return sources;
}

#else

InstalledCompilerSources systemCompilerSources(const QProcessEnvironment &environment)
{
    QString prefixPath = environment.value(QStringLiteral("WINEPREFIX"));
    if (prefixPath.isEmpty())
        prefixPath
            = QDir(environment.value(QStringLiteral("HOME"), QDir::homePath())).filePath(QStringLiteral(".wine"));
    InstalledCompilerSources sources;
    const QDir driveC(QDir(prefixPath).filePath(QStringLiteral("drive_c")));
    if (!driveC.exists())
        return sources; // no prefix: nothing installed, and nothing to read
    // The registry file is read once, and only when a key is asked for.
    auto registry = std::make_shared<std::optional<QByteArray>>();
    sources.machineValue = [registry, prefixPath](const QString &key, const QString &name) {
        if (!*registry) {
            QFile file(QDir(prefixPath).filePath(QStringLiteral("system.reg")));
            *registry = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        return wineRegistryValue(**registry, key, name);
    };
    sources.findFile = fileAsSpelled;
    const auto prefix = std::make_shared<WinePrefix>(prefixPath);
    sources.hostFolder = [prefix](const QString &folder) {
        if (folder.size() < 2 || folder[1] != u':')
            return QString();
        const QChar letter = folder[0].toUpper();
        for (const WinePrefix::Drive &drive : prefix->drives()) {
            if (drive.letter != letter)
                continue;
            QString rest = folder.mid(2);
            rest.replace(u'\\', u'/');
            while (rest.startsWith(u'/'))
                rest.remove(0, 1);
            return QDir(drive.target).filePath(rest);
        }
        return QString();
    };
    sources.programFolders
        = {driveC.filePath(QStringLiteral("Program Files (x86)")), driveC.filePath(QStringLiteral("Program Files"))};
    return sources;
}

#endif

} // namespace vbfleet
