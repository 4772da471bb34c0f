// Command dispatch, the enabled state of the commands, and context menus.
#include "app/frmComp.h"

#include "app/LogModel.h"
#include "app/LogView.h"
#include "app/MainMenus.h"
#include "app/MainToolbar.h"
#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "list/ProjectListModel.h"

#include <QMenu>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace vbfleet {

namespace {
// The buttons a run holds back, and that the state can switch off at all.
constexpr ToolbarButton kStateButtons[] = {ToolbarButton::Open,    ToolbarButton::Save,     ToolbarButton::Add,
                                           ToolbarButton::Delete,  ToolbarButton::SelComp,  ToolbarButton::AutoComp,
                                           ToolbarButton::AllComp};

// The menu item whose command a toolbar button runs; "View" has none.
constexpr std::pair<ToolbarButton, MenuItem> kButtonCommands[] = {
    {ToolbarButton::New, MenuItem::FileNew},
    {ToolbarButton::Open, MenuItem::FileOpen},
    {ToolbarButton::Save, MenuItem::FileSave},
    {ToolbarButton::Add, MenuItem::EditAdd},
    {ToolbarButton::Delete, MenuItem::EditRemove},
    {ToolbarButton::SelComp, MenuItem::CompileSelected},
    {ToolbarButton::AutoComp, MenuItem::CompileNeeded},
    {ToolbarButton::AllComp, MenuItem::CompileAll},
    {ToolbarButton::Refresh, MenuItem::ViewRefresh},
};
} // namespace

CommandInputs frmComp::commandInputs() const
{
    CommandInputs in;
    in.hasFileName = !fileName().isEmpty();
    in.count = m_projects->count();
    in.anySelected = m_lsvProject->anySelected();
    in.anyNeedsCompile = m_projects->anyNeedsCompile();
    in.compilerUsable = compilerUsable();
    in.runInProgress = m_session != nullptr;
    return in;
}

void frmComp::applyCommandState(const CommandState &state)
{
    const std::pair<ToolbarButton, bool> enabled[] = {
        {ToolbarButton::Open, state.open},       {ToolbarButton::Save, state.save},
        {ToolbarButton::Add, state.add},         {ToolbarButton::Delete, state.remove},
        {ToolbarButton::SelComp, state.selComp}, {ToolbarButton::AutoComp, state.autoComp},
        {ToolbarButton::AllComp, state.allComp},
    };
    for (const auto &[button, on] : enabled)
        toolButton(button)->setEnabled(on);
    m_pnlCount->setText(state.countText);
}

void frmComp::UpdateCommandState()
{
    if (m_pnlCount == nullptr) // before the load
        return;
    applyCommandState(computeCommandState(commandInputs()));
}

void frmComp::holdBackRunCommands()
{
    for (ToolbarButton button : kStateButtons)
        toolButton(button)->setEnabled(false);
}

void frmComp::PrepareFileMenu()
{
    menuItem(MenuItem::FileSave)->setEnabled(!fileName().isEmpty() || m_projects->count() > 0);
    UpdateCommandState();
}

void frmComp::PrepareEditMenu()
{
    menuItem(MenuItem::EditRemove)->setEnabled(m_lsvProject->anySelected());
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
    // What follows a command depends on its menu; the entry's context menu
    // and the about box leave the state until its next recomputation.
    switch (MainMenus::groupOf(item)) {
    case MenuGroup::File:
        if (item == MenuItem::FileExit)
            break;
        [[fallthrough]];
    case MenuGroup::Edit:
    case MenuGroup::Compile:
        UpdateCommandState();
        break;
    case MenuGroup::View:
        UpdateCommandState();
        LayoutWindow();
        break;
    case MenuGroup::Help:
    case MenuGroup::Popup:
        break;
    }
}

void frmComp::tlbComp_ButtonClick(ToolbarButton button)
{
    const auto command = std::find_if(std::begin(kButtonCommands), std::end(kButtonCommands),
                                      [button](const auto &pair) { return pair.first == button; });
    if (command != std::end(kButtonCommands))
        runCommand(command->second);
    else
        showNextViewMode();
    UpdateCommandState();
    LayoutWindow();
}

void frmComp::runCommand(MenuItem item)
{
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
    case MenuItem::FileRecent1:
    case MenuItem::FileRecent2:
    case MenuItem::FileRecent3:
    case MenuItem::FileRecent4:
    case MenuItem::FileRecent5:
        if (!heldBackByRun() && QuerySaveCompileList())
            LoadCompileList(menuItem(item)->data().toString());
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
    case MenuItem::HelpAbout:
        m_ctx.dialogs->aboutBox(this, AppIdentity {m_ctx.title, m_ctx.version, logPath()});
        break;
    default: // the View menu's items
        runViewCommand(item);
        break;
    }
}

void frmComp::ClearLog()
{
    if (message(QStringLiteral("ログをクリアします"), mb::OkCancel | mb::Information) != mb::Ok)
        return;
    m_log->clear();
    m_lsvlog->append(LogRow {});
}

void frmComp::onLogRightButton(const QPoint &globalPos)
{
    m_menus->popUp(MenuGroup::Edit, globalPos, {MenuItem::EditClearLog});
}

void frmComp::onProjectRightButton(const QPoint &pos)
{
    const QPoint globalPos = m_lsvProject->mapToGlobal(pos);
    const int row = m_lsvProject->rowAt(pos);
    if (row < 0) {
        m_menus->popUp(MenuGroup::View, globalPos,
                       {MenuItem::ViewLargeIcons, MenuItem::ViewSmallIcons, MenuItem::ViewList, MenuItem::ViewDetails,
                        MenuItem::ViewRefresh});
    } else if (m_lsvProject->isSelected(row)) {
        m_menus->popUp(MenuGroup::Popup, globalPos);
    }
}

bool frmComp::heldBackByRun()
{
    if (!m_session)
        return false;
    showHint(QStringLiteral("コンパイル中はプロジェクトの一覧を変更できません"));
    return true;
}

void frmComp::showHint(const QString &text)
{
    m_lastHint = text;
    QToolTip::showText(QCursor::pos(), text, this);
}

} // namespace vbfleet
