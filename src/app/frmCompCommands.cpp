// Command dispatch, the enabled state of the commands, and context menus.
#include "app/frmComp.h"

#include "app/LogView.h"
#include "app/MainMenus.h"
#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "app/LogModel.h"
#include "list/ProjectListModel.h"

#include <QMenu>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

namespace vbfleet {

namespace {
enum Button { New, Open, Save, Add, Delete, SelComp, AutoComp, AllComp, Refresh, View };
} // namespace

CommandInputs frmComp::commandInputs() const
{
    CommandInputs in;
    in.hasFileName = !fileName().isEmpty();
    in.count = m_projects->count();
    in.anySelected = m_lsvProject->anySelected();
    in.anyNeedsCompile = m_projects->anyNeedsCompile();
    in.compilerUsable = compilerUsable();
    return in;
}

void frmComp::applyCommandState(const CommandState &state)
{
    m_buttons[Open]->setEnabled(state.open);
    m_buttons[Add]->setEnabled(state.add);
    m_buttons[Save]->setEnabled(state.save);
    m_buttons[AllComp]->setEnabled(state.allComp);
    m_buttons[Delete]->setEnabled(state.remove);
    m_buttons[SelComp]->setEnabled(state.selComp);
    m_buttons[AutoComp]->setEnabled(state.autoComp);
    m_pnlCount->setText(state.countText);
}

void frmComp::UpdateCommandState()
{
    if (m_buttons[0] == nullptr)
        return;
    applyCommandState(computeCommandState(commandInputs()));
    // A run holds back the commands that would change the list or start
    // another run; their buttons stay off until it has ended.
    if (m_session) {
        for (int i : {Open, Save, Add, Delete, SelComp, AutoComp, AllComp})
            m_buttons[size_t(i)]->setEnabled(false);
    }
}

void frmComp::PrepareFileMenu()
{
    m_menus->mnuF(3)->setEnabled(!fileName().isEmpty() || m_projects->count() > 0);
    UpdateCommandState();
}

void frmComp::PrepareEditMenu()
{
    m_menus->mnuE(1)->setEnabled(m_lsvProject->anySelected());
    UpdateCommandState();
}

void frmComp::PrepareCompileMenu()
{
    const CompileMenuState state = computeCompileMenuState(commandInputs(), m_buttons[AutoComp]->isEnabled());
    m_menus->mnuC(0)->setEnabled(state.selected);
    m_menus->mnuC(1)->setEnabled(state.needed);
    m_menus->mnuC(3)->setEnabled(state.all);
    UpdateCommandState();
}

void frmComp::mnuF_Click(int index)
{
    switch (index) {
    case 0:
        NewCompileList();
        break;
    case 1:
        if (heldBackByRun())
            break;
        if (QuerySaveCompileList())
            OpenCompileListDialog();
        break;
    case 3:
        SaveCompileList();
        break;
    case 5:
        ChooseCompilerPath();
        break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        if (heldBackByRun())
            break;
        if (QuerySaveCompileList())
            LoadCompileList(m_menus->mnuF(index)->data().toString());
        break;
    case 13:
        Exit();
        return;
    default:
        break;
    }
    UpdateCommandState();
}

void frmComp::mnuE_Click(int index)
{
    switch (index) {
    case 0:
        AddProjectsDialog();
        break;
    case 1:
        RemoveSelectedProjects();
        break;
    case 3:
        ClearLog();
        break;
    default:
        break;
    }
    UpdateCommandState();
}

void frmComp::mnuC_Click(int index)
{
    switch (index) {
    case 0:
        CompileProjects(CompileMode::Selected);
        break;
    case 1:
        CompileProjects(CompileMode::Needed);
        break;
    case 3:
        CompileProjects(CompileMode::All);
        break;
    default:
        break;
    }
    UpdateCommandState();
}

void frmComp::mnuH_Click(int index)
{
    if (index == 0)
        m_ctx.dialogs->aboutBox(this, AppIdentity {m_ctx.title, m_ctx.version, logPath()});
}

void frmComp::mnuP_Click(int index)
{
    switch (index) {
    case 0:
        AddProjectsDialog();
        break;
    case 1:
        RemoveSelectedProjects();
        break;
    case 3:
        CompileProjects(CompileMode::Selected);
        break;
    default:
        break;
    }
}

void frmComp::tlbComp_ButtonClick(const QString &key)
{
    if (key == u"New") {
        NewCompileList();
    } else if (key == u"Open") {
        if (!heldBackByRun() && QuerySaveCompileList())
            OpenCompileListDialog();
    } else if (key == u"Save") {
        SaveCompileList();
    } else if (key == u"Add") {
        AddProjectsDialog();
    } else if (key == u"Delete") {
        RemoveSelectedProjects();
    } else if (key == u"SelComp") {
        CompileProjects(CompileMode::Selected);
    } else if (key == u"AutoComp") {
        CompileProjects(CompileMode::Needed);
    } else if (key == u"AllComp") {
        CompileProjects(CompileMode::All);
    } else if (key == u"Refresh") {
        RefreshAllProjects();
    } else if (key == u"View") {
        const int mode = int(viewMode());
        if (mode >= 0 && mode <= 3)
            setViewMode(ViewMode((mode + 1) % 4));
    }
    UpdateCommandState();
    LayoutWindow();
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
    m_menus->popUp(MenuGroup::Edit, globalPos, {0, 1, 2});
}

void frmComp::onProjectRightButton(const QPoint &pos)
{
    const QPoint globalPos = m_lsvProject->mapToGlobal(pos);
    const int row = m_lsvProject->rowAt(pos);
    if (row < 0)
        m_menus->popUp(MenuGroup::View, globalPos, {0, 1, 2, 9, 10});
    else if (m_lsvProject->isSelected(row))
        m_menus->popUp(MenuGroup::Popup, globalPos);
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
