#pragma once

#include <QString>

#include <functional>

namespace vbfleet {

class DialogService;
class TempFileService;

// What the main window gets from the process: the services it talks to and
// the facts of the program. Tests build one with fakes and temporary folders.
struct AppContext {
    DialogService *dialogs = nullptr;
    TempFileService *tempFiles = nullptr;

    QString settingsFile; // empty = the user's native settings
    QString programFolder; // where "compile.log" goes
    QString logFallbackFolder; // used when programFolder cannot be written to
    QString exeName = QStringLiteral("vbfleet");
    QString title = QStringLiteral("VB Fleet");
    QString version;
    QString commandLine; // the text after the program's name
    QString startupNotice; // for the "Info" panel: why this window opened although another may run
    // Where an installed IDE is, for the chooser at a start without a usable
    // compiler; empty when none is found. Unset: nothing is looked for.
    std::function<QString()> findInstalledCompiler;
};

} // namespace vbfleet
