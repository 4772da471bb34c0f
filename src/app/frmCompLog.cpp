// The log's commands: copying and saving its rows, and opening the file a
// compiler message points at.
#include "app/frmComp.h"

#include "app/LogModel.h"
#include "app/LogView.h"
#include "compile/CompilerMessageLocation.h"
#include "services/PathService.h"

#include <QDir>

namespace vbfleet {

void frmComp::CopyLog()
{
    m_lsvlog->copySelection();
}

void frmComp::SaveLog()
{
    FileDialogState dialog;
    dialog.flags = fd::HideReadOnly | fd::PathMustExist | fd::OverwritePrompt | fd::NoReadOnlyReturn;
    dialog.filter = tr("テキストファイル(*.txt) | *.txt");
    dialog.title = tr("ログを保存");
    dialog.initialDir = m_listPath;
    dialog.fileName = QStringLiteral("compile-log.txt");
    if (!m_ctx.dialogs->runFileDialog(this, dialog, FileDialogMode::Save))
        return;
#ifdef Q_OS_WIN
    const QStringView lineEnd = u"\r\n"; // as Notepad writes them
#else
    const QStringView lineEnd = u"\n";
#endif
    const QString path = dialog.fileName;
    if (const Result written = writeTextFile(path, m_log->allRowsText(lineEnd)); !written)
        message(tr("ログを保存できません: %1\n%2").arg(QDir::toNativeSeparators(path), written.message()),
                mb::Exclamation);
}

void frmComp::OpenLogRow(int row)
{
    if (row < 0 || row >= m_log->count())
        return;
    const LogRow &logRow = m_log->rowAt(row);
    if (logRow.kind != LogRow::Kind::Message || logRow.project.isEmpty())
        return;
    const std::optional<MessageLocation> location = parseCompilerMessage(logRow.comment);
    if (!location)
        return;
    const std::optional<QString> file = resolveMessageFile(PathService::folderOf(logRow.project), location->file);
    if (!file) {
        showHint(tr("ファイルが見つかりません: %1").arg(location->file));
        return;
    }
    const EditorCommand command = editorCommand(m_editor, *file, location->line);
    if (!m_ctx.dialogs->openInEditor(this, command))
        showHint(tr("エディタを起動できません: %1").arg(command.usesDesktop() ? *file : command.program));
}

} // namespace vbfleet
