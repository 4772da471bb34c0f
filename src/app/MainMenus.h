#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QKeySequence;
class QMainWindow;
class QMenu;
class QPoint;

namespace vbfleet {

// The item groups of the menus, one per menu: mnuF, mnuE, mnuC, mnuV, mnuH
// and mnuP, the context menu of a selected entry.
enum class MenuGroup { File, Edit, Compile, View, Help, Popup };

// The window's menu bar, its shortcut keys and the entry's context menu.
// Items are addressed by their index in their group, separators included.
class MainMenus : public QObject {
    Q_OBJECT

public:
    explicit MainMenus(QMainWindow *window);

    QMenu *menu(MenuGroup group) const { return m_menus[size_t(group)]; }
    // nullptr for an index outside the group.
    QAction *item(MenuGroup group, int index) const;
    // By the group's name ("mnuF" …); nullptr for an unknown one.
    QAction *item(const QString &group, int index) const;

    QAction *mnuF(int index) const { return item(MenuGroup::File, index); }
    QAction *mnuE(int index) const { return item(MenuGroup::Edit, index); }
    QAction *mnuC(int index) const { return item(MenuGroup::Compile, index); }
    QAction *mnuV(int index) const { return item(MenuGroup::View, index); }

    // The File menu's "同時コンパイル数" choices; the current one is checked.
    void setJobChoices(const QList<int> &choices, int current);
    QMenu *jobsMenu() const { return m_jobsMenu; }

    // Shows a menu at a screen position with some of its items hidden, and
    // returns once it has closed and the chosen item's command has run.
    void popUp(MenuGroup group, const QPoint &globalPos, const std::vector<int> &hiddenItems = {});

signals:
    // A menu is about to drop down, or a shortcut is about to run one of its
    // items: the receiver sets the items' enabled state now.
    void preparing(MenuGroup group);
    void triggered(MenuGroup group, int index);
    void jobsChosen(int jobs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addGroup(MenuGroup group, QMenu *menu, const QString &name,
                  std::initializer_list<std::pair<QString, QKeySequence>> entries);
    void addShortcut(MenuGroup group, int index);

    QMainWindow *m_window;
    std::array<QMenu *, 6> m_menus {};
    std::array<std::vector<QAction *>, 6> m_items;
    QMenu *m_jobsMenu = nullptr;
    // What each item's shortcut key does, for keys that reach the item itself.
    QHash<const QObject *, std::function<void()>> m_shortcutRuns;
};

} // namespace vbfleet
