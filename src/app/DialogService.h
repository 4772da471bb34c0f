#pragma once

#include "compile/CompilerMessageLocation.h"
#include "services/ProcessService.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace vbfleet {

// Message box flags and answers, with the standard values.
namespace mb {
enum Flags : int {
    OkOnly = 0,
    OkCancel = 1,
    YesNoCancel = 3,
    YesNo = 4,
    Exclamation = 48,
    Information = 64,
    SystemModal = 4096,
};
enum Answer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
} // namespace mb

// File dialog flags, with the standard values.
namespace fd {
enum Flags : int {
    OverwritePrompt = 2,
    HideReadOnly = 4,
    AllowMultiSelect = 512,
    PathMustExist = 2048,
    FileMustExist = 4096,
    CreatePrompt = 8192,
    NoReadOnlyReturn = 32768,
    Explorer = 524288,
    LongNames = 2097152,
};
} // namespace fd

enum class FileDialogMode { Open = 0, Save = 1 };

// The common file dialog's state: prepared by the caller, filled by a run.
struct FileDialogState {
    int flags = 0;
    QString filter; // "description | pattern", pairs separated by "|"
    QString title;
    QString initialDir;
    QString fileName; // in: proposed name; out: the choice
    QString fileTitle; // out: the chosen file's name without folder
};

// The Compile menu's "コンパイルオプション": what the fields show when the
// dialog opens, and what they hold when OK closes it.
struct BuildOptionsState {
    QString defines; // the IDE's form: "A=1:B=True"
    QString outDir; // empty: each project's own output folder
};

struct AppIdentity {
    QString title;
    QString version;
    QString logPath; // where the compile log is written
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // Returns the answer (mb::Answer) for the button pressed.
    virtual int messageBox(QWidget *owner, const QString &prompt, int flags, const QString &title) = 0;
    virtual void aboutBox(QWidget *owner, const AppIdentity &identity) = 0;
    // True when the user chose a file. Several files in a multi-select dialog
    // arrive as the folder, then each name, separated by NUL characters.
    virtual bool runFileDialog(QWidget *owner, FileDialogState &dialog, FileDialogMode mode) = 0;
    // True when the user closed the options dialog with OK; the window
    // checks the values and opens it again with them when they are wrong.
    virtual bool buildOptionsDialog(QWidget *owner, BuildOptionsState &options) = 0;
    // One of items, the one at current chosen at first (the Help menu's
    // language); its index, or -1 when the user cancelled.
    virtual int chooseItem(QWidget *owner, const QString &title, const QString &label, const QStringList &items,
                           int current)
        = 0;
    // Starts a program that outlives the window (the IDE over a project),
    // from its argument list and never through a shell; true when it started.
    virtual bool startDetached(const CommandLine &command) = 0;
    // Shows a folder in the desktop's file manager; true when one took it.
    virtual bool openFolder(const QString &folder) = 0;
    // Opens a file where a message points: the command's program started on
    // its own (detached, no shell) with its arguments, or without one the
    // desktop's default program for the file. False when nothing started.
    virtual bool openInEditor(QWidget *owner, const EditorCommand &command) = 0;
};

} // namespace vbfleet
