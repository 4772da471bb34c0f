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

// Where a list dialog opens when the list's folder is gone: the nearest
// folder above it that is there, else the user's home; never the current
// folder, which is wherever the last evaluation happened to be.
QString existingFolderFor(const QString &folder)
{
    QString candidate = folder.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(folder));
    while (!candidate.isEmpty() && !QFileInfo(candidate).isRelative()) {
        if (QFileInfo(candidate).isDir())
            return QDir::toNativeSeparators(candidate);
        const QString parent = QFileInfo(candidate).path();
        if (parent == candidate)
            break;
        candidate = parent;
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

// The name offered in a list dialog: the list's own path while its folder
// is there, else only its name, which the dialog places in its start folder.
QString offeredName(const QString &file)
{
    if (file.isEmpty() || QFileInfo(file).absoluteDir().exists())
        return file;
    return QFileInfo(file).fileName();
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
    if (!loaded.leftOut.isEmpty())
        message(msg::keysHoldEquals(loaded.leftOut), mb::Exclamation);
    if (!loaded.undecodedReport.isEmpty())
        message(loaded.undecodedReport, mb::Exclamation);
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
    QString path;
    QString offered = offeredName(fileName());
    for (;;) {
        if (!runFileDialog(WindowDialog::SaveList, existingFolderFor(m_listPath), offered, FileDialogMode::Save))
            return SaveOutcome::Cancelled;
        path = m_dlgComp.fileName;
        if (!m_document->holdsPartOf(path))
            break;
        // Writing the part over the whole would lose the rest: another name.
        if (message(msg::listHoldsPart(fileName(), ProjectListModel::kMaxEntries), mb::OkCancel | mb::Exclamation)
            != mb::Ok)
            return SaveOutcome::Cancelled;
        offered.clear();
    }
    if (m_document->changedSinceRead(path)
        && message(msg::kListChangedOverwrite, mb::YesNo | mb::Exclamation) != mb::Yes)
        return SaveOutcome::Cancelled;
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
    QStringList leftOut;
    for (const CompileListLine &project : projects) {
        const int row = m_document->add(project.key, project.text);
        if (row == ListDocument::kKeyDoesNotFit) {
            leftOut.append(project.key);
            continue;
        }
        if (row < 0) {
            full = true;
            continue;
        }
        EvaluateProject(row);
        added = true;
    }
    if (!leftOut.isEmpty())
        message(msg::keysHoldEquals(leftOut), mb::Exclamation);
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

} // namespace vbfleet
