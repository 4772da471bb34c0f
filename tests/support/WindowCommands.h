#pragma once

// Helpers of the window suites that drive menus, buttons and keys:
// finding named items, opening menus, and small project trees.

#include "PinnedTexts.h"
#include "ProjectTree.h"
#include "WindowFixture.h"

#include "app/LogModel.h"
#include "app/ProjectListView.h"
#include "app/SplitterLayout.h"
#include "app/StatusBar.h"
#include "app/ViewToolButton.h"
#include "list/ProjectListModel.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <functional>

using namespace vbfleet;

namespace {
// What assistive technology is told the widget is called.
inline QString accessibleNameOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}
} // namespace

namespace {
const QStringList kSevenButtons
    = {QStringLiteral("Open"),    QStringLiteral("Save"),     QStringLiteral("Add"),    QStringLiteral("Delete"),
       QStringLiteral("SelComp"), QStringLiteral("AutoComp"), QStringLiteral("AllComp")};
const QStringList kNeverDisabled = {QStringLiteral("New"), QStringLiteral("Refresh"), QStringLiteral("View")};
// The menu items whose enabled state is computed; every other item stays enabled.
const QStringList kStateItems
    = {QStringLiteral("FileSave"),      QStringLiteral("EditRemove"), QStringLiteral("CompileSelected"),
       QStringLiteral("CompileNeeded"), QStringLiteral("CompileAll"), QStringLiteral("CompileStop"),
       QStringLiteral("EditCopyLog")};
const QStringList kViewModeItems = {QStringLiteral("大きいアイコン(&G)"), QStringLiteral("小さいアイコン(&M)"),
                                    QStringLiteral("一覧(&L)"), QStringLiteral("詳細(&D)")};
const QString kClearLogQuestion = QStringLiteral("ログをクリアします");

inline QString menuOfGroup(const QString &group)
{
    static const QHash<QString, QString> menus = {
        {QStringLiteral("mnuF"), QStringLiteral("mnuFile")},    {QStringLiteral("mnuE"), QStringLiteral("mnuEdit")},
        {QStringLiteral("mnuC"), QStringLiteral("mnuCompile")}, {QStringLiteral("mnuV"), QStringLiteral("mnuView")},
        {QStringLiteral("mnuH"), QStringLiteral("mnuHelp")},    {QStringLiteral("mnuP"), QStringLiteral("mnuPopup")}};
    return menus.value(group);
}

// "EditRemove" -> the window's Edit item "削除(&D)".
inline QAction *item(const frmComp &w, const QString &name)
{
    const std::optional<MenuItem> named = ::named<MenuItem>(name);
    return named ? w.menuItem(*named) : nullptr;
}

// Of the named buttons (by key) and menu items, those that are enabled.
inline QStringList enabledOf(const frmComp &w, const QStringList &names)
{
    QStringList on;
    for (const QString &name : names) {
        QAction *menuItem = item(w, name);
        const bool enabled = menuItem ? menuItem->isEnabled() : w.toolButton(name)->isEnabled();
        if (enabled)
            on.append(name);
    }
    return on;
}

// Every shown menu item outside kStateItems that is disabled (an action that
// is not shown, like an unused recent-list item, never counts as enabled).
inline QStringList otherDisabledItems(const frmComp &w)
{
    QStringList off;
    for (int i = 0; i < MainMenus::kItemCount; ++i) {
        const QString name = nameOf(MenuItem(i));
        const QAction *a = w.menuItem(MenuItem(i));
        if (a->isVisible() && !a->isSeparator() && !a->isEnabled() && !kStateItems.contains(name))
            off.append(name);
    }
    return off;
}

struct SeenMenu {
    bool shown = false;
    QString name;
    QStringList items; // visible captions, "-" for a separator
    QStringList checked; // visible captions with a check mark
    QStringList enabled; // object names of the visible, enabled items
    QPoint pos;
};

inline SeenMenu describe(QMenu *menu)
{
    SeenMenu seen;
    seen.shown = menu->isVisible();
    seen.name = menu->objectName();
    seen.pos = menu->pos();
    for (QAction *a : menu->actions()) {
        if (!a->isVisible())
            continue;
        const QString caption = a->isSeparator() ? QStringLiteral("-") : a->text();
        seen.items.append(caption);
        if (a->isChecked())
            seen.checked.append(caption);
        if (a->isEnabled() && !a->isSeparator())
            seen.enabled.append(a->objectName());
    }
    return seen;
}

// Opens a menu of the menu bar as a user would, looks at it, and closes it.
inline SeenMenu openFromMenuBar(frmComp &w, const QString &name)
{
    QMenu *menu = w.menu(name);
    menu->popup(w.mapToGlobal(QPoint(10, 10)));
    const SeenMenu seen = describe(menu);
    menu->hide();
    return seen;
}

// Runs `open`, which may show a menu and wait for it (exec); looks at that
// menu and then closes it, or chooses the visible item captioned `choose`.
inline SeenMenu whileMenuRuns(const std::function<void()> &open, const QString &choose = QString())
{
    SeenMenu seen;
    bool looked = false;
    QTimer::singleShot(0, qApp, [&] {
        looked = true;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        seen = describe(menu);
        for (QAction *a : menu->actions()) {
            if (!choose.isEmpty() && a->isVisible() && a->text() == choose) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    open();
    if (!looked) // no menu waited: look now whether one was left open
        QCoreApplication::processEvents();
    return seen;
}

// Project trees: `fresh` projects with current executables, then `stale` ones
// whose executables are missing.
inline QStringList makeProjects(WindowFixture &f, int fresh, int stale)
{
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList projects;
    for (int i = 0; i < fresh; ++i) {
        const QString name = QStringLiteral("Fresh%1").arg(i);
        projects.append(tree.project(name));
        tree.executable(name, ProjectTree::base() + 3600);
    }
    for (int i = 0; i < stale; ++i)
        projects.append(tree.project(QStringLiteral("Stale%1").arg(i)));
    return projects;
}

// A window with the stand-in compiler, one current and one stale project,
// the first one selected, in details view, and the state recomputed.
inline frmComp &loadTwoProjects(WindowFixture &f)
{
    f.useStandInCompiler();
    const QStringList projects = makeProjects(f, 1, 1);
    frmComp &w = f.load();
    f.loadProjects(projects);
    w.menuItem_Click(MenuItem::ViewDetails);
    w.projectList()->setSelected(0, true);
    w.UpdateCommandState();
    return w;
}

inline bool makeActive(frmComp &w)
{
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

inline QPoint rowCentre(const frmComp &w, int row)
{
    QAbstractItemView *view = w.projectList()->currentView();
    return view->visualRect(w.projectList()->viewIndex(row)).center();
}

inline bool near(int actual, int expected)
{
    return std::abs(actual - expected) <= 1;
}

inline QtMessageHandler g_testHandler = nullptr;

// The offscreen platform cannot raise a window or grab the keyboard for a
// menu; its notices about that would bury the test's own output.
inline void dropPlatformNotices(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("This plugin does not support")))
        return;
    g_testHandler(type, context, text);
}
} // namespace
