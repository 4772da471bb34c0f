#pragma once

#include "app/DialogService.h"

#include <QFileDialog>

namespace vbfleet {

// Message boxes, file dialogs and the build options dialog of the desktop, with the standard flags.
class QtDialogService : public DialogService {
public:
    int messageBox(QWidget *owner, const QString &prompt, int flags, const QString &title) override;
    void aboutBox(QWidget *owner, const AppIdentity &identity) override;
    bool runFileDialog(QWidget *owner, FileDialogState &dialog, FileDialogMode mode) override;
    bool buildOptionsDialog(QWidget *owner, BuildOptionsState &options) override;
    int chooseItem(QWidget *owner, const QString &title, const QString &label, const QStringList &items,
                   int current) override;
    bool startDetached(const CommandLine &command) override;
    bool openFolder(const QString &folder) override;
    bool openInEditor(QWidget *owner, const EditorCommand &command) override;

    // "desc | pattern | desc | pattern" as a Qt name filter list; elsewhere
    // than on Windows each pattern matches in any letter case.
    static QString qtFilter(const QString &filter);
    // The options every file dialog of the window opens with.
    static QFileDialog::Options dialogOptions(FileDialogMode mode);
    // The dialog's answer for several chosen files: folder, NUL, names.
    static QString joinMultiSelection(const QStringList &paths);
};

} // namespace vbfleet
