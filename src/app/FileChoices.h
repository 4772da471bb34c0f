#pragma once

#include "app/DialogService.h"
#include "list/CompileListFile.h"
#include "list/ListDocument.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vbfleet {

// The window's file dialogs.
enum class WindowDialog { Compiler, OpenList, SaveList, AddProjects };

// Sets the flags, filter, title, first folder and proposed name of one of
// the window's file dialogs; the rest of the state is the last choice's.
void prepareFileDialog(FileDialogState &dialog, WindowDialog which, const QString &initialDir,
                       const QString &fileName = QString());

// The compiler dialog starts in the folder of the compiler chosen before,
// while it is there, else in the current folder.
QString compilerDialogFolder(const QString &current);

// The add dialog's choice: one path, or the folder and then each name,
// separated by NUL characters. folder is where the next add starts, empty
// when the choice names none; each file's text is its name.
struct ChosenFiles {
    QString folder;
    QList<CompileListLine> files;
};
ChosenFiles chosenFiles(const FileDialogState &dialog);

// A dropped file that adds to the list: an existing project or group file.
bool addsToList(const QString &path);
// The dropped files that add to the list, native, in the order dropped.
QStringList filesThatAdd(const QList<QUrl> &urls);

// The answer to "save the list?"; nothing for a box closed without one of
// its three buttons, which lets the command go on.
std::optional<ListDocument::SaveAnswer> saveAnswerOf(int answer);

// A list named on the command line may come in double quotes.
QString unquotedListPath(const QString &path);

} // namespace vbfleet
