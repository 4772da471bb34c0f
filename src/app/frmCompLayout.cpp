// Window layout and the view options.
#include "app/frmComp.h"

#include "app/LogView.h"
#include "app/MainMenus.h"
#include "app/MainToolbar.h"
#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "app/ViewToolButton.h"
#include "app/SplitterLayout.h"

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
    const double clientWidth = twips(m_client->width());
    const double clientHeight = twips(m_client->height());

    const double bandHeight = m_clbComp->isHidden() ? 0 : std::round(twips(m_clbComp->height()));
    const double statusHeight = m_stbComp->isHidden() ? 0 : std::round(twips(m_stbComp->height()));

    m_stbVB->setGeometry(0, px(bandHeight), m_client->width(), m_stbVB->height());

    const double top = std::round(twips(m_stbVB->height()) + bandHeight);
    const double height = clientHeight - top - statusHeight;
    if (height >= 0)
        m_splitter->arrange(0, qint32(top), float(clientWidth), height);

    QHeaderView *header = m_lsvlog->header();
    const int third = m_lsvlog->width() - header->sectionSize(0) - header->sectionSize(1) - px(100);
    if (third >= 0)
        header->resizeSection(2, third);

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
    m_menus->mnuV(0)->setChecked(!m_clbComp->isHidden());
    m_menus->mnuV(1)->setChecked(!m_stbComp->isHidden());
    for (int i = 3; i <= 6; ++i)
        m_menus->mnuV(i)->setChecked(false);
    const int mode = int(viewMode());
    if (mode >= 0 && mode <= 3)
        m_menus->mnuV(3 + mode)->setChecked(true);
    m_menus->mnuV(10)->setChecked(m_checkReferences);
    UpdateCommandState();
}

void frmComp::mnuV_Click(int index)
{
    switch (index) {
    case 0: {
        // The mark stands for the bar's visibility; reversing it toggles the bar.
        const bool mark = m_clbComp->isHidden();
        m_menus->mnuV(0)->setChecked(mark);
        m_clbComp->setVisible(mark);
        break;
    }
    case 1: {
        const bool mark = m_stbComp->isHidden();
        m_menus->mnuV(1)->setChecked(mark);
        m_stbComp->setVisible(mark);
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6:
        setViewMode(ViewMode(index - 3));
        break;
    case 8:
        RefreshAllProjects();
        break;
    case 10:
        // The rule changes, so every mark is decided again.
        m_checkReferences = !m_checkReferences;
        m_menus->mnuV(10)->setChecked(m_checkReferences);
        RefreshAllProjects();
        break;
    default:
        break;
    }
    UpdateCommandState();
    LayoutWindow();
}

void frmComp::tlbComp_ButtonDropDown(const QString &key)
{
    if (key != u"View")
        return;
    const QWidget *button = m_clbComp->viewButton();
    const QPoint corner = button->mapTo(this, QPoint(0, button->height()));
    m_menus->popUp(MenuGroup::View, mapToGlobal(corner), {0, 1, 2, 7, 8, 9, 10});
}

} // namespace vbfleet
