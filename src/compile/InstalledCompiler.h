#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace vbfleet {

// Where the IDE's setup puts things, asked through sources that tests can
// replace: the machine's registry, the file system and the Program Files
// folders. On Windows they are the system's; elsewhere those of the user's
// Wine prefix.
struct InstalledCompilerSources {
    // A text value of a key below HKEY_LOCAL_MACHINE ("SOFTWARE\\..."), or
    // empty when key or value is not there.
    std::function<QString(const QString &key, const QString &name)> machineValue;
    // The path as the disk spells it when it names a file, else empty.
    std::function<QString(const QString &path)> findFile;
    // A folder as the registry writes it (Windows form) as a path of this host;
    // empty when the host cannot reach it.
    std::function<QString(const QString &windowsFolder)> hostFolder;
    // The Program Files folders, in the order they are searched.
    QStringList programFolders;
};

// The VB6 (else VB5) IDE where its setup would have put it: the folders the
// setup keys name, then the usual folders under the Program Files folders.
// Empty when none is there.
QString findInstalledCompiler(const InstalledCompilerSources &sources);

// The sources of this host: the registry and %ProgramFiles(x86)%,
// %ProgramFiles% on Windows; elsewhere the prefix in WINEPREFIX (else
// ~/.wine), its system.reg and its drive_c.
InstalledCompilerSources systemCompilerSources(const QProcessEnvironment &environment
                                               = QProcessEnvironment::systemEnvironment());

// A value of a Wine registry file (system.reg holds HKEY_LOCAL_MACHINE):
// key as below that root, matched without regard to case; empty when absent.
QString wineRegistryValue(const QByteArray &registryFile, const QString &key, const QString &name);

} // namespace vbfleet
