// The compile list file, the document state, and adding, removing and
// ordering projects.
#include "app/frmComp.h"

#include "app/FileChoices.h"
#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "app/RecentFileList.h"
#include "evaluation/EvaluationPass.h"
#include "list/ListDocument.h"
#include "list/ProjectListModel.h"
#include "project/ProjectGroup.h"
#include "services/PathService.h"
#include "text/Messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QUrl>

namespace {
QList<vbfleet::CompileListLine> linesOfGroup(const QStringList &projects)
{
    QList<vbfleet::CompileListLine> lines;
    for (const QString &project : projects)
        lines.append({project, vbfleet::PathService::fileNameOf(project)});
    return lines;
}
} // namespace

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
    QString file = path;
    if (file.startsWith(u'"'))
        file.remove(0, 1);
    if (file.endsWith(u'"'))
        file.chop(1);

    const QString info = m_pnlInfo->text();
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    // A long list shows how far it has got; input waits until it is done.
    const auto progress = [&](qsizetype done, qsizetype total) {
        if (sinceRepaint.elapsed() < 100)
            return;
        m_pnlInfo->setText(QStringLiteral("読み込み中・・・ %1 / %2").arg(done).arg(total));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceRepaint.restart();
    };
    const ListDocument::LoadResult loaded
        = m_document->load(file, [&](ProjectListModel &list, const QString &folder) {
              return evaluateList(list, EvaluationPass {folder, evaluationOptions()}, progress).undecoded;
          });
    m_pnlInfo->setText(info);
    if (!loaded.result) {
        message(loaded.result.message(), mb::Exclamation);
        return;
    }
    if (loaded.full)
        warnListFull();
    if (!loaded.group)
        m_recent->add(m_document->fileName());
    m_listPath = PathService::folderOf(loaded.file);
    if (!loaded.undecodedReport.isEmpty())
        message(loaded.undecodedReport, mb::Exclamation);
}

void frmComp::OpenCompileListDialog()
{
    if (runFileDialog(WindowDialog::OpenList, m_listPath, fileName()))
        LoadCompileList(m_dlgComp.fileName);
}

frmComp::SaveOutcome frmComp::saveCompileListAs()
{
    if (!runFileDialog(WindowDialog::SaveList, m_listPath, fileName(), FileDialogMode::Save))
        return SaveOutcome::Cancelled;

    const QString path = m_dlgComp.fileName;
    if (const Result written = m_document->save(path); !written) {
        message(written.message(), mb::Exclamation);
        return SaveOutcome::Failed;
    }
    m_listPath = PathService::folderOf(path);
    return SaveOutcome::Saved;
}

void frmComp::SaveCompileList()
{
    saveCompileListAs();
}

bool frmComp::QuerySaveCompileList()
{
    if (!listModified())
        return true;
    const int answer = m_ctx.dialogs->messageBox(this, QStringLiteral("コンパイルリストを保存しますか？"),
                                                 mb::YesNoCancel | mb::Information, QString());
    const std::optional<ListDocument::SaveAnswer> settled = saveAnswerOf(answer);
    return !settled || m_document->settleSaveQuestion(*settled, [this] { return saveCompileListAs(); });
}

void frmComp::NewCompileList()
{
    if (heldBackByRun())
        return;
    if (!QuerySaveCompileList())
        return;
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
    for (const CompileListLine &file : chosen.files)
        addProjectOrGroup(file.key, file.text, full);
    setListModified(true);
    if (full)
        warnListFull();
}

bool frmComp::addProjectOrGroup(const QString &path, const QString &text, bool &full)
{
    // A group brings its projects, in its order; the list stays a compile list.
    const QList<CompileListLine> projects = isProjectGroup(path)
        ? linesOfGroup(m_document->groupProjects(path).value_or(QStringList()))
        : QList<CompileListLine> {{path, text}};
    bool added = false;
    for (const CompileListLine &project : projects) {
        const int row = m_document->add(project.key, project.text);
        if (row < 0) {
            full = true;
            continue;
        }
        EvaluateProject(row);
        added = true;
    }
    return added;
}

void frmComp::AddDroppedProjects(const QMimeData *data)
{
    if (data == nullptr || !data->hasUrls())
        return;
    if (heldBackByRun())
        return;
    bool full = false;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        if (addsToList(path) && addProjectOrGroup(path, QFileInfo(path).fileName(), full))
            setListModified(true);
    }
    if (full)
        warnListFull();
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

} // namespace vbfleet
