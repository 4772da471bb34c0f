#pragma once

#include "list/ProjectEntry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

class QAction;
class QMainWindow;
class QMenu;
class QPoint;
class QWidget;

namespace vbfleet {

// The item groups of the menus, one per menu: mnuF, mnuE, mnuC, mnuV, mnuH
// and mnuP, the context menu of a selected entry.
enum class MenuGroup { File, Edit, Compile, View, Help, Popup };

class RecentFileList;

// The window's menu bar, its shortcut keys and the entry's context menu.
// Every item is known by its name; the separators between them are not items.
class MainMenus : public QObject {
    Q_OBJECT

public:
    enum class Item {
        FileNew,
        FileOpen,
        FileSave,
        FileCompilerPath,
        FileRecent1,
        FileRecent2,
        FileRecent3,
        FileRecent4,
        FileRecent5,
        FileExit,
        EditAdd,
        EditRemove,
        EditClearLog,
        EditCopyLog,
        EditSaveLog,
        CompileSelected,
        CompileNeeded,
        CompileAll,
        CompileOptions,
        // "コンパイル中止(&S)": only while a run can still be stopped.
        CompileStop,
        ViewToolBar,
        ViewStatusBar,
        ViewLargeIcons,
        ViewSmallIcons,
        ViewList,
        ViewDetails,
        ViewRefresh,
        ViewCheckReferences,
        HelpAbout,
        HelpLanguage,
        PopupAdd,
        PopupRemove,
        PopupCompile,
        PopupOpenFolder,
        PopupOpenInIde,
    };
    Q_ENUM(Item)
    static constexpr int kItemCount = int(Item::PopupOpenInIde) + 1;
    static constexpr std::array<Item, 5> kRecentItems
        = {Item::FileRecent1, Item::FileRecent2, Item::FileRecent3, Item::FileRecent4, Item::FileRecent5};
    static constexpr std::array<Item, 4> kViewModeItems
        = {Item::ViewLargeIcons, Item::ViewSmallIcons, Item::ViewList, Item::ViewDetails};

    explicit MainMenus(QMainWindow *window);

    QMenu *menu(MenuGroup group) const { return m_menus[size_t(group)]; }
    QAction *item(Item item) const { return m_items[size_t(item)]; }
    static MenuGroup groupOf(Item item);

    // What the window does after an item's command has run: the File menu's
    // exit, the about box and the context menu leave the state alone, the
    // View menu's items also lay the window out again.
    enum class After { Nothing, UpdateState, UpdateAndLayout };
    static After afterCommand(Item item);
    // The view mode a View menu item shows, if it is one of those four.
    static std::optional<ViewMode> viewModeOf(Item item);
    static bool isRecentFile(Item item);
    // The item's mark stands for the bar's visibility; reversing it toggles the bar.
    void toggleBar(Item item, QWidget *bar);
    // Checks the item of the mode the list shows, and only that one.
    void showViewMode(ViewMode mode);
    void attachRecentFiles(RecentFileList &recent);

    // The File menu's "同時コンパイル数": 1, 2, 4, one per processor and the
    // current number, which is checked.
    void setJobs(int current);

    // Shows a menu at a screen position with only some of its items, and
    // returns once it has closed and the chosen item's command has run. A
    // separator shows where it parts two shown items. No items: all of them.
    void popUp(MenuGroup group, const QPoint &globalPos, std::initializer_list<Item> shown = {});
    // The project list's context menu: off the rows the view modes and
    // "Refresh", over a selected row the entry's menu, over another none.
    void popUpOverProjects(const QPoint &globalPos, bool onRow, bool rowSelected);
    // The View button's arrow: the four view modes.
    void popUpViewModes(const QPoint &globalPos);

signals:
    // A menu is about to drop down, or a shortcut is about to run one of its
    // items: the receiver sets the items' enabled state now.
    void preparing(MenuGroup group);
    void triggered(Item item);
    void jobsChosen(int jobs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry;
    void addGroup(MenuGroup group, QMenu *menu, std::initializer_list<Entry> entries);
    void addShortcut(Item item);

    QMainWindow *m_window;
    std::array<QMenu *, 6> m_menus {};
    std::array<QAction *, kItemCount> m_items {};
    QMenu *m_jobsMenu = nullptr;
    // What each item's shortcut key does, for keys that reach the item itself.
    QHash<const QObject *, std::function<void()>> m_shortcutRuns;
};

using MenuItem = MainMenus::Item;

} // namespace vbfleet
