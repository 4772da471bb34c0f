// Command dispatch, the enabled state of the commands, and context menus.
#include "app/frmComp.h"

#include "app/ListPass.h"
#include "app/LogModel.h"
#include "app/LogView.h"
#include "app/MainMenus.h"
#include "app/MainToolbar.h"
#include "app/ProjectListView.h"
#include "app/RecentFileList.h"
#include "app/StatusBar.h"
#include "app/WindowSettings.h"
#include "list/ProjectListModel.h"

#include <QDir>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>

namespace vbfleet {

CommandInputs frmComp::commandInputs() const
{
    CommandInputs in;
    in.hasFileName = !fileName().isEmpty();
    in.count = m_projects->count();
    in.anySelected = m_lsvProject->anySelected();
    in.anyNeedsCompile = m_projects->anyNeedsCompile();
    in.compilerUsable = compilerUsable();
    in.runInProgress = m_session != nullptr;
    in.passInProgress = evaluating();
    return in;
}

void frmComp::UpdateCommandState()
{
    if (m_pnlCount == nullptr) // before the load
        return;
    const CommandState state = computeCommandState(commandInputs());
    m_clbComp->applyState(state);
    m_pnlCount->setText(countText(state.countText));
}

void frmComp::PrepareFileMenu()
{
    menuItem(MenuItem::FileSave)->setEnabled(!fileName().isEmpty() || m_projects->count() > 0);
    UpdateCommandState();
}

void frmComp::PrepareEditMenu()
{
    menuItem(MenuItem::EditRemove)->setEnabled(m_lsvProject->anySelected());
    menuItem(MenuItem::EditCopyLog)->setEnabled(!m_lsvlog->selectedRows().isEmpty());
    UpdateCommandState();
}

void frmComp::PrepareCompileMenu()
{
    const CompileMenuState state
        = computeCompileMenuState(commandInputs(), toolButton(ToolbarButton::AutoComp)->isEnabled());
    menuItem(MenuItem::CompileSelected)->setEnabled(state.selected);
    menuItem(MenuItem::CompileNeeded)->setEnabled(state.needed);
    menuItem(MenuItem::CompileAll)->setEnabled(state.all);
    UpdateCommandState();
}

void frmComp::menuItem_Click(MenuItem item)
{
    runCommand(item);
    const MainMenus::After after = MainMenus::afterCommand(item);
    if (after != MainMenus::After::Nothing)
        UpdateCommandState();
    if (after == MainMenus::After::UpdateAndLayout)
        LayoutWindow();
}

void frmComp::tlbComp_ButtonClick(ToolbarButton button)
{
    if (const std::optional<MenuItem> command = MainToolbar::commandOf(button))
        runCommand(*command);
    else
        m_lsvProject->showNextViewMode();
    UpdateCommandState();
    LayoutWindow();
}

void frmComp::runCommand(MenuItem item)
{
    if (MainMenus::isRecentFile(item)) {
        if (!heldBackByRun() && QuerySaveCompileList())
            LoadCompileList(RecentFileList::pathOf(menuItem(item)));
        return;
    }
    switch (item) {
    case MenuItem::FileNew:
        NewCompileList();
        break;
    case MenuItem::FileOpen:
        if (!heldBackByRun() && QuerySaveCompileList())
            OpenCompileListDialog();
        break;
    case MenuItem::FileSave:
        SaveCompileList();
        break;
    case MenuItem::FileCompilerPath:
        ChooseCompilerPath();
        break;
    case MenuItem::FileExit:
        Exit();
        break;
    case MenuItem::EditAdd:
    case MenuItem::PopupAdd:
        AddProjectsDialog();
        break;
    case MenuItem::EditRemove:
    case MenuItem::PopupRemove:
        RemoveSelectedProjects();
        break;
    case MenuItem::EditClearLog:
        ClearLog();
        break;
    case MenuItem::EditCopyLog:
        CopyLog();
        break;
    case MenuItem::EditSaveLog:
        SaveLog();
        break;
    case MenuItem::CompileSelected:
    case MenuItem::PopupCompile:
        CompileProjects(CompileMode::Selected);
        break;
    case MenuItem::CompileNeeded:
        CompileProjects(CompileMode::Needed);
        break;
    case MenuItem::CompileAll:
        CompileProjects(CompileMode::All);
        break;
    case MenuItem::CompileOptions:
        ChooseBuildOptions();
        break;
    case MenuItem::CompileStop:
        StopCompile();
        break;
    case MenuItem::PopupOpenFolder:
        OpenProjectFolder(popupRow());
        break;
    case MenuItem::PopupOpenInIde:
        OpenProjectInIde(popupRow());
        break;
    case MenuItem::HelpAbout:
        m_ctx.dialogs->aboutBox(this, AppIdentity {m_ctx.title, m_ctx.version, logPath()});
        break;
    case MenuItem::HelpLanguage:
        ChooseLanguage();
        break;
    default: // the View menu's items
        runViewCommand(item);
        break;
    }
}

void frmComp::ClearLog()
{
    if (message(tr("ログをクリアします"), mb::OkCancel | mb::Information) != mb::Ok)
        return;
    m_log->clear();
    m_lsvlog->append(LogRow {});
}

void frmComp::onLogRightButton(const QPoint &globalPos)
{
    PrepareEditMenu();
    m_menus->popUp(MenuGroup::Edit, globalPos, {MenuItem::EditClearLog, MenuItem::EditCopyLog, MenuItem::EditSaveLog});
}

void frmComp::onProjectRightButton(const QPoint &pos)
{
    const int row = m_lsvProject->rowAt(pos);
    m_popupRow = row;
    m_menus->popUpOverProjects(m_lsvProject->mapToGlobal(pos), row >= 0, row >= 0 && m_lsvProject->isSelected(row));
    m_popupRow = -1;
}

bool frmComp::heldBackByRun()
{
    if (!m_session)
        return false;
    showHint(tr("コンパイル中はプロジェクトの一覧を変更できません"));
    return true;
}

void frmComp::showHint(const QString &text)
{
    m_lastHint = text;
    QToolTip::showText(QCursor::pos(), text, this);
}

void frmComp::ChooseLanguage()
{
    // Each language in its own words: a user who cannot read the window's
    // language still finds theirs.
    const QStringList names = {QStringLiteral("日本語"), QStringLiteral("English")};
    const QStringList &codes = languages();
    const int current = int(codes.indexOf(m_settings->read(QDir::currentPath()).language));
    const int chosen = m_ctx.dialogs->chooseItem(this, QStringLiteral("Language / 言語"),
                                                 tr("表示する言語（次回の起動から使われます）:"), names, current);
    if (chosen < 0 || chosen >= codes.size() || chosen == current)
        return;
    m_settings->writeLanguage(codes[chosen]);
}

} // namespace vbfleet
