// The compile list file, the document state, and adding, removing and
// ordering projects.
#include "app/frmComp.h"

#include "app/FileChoices.h"
#include "app/ListFileDialogs.h"
#include "app/ListPass.h"
#include "app/ProjectAdding.h"
#include "app/ProjectListView.h"
#include "app/StartupNotices.h"
#include "app/StatusBar.h"
#include "app/WindowSettings.h"
#include "compile/CompilerCheck.h"
#include "compile/CompilerCommand.h"
#include "compile/WineCompiler.h"
#include "evaluation/EvaluationPass.h"
#include "list/ListDocument.h"
#include "list/ProjectFilterModel.h"
#include "list/ProjectListModel.h"
#include "services/PathService.h"
#include "text/Messages.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>

namespace vbfleet {

void frmComp::warnListFull()
{
    // Said once per operation, so that nobody saves the list believing that
    // the projects past the limit are in it.
    message(msg::listFull(ProjectListModel::kMaxEntries), mb::Exclamation);
}

void frmComp::LoadCompileList(const QString &path)
{
    if (heldBackByRun())
        return;
    const QString file = unquotedListPath(path);
    // The entries are evaluated in the background once they are in.
    const ListDocument::LoadResult loaded = m_document->load(file, {});
    if (!loaded.result) {
        message(loaded.result.message(), mb::Exclamation);
        return;
    }
    // What a pass over the earlier entries would still find has no rows to go to.
    dropPass();
    m_loadToReport = loaded;
    RefreshAllProjects();
    if (loaded.full)
        warnListFull();
    if (!loaded.group)
        m_settings->recentFiles().add(m_document->fileName());
    m_listPath = PathService::folderOf(loaded.file);
    if (!loaded.leftOut.isEmpty())
        message(msg::keysHoldEquals(loaded.leftOut), mb::Exclamation);
}

void frmComp::offerToReadListAgain()
{
    // Asked once per change, and never over unsaved rows or during a run.
    if (m_offeringReadAgain || listModified() || m_session != nullptr || fileName().isEmpty())
        return;
    if (!m_document->changeToOffer())
        return;
    m_offeringReadAgain = true;
    const int answer = message(msg::kListChangedReadAgain, mb::YesNo | mb::Information);
    if (answer == mb::Yes)
        LoadCompileList(fileName());
    else
        m_document->passOverChange();
    m_offeringReadAgain = false;
    UpdateCommandState();
}

void frmComp::OpenCompileListDialog()
{
    if (runFileDialog(WindowDialog::OpenList, existingFolderFor(m_listPath), offeredName(fileName())))
        LoadCompileList(m_dlgComp.fileName);
}

frmComp::SaveOutcome frmComp::saveCompileListAs()
{
    const auto chooseFile = [this](const QString &offered) -> std::optional<QString> {
        if (!runFileDialog(WindowDialog::SaveList, existingFolderFor(m_listPath), offered, FileDialogMode::Save))
            return std::nullopt;
        return m_dlgComp.fileName;
    };
    const SaveOutcome outcome = saveListAs(*m_document, chooseFile,
                                           [this](const QString &prompt, int flags) { return message(prompt, flags); });
    if (outcome == SaveOutcome::Saved)
        m_listPath = PathService::folderOf(m_dlgComp.fileName);
    return outcome;
}

void frmComp::SaveCompileList()
{
    saveCompileListAs();
}

bool frmComp::QuerySaveCompileList()
{
    // The save question alone has no title.
    const auto ask = [this](const QString &prompt, int flags) {
        return m_ctx.dialogs->messageBox(this, prompt, flags, QString());
    };
    return querySaveList(*m_document, ask, [this] { return saveCompileListAs(); });
}

void frmComp::NewCompileList()
{
    if (heldBackByRun())
        return;
    if (!QuerySaveCompileList())
        return;
    dropPass();
    m_document->clear();
}

void frmComp::AddProjectsDialog()
{
    if (!runFileDialog(WindowDialog::AddProjects, m_prjPath))
        return;
    const ChosenFiles chosen = chosenFiles(m_dlgComp);
    if (!chosen.folder.isEmpty())
        m_prjPath = chosen.folder;
    bool full = false;
    QList<int> rows;
    for (const CompileListLine &file : chosen.files)
        addProjectOrGroup(file.key, file.text, full, rows);
    if (!rows.isEmpty())
        evaluateInBackground(rows);
    setListModified(true);
    if (full)
        warnListFull();
}

bool frmComp::addProjectOrGroup(const QString &path, const QString &text, bool &full, QList<int> &rows)
{
    const AddedProjects result = addProjects(*m_document, path, text, [&rows](int row) { rows.append(row); });
    if (result.full)
        full = true;
    if (!result.leftOut.isEmpty())
        message(msg::keysHoldEquals(result.leftOut), mb::Exclamation);
    return result.added;
}

void frmComp::AddDroppedProjects(const QMimeData *data)
{
    if (data == nullptr || !data->hasUrls())
        return;
    if (heldBackByRun())
        return;
    bool full = false;
    QList<int> rows;
    for (const QString &path : filesThatAdd(data->urls())) {
        if (addProjectOrGroup(path, QFileInfo(path).fileName(), full, rows))
            setListModified(true);
    }
    if (!rows.isEmpty())
        evaluateInBackground(rows);
    if (full)
        warnListFull();
    UpdateCommandState();
}

void frmComp::RemoveSelectedProjects()
{
    if (heldBackByRun())
        return;
    m_document->remove(m_lsvProject->selectedRows());
    const int current = m_lsvProject->currentRow();
    if (current >= 0)
        m_lsvProject->setSelected(current, true);
}

void frmComp::SortProjectsByColumn(int column)
{
    if (heldBackByRun())
        return;
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_document->sort(column - 1, m_sortOrder);
    m_lsvProject->showSortIndicator(column - 1, m_sortOrder);
}

// ---------------------------------------------------------------- an entry's own commands

int frmComp::popupRow() const
{
    return m_popupRow >= 0 ? m_popupRow : m_lsvProject->currentRow();
}

void frmComp::OpenProjectInIde(int row)
{
    if (row < 0 || row >= m_projects->count())
        return;
    const Result usable = checkCompiler(compilerPath(), m_compileSettings.wineProgram);
    if (!usable) {
        message(noCompilerText(usable), mb::Exclamation);
        return;
    }
    CommandLine command = ideCommand(compilerPath(), m_projects->entryAt(row).projectFile());
    if (const Result wine = WineCompiler(m_compileSettings.wineProgram).apply(command); !wine) {
        message(wine.message(), mb::Exclamation);
        return;
    }
    if (!m_ctx.dialogs->startDetached(command))
        message(tr("%1 を起動できません。").arg(QDir::toNativeSeparators(compilerPath())), mb::Exclamation);
}

void frmComp::OpenProjectFolder(int row)
{
    if (row < 0 || row >= m_projects->count())
        return;
    const QString folder = QDir::toNativeSeparators(PathService::folderOf(m_projects->entryAt(row).projectFile()));
    if (!m_ctx.dialogs->openFolder(folder))
        message(tr("フォルダ %1 を開けません。").arg(QDir::toNativeSeparators(folder)), mb::Exclamation);
}

void frmComp::ShowFilter()
{
    m_lsvProject->showFilter();
}

QString frmComp::countText(const QString &wholeList) const
{
    if (!m_lsvProject->filtering())
        return wholeList;
    return tr("%1件のファイル（要 %2件）").arg(m_lsvProject->shownCount()).arg(m_lsvProject->shownMarkedCount());
}

void frmComp::makeCompilerLabelClickable()
{
    for (StatusPanel *panel : m_stbVB->findChildren<StatusPanel *>()) {
        if (panel->key().isEmpty()) {
            m_compilerLabel = panel;
            panel->setCursor(Qt::PointingHandCursor);
            panel->setToolTip(tr("VBのパスを選ぶ"));
            panel->installEventFilter(this);
        }
    }
}

bool frmComp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_compilerLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_compilerLabel->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        menuItem_Click(MenuItem::FileCompilerPath);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vbfleet
