#pragma once

#include "app/DialogService.h"

namespace vbfleet {

// Message boxes, file dialogs and the build options dialog of the desktop, with the standard flags.
class QtDialogService : public DialogService {
public:
    int messageBox(QWidget *owner, const QString &prompt, int flags, const QString &title) override;
    void aboutBox(QWidget *owner, const AppIdentity &identity) override;
    bool runFileDialog(QWidget *owner, FileDialogState &dialog, FileDialogMode mode) override;
    bool buildOptionsDialog(QWidget *owner, BuildOptionsState &options) override;
    bool openInEditor(QWidget *owner, const EditorCommand &command) override;

    // "desc | pattern | desc | pattern" as a Qt name filter list.
    static QString qtFilter(const QString &filter);
    // The dialog's answer for several chosen files: folder, NUL, names.
    static QString joinMultiSelection(const QStringList &paths);
};

} // namespace vbfleet
