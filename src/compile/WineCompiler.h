#pragma once

#include "services/ProcessService.h"
#include "services/Result.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace vbfleet {

// True for a Windows program: "MZ", and "PE\0\0" at the offset that the DOS
// header names. A folder, a device or a short file is none.
bool isWindowsExecutable(const QString &path);

// A Wine prefix (the folder that holds drive_c) and the drives that its
// dosdevices links define.
class WinePrefix {
public:
    struct Drive {
        QChar letter; // upper case
        QString target; // absolute, as the link names it
        QString canonicalTarget; // symbolic links resolved
    };

    // Reads the drives of the prefix at path. Without dosdevices (a prefix
    // Wine has not started yet) they are Wine's own first two: C: and Z:.
    explicit WinePrefix(const QString &path);

    // The compiler's own prefix: the nearest folder at or above it that holds
    // drive_c; else winePrefix (the caller's WINEPREFIX) when that holds one.
    static std::optional<WinePrefix> find(const QString &compilerPath, const QString &winePrefix);

    const QString &path() const { return m_path; }
    const QList<Drive> &drives() const { return m_drives; }

    // The Windows form of an absolute host path: the drive whose target holds
    // it (the longest target wins), else the drive linked to "/". Nothing for
    // a relative path, a path that no drive reaches, or a name with a
    // backslash, which Windows would take for two names.
    std::optional<QString> toWindowsPath(const QString &hostPath) const;

private:
    QString m_path;
    QList<Drive> m_drives;
};

// Starts Windows compilers through Wine where the host is not Windows. The
// rest of the build engine sees only a command: this class rewrites it.
class WineCompiler {
public:
    // wineProgram: the setting "Wine", a name looked up on PATH or a path;
    // empty means "wine". environment: what the compiler would inherit; its
    // PATH and WINEPREFIX are the ones consulted.
    explicit WineCompiler(QString wineProgram = QString(),
                          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // Whether this compiler has to run through Wine on this host.
    static bool needsWine(const QString &compilerPath);

    // The Wine program to start, or empty when there is none.
    QString wineExecutable() const;

    // Ok when the compiler can be started here; otherwise the reason, in one
    // line for the user.
    Result check(const QString &compilerPath) const;

    // Turns a native command into the same command under Wine: the program
    // and the arguments that name host paths in Windows form, WINEPREFIX and
    // a quiet WINEDEBUG in its environment. A command for a native compiler
    // stays as it is. On failure the command is unchanged and the message
    // says why it cannot start.
    Result apply(CommandLine &command) const;

private:
    Result findPrefix(const QString &compilerPath, std::optional<WinePrefix> &prefix) const;

    QString m_wineProgram;
    QProcessEnvironment m_environment;
};

} // namespace vbfleet
