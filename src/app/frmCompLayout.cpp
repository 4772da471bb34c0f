// Window layout and the view options.
#include "app/frmComp.h"

#include "app/ClientLayout.h"
#include "app/LogView.h"
#include "app/MainMenus.h"
#include "app/MainToolbar.h"
#include "app/ProjectListView.h"
#include "app/SplitterLayout.h"
#include "app/StatusBar.h"
#include "app/ViewToolButton.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>

#include <cmath>

namespace vbfleet {

void frmComp::LayoutWindow()
{
    if (!m_splitter) // before the load has created the splitter layout
        return;
    m_layout->arrange(*m_splitter);
    m_lsvlog->fitCommentColumn();

    if (isMinimized() && !m_pnlInfo->text().isEmpty())
        setWindowTitle(m_pnlInfo->text());
    else
        setWindowTitle(m_ctx.title);
}

void frmComp::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        LayoutWindow();
    else if (event->type() == QEvent::ActivationChange && isActiveWindow())
        offerToReadListAgain();
}

ViewMode frmComp::viewMode() const
{
    return m_lsvProject->viewMode();
}

void frmComp::setViewMode(ViewMode mode)
{
    m_lsvProject->setViewMode(mode);
}

void frmComp::PrepareViewMenu()
{
    menuItem(MenuItem::ViewToolBar)->setChecked(!m_clbComp->isHidden());
    menuItem(MenuItem::ViewStatusBar)->setChecked(!m_stbComp->isHidden());
    m_menus->showViewMode(viewMode());
    menuItem(MenuItem::ViewCheckReferences)->setChecked(m_checkReferences);
    UpdateCommandState();
}

void frmComp::runViewCommand(MenuItem item)
{
    if (const std::optional<ViewMode> mode = MainMenus::viewModeOf(item)) {
        setViewMode(*mode);
        return;
    }
    switch (item) {
    case MenuItem::ViewToolBar:
        m_menus->toggleBar(item, m_clbComp);
        break;
    case MenuItem::ViewStatusBar:
        m_menus->toggleBar(item, m_stbComp);
        break;
    case MenuItem::ViewRefresh:
        RefreshAllProjects();
        break;
    case MenuItem::ViewCheckReferences:
        // The rule changes, so every mark is decided again.
        m_checkReferences = !m_checkReferences;
        menuItem(item)->setChecked(m_checkReferences);
        RefreshAllProjects();
        break;
    default:
        break;
    }
}

void frmComp::tlbComp_ButtonDropDown(ToolbarButton button)
{
    if (button != ToolbarButton::View)
        return;
    const QWidget *viewButton = m_clbComp->viewButton();
    const QPoint corner = viewButton->mapTo(this, QPoint(0, viewButton->height()));
    m_menus->popUpViewModes(mapToGlobal(corner));
}

} // namespace vbfleet
