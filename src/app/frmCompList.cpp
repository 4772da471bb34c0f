// The compile list file, the document state, and adding, removing and
// ordering projects.
#include "app/frmComp.h"

#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "evaluation/BulkEvaluation.h"
#include "project/ProjectGroup.h"
#include "list/CompileListFile.h"
#include "list/ProjectListModel.h"
#include "services/FileSystem.h"
#include "text/Messages.h"
#include "services/PathService.h"
#include "text/TextCodec.h"
#include "app/RecentFileList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {
// Group files open and add like the projects they name.
const QString kGroupFilter = QStringLiteral("VisualBasicｸﾞﾙｰﾌﾟ(*.vbg) | *.vbg");
} // namespace

namespace vbfleet {

int frmComp::findOrAppend(const QString &key, const QString &text, bool &full)
{
    const int row = m_projects->find(key);
    if (row >= 0)
        return row;
    const int appended = m_projects->append(key, text);
    if (appended < 0)
        full = true;
    return appended;
}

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

    if (!QFileInfo::exists(file)) {
        message(msg::noSuchFile(file), mb::Exclamation);
        return;
    }
    // Made absolute now: evaluating the list changes the current directory,
    // and the recent list keeps the path for later runs.
    file = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));

    if (isProjectGroup(file)) {
        loadProjectGroup(file);
        return;
    }

    // Read before anything changes: a list that cannot be read must not
    // become the current file, or the next Save would overwrite it.
    QString reason;
    const std::optional<DecodedText> content = readCompileList(file, &reason);
    if (!content) {
        message(msg::cannotReadList(file, reason), mb::Exclamation);
        return;
    }

    m_projects->clear();
    m_listEncoding = content->encoding;
    undecoded::take();
    {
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
        const bool complete = loadEntries(*m_projects, parseCompileList(content->text), progress,
                                          QFileInfo(file).absolutePath(), &evaluationOptions());
        m_pnlInfo->setText(info);
        if (!complete)
            warnListFull();
    }

    m_recent->add(file);
    m_pnlFileName->setText(file);
    m_listPath = PathService::folderOf(file);

    // Once per load: the list first, then the projects that it named.
    QList<UndecodedFile> undecodedFiles = undecoded::take();
    if (!content->lossless)
        undecodedFiles.prepend({file, content->encoding});
    if (!undecodedFiles.isEmpty())
        message(undecodedFilesMessage(undecodedFiles, !content->lossless), mb::Exclamation);
}

void frmComp::loadProjectGroup(const QString &file)
{
    const std::optional<QStringList> projects = readProjectGroup(file);
    if (!projects) {
        message(msg::cannotReadList(file, QString()), mb::Exclamation);
        return;
    }
    // Its projects make a new list without a file: a Save asks for a compile
    // list's name and never writes over the group.
    m_projects->clear();
    m_pnlFileName->setText(QString());
    bool full = false;
    for (const QString &project : *projects) {
        const int row = findOrAppend(project, PathService::fileNameOf(project), full);
        if (row >= 0)
            EvaluateProject(row);
    }
    m_listPath = PathService::folderOf(file);
    setListModified(true);
    if (full)
        warnListFull();
}

void frmComp::OpenCompileListDialog()
{
    m_dlgComp.flags = fd::HideReadOnly | fd::PathMustExist | fd::FileMustExist;
    m_dlgComp.filter = QStringLiteral("コンパイルリスト(*.bset) | *.bset | ") + kGroupFilter;
    m_dlgComp.title = QStringLiteral("コンパイルリスト読込み");
    m_dlgComp.initialDir = m_listPath;
    m_dlgComp.fileName = fileName();
    if (!m_ctx.dialogs->runFileDialog(this, m_dlgComp, FileDialogMode::Open))
        return;
    repaintNow();
    LoadCompileList(m_dlgComp.fileName);
}

frmComp::SaveOutcome frmComp::saveCompileListAs()
{
    m_dlgComp.flags = fd::HideReadOnly | fd::PathMustExist | fd::CreatePrompt | fd::NoReadOnlyReturn;
    m_dlgComp.filter = QStringLiteral("ｺﾝﾊﾟｲﾙﾘｽﾄ(*.bset) | *.bset");
    m_dlgComp.title = QStringLiteral("コンパイルリスト保存");
    m_dlgComp.initialDir = m_listPath;
    m_dlgComp.fileName = fileName();
    if (!m_ctx.dialogs->runFileDialog(this, m_dlgComp, FileDialogMode::Save))
        return SaveOutcome::Cancelled;
    repaintNow();

    const QString path = m_dlgComp.fileName;
    QList<CompileListLine> lines;
    lines.reserve(m_projects->count());
    for (int row = 0; row < m_projects->count(); ++row)
        lines.append({m_projects->entryAt(row).key, m_projects->entryAt(row).text});
    const Result written = writeCompileListFile(path, lines, m_listEncoding);
    if (!written) {
        message(QStringLiteral("コンパイルリストを保存できませんでした(") + path + QStringLiteral(")\n")
                    + written.message(),
                mb::Exclamation);
        return SaveOutcome::Failed;
    }
    m_pnlFileName->setText(path);
    m_listPath = PathService::folderOf(path);
    setListModified(false);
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
    switch (m_ctx.dialogs->messageBox(this, QStringLiteral("コンパイルリストを保存しますか？"),
                                      mb::YesNoCancel | mb::Information, QString())) {
    case mb::Cancel:
        return false;
    case mb::Yes:
        // The user wanted the changes kept: unless they were written, the
        // command that asked (New, Open, close, Exit) does not go on.
        return saveCompileListAs() == SaveOutcome::Saved;
    case mb::No:
        setListModified(false);
        return true;
    default:
        return true;
    }
}

void frmComp::NewCompileList()
{
    if (heldBackByRun())
        return;
    if (!QuerySaveCompileList())
        return;
    m_pnlFileName->clear();
    m_projects->clear();
    m_listEncoding = TextCodec::legacyEncoding();
}

void frmComp::AddProjectsDialog()
{
    m_dlgComp.flags = fd::HideReadOnly | fd::AllowMultiSelect | fd::PathMustExist | fd::FileMustExist | fd::Explorer
        | fd::LongNames;
    m_dlgComp.filter = QStringLiteral("VisualBasicﾌﾟﾛｼﾞｪｸﾄ(*.vbp) | *.vbp | ") + kGroupFilter;
    m_dlgComp.title = QStringLiteral("プロジェクトの追加");
    m_dlgComp.initialDir = m_prjPath;
    m_dlgComp.fileName.clear();
    if (!m_ctx.dialogs->runFileDialog(this, m_dlgComp, FileDialogMode::Open))
        return;
    repaintNow();

    const QStringList parts = m_dlgComp.fileName.split(QChar(0));
    bool full = false;
    if (parts.size() == 1) {
        const QString folder = PathService::folderOf(parts[0]);
        if (!folder.isEmpty())
            m_prjPath = folder;
        addProjectOrGroup(parts[0], m_dlgComp.fileTitle, full);
    } else {
        m_prjPath = parts[0];
        QString folder = parts[0];
        if (!folder.endsWith(PathService::separator()))
            folder += PathService::separator();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            addProjectOrGroup(folder + parts[i], parts[i], full);
        }
    }
    setListModified(true);
    if (full)
        warnListFull();
}

bool frmComp::addProjectOrGroup(const QString &path, const QString &text, bool &full)
{
    if (!isProjectGroup(path)) {
        const int row = findOrAppend(path, text, full);
        if (row >= 0)
            EvaluateProject(row);
        return row >= 0;
    }
    // A group brings its projects, in its order; the list stays a compile list.
    bool added = false;
    for (const QString &project : readProjectGroup(path).value_or(QStringList())) {
        const int row = findOrAppend(project, PathService::fileNameOf(project), full);
        if (row >= 0) {
            EvaluateProject(row);
            added = true;
        }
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
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            continue;
        if (PathService::extensionOf(path).toUpper() != u"VBP" && !isProjectGroup(path))
            continue;
        if (addProjectOrGroup(path, info.fileName(), full))
            setListModified(true);
    }
    if (full)
        warnListFull();
}

void frmComp::RemoveSelectedProjects()
{
    if (heldBackByRun())
        return;
    m_projects->removeEntries(m_lsvProject->selectedRows());
    const int current = m_lsvProject->currentRow();
    if (current >= 0)
        m_lsvProject->setSelected(current, true);
    setListModified(true);
}

void frmComp::SortProjectsByColumn(int column)
{
    if (heldBackByRun())
        return;
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_projects->sort(column - 1, m_sortOrder);
    m_lsvProject->showSortIndicator(column - 1, m_sortOrder);
}

} // namespace vbfleet
