#include "app/MainMenus.h"

#include "app/RecentFileList.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QShortcutEvent>
#include <QThread>

#include <algorithm>

#include <optional>

namespace vbfleet {

namespace {
const char *const kGroupNames[6] = {"mnuF", "mnuE", "mnuC", "mnuV", "mnuH", "mnuP"};
} // namespace

// One line of a menu: an item, or a separator when there is none.
struct MainMenus::Entry {
    std::optional<Item> item;
    const char *caption = nullptr;
    QKeySequence keys = {};
};

MainMenus::MainMenus(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    const Entry sep {};
    const auto barMenu = [window](const char *caption, const char *name) {
        QMenu *menu = window->menuBar()->addMenu(tr(caption));
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    addGroup(MenuGroup::File, barMenu(QT_TR_NOOP("ファイル(&F)"), "mnuFile"),
             {{Item::FileNew, QT_TR_NOOP("新規作成(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N)},
              {Item::FileOpen, QT_TR_NOOP("開く(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O)},
              sep,
              {Item::FileSave, QT_TR_NOOP("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S)},
              sep,
              {Item::FileCompilerPath, QT_TR_NOOP("VBのパス")},
              sep,
              {Item::FileRecent1, ""},
              {Item::FileRecent2, ""},
              {Item::FileRecent3, ""},
              {Item::FileRecent4, ""},
              {Item::FileRecent5, ""},
              sep,
              {Item::FileExit, QT_TR_NOOP("終了(&X)"), QKeySequence(Qt::CTRL | Qt::Key_Q)}});
    // Beside "VBのパス", before the separator that follows it.
    m_jobsMenu = new QMenu(tr("同時コンパイル数(&J)"), window);
    m_jobsMenu->setObjectName(QStringLiteral("mnuJobs"));
    QList<QAction *> fileItems = menu(MenuGroup::File)->actions();
    menu(MenuGroup::File)->insertMenu(fileItems.at(fileItems.indexOf(item(Item::FileCompilerPath)) + 1), m_jobsMenu);

    addGroup(MenuGroup::Edit, barMenu(QT_TR_NOOP("編集(&E)"), "mnuEdit"),
             {{Item::EditAdd, QT_TR_NOOP("追加(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A)},
              {Item::EditRemove, QT_TR_NOOP("削除(&D)"), QKeySequence(Qt::Key_Delete)},
              sep,
              {Item::EditClearLog, QT_TR_NOOP("ログクリア")},
              // Ctrl+C is the log's own key: elsewhere it copies what has the focus.
              {Item::EditCopyLog, QT_TR_NOOP("ログをコピー(&C)"), QKeySequence(QKeySequence::Copy)},
              {Item::EditSaveLog, QT_TR_NOOP("ログを保存...")}});
    addGroup(MenuGroup::Compile, barMenu(QT_TR_NOOP("コンパイル(&C)"), "mnuCompile"),
             {{Item::CompileSelected, QT_TR_NOOP("選択プロジェクト(&S)")},
              {Item::CompileNeeded, QT_TR_NOOP("更新日時で自動判別(&A)")},
              sep,
              {Item::CompileAll, QT_TR_NOOP("全てコンパイル")},
              sep,
              {Item::CompileOptions, QT_TR_NOOP("コンパイルオプション(&O)")},
              sep,
              {Item::CompileStop, QT_TR_NOOP("コンパイル中止(&S)")}});
    // Nothing to stop until a run starts.
    item(Item::CompileStop)->setEnabled(false);
    addGroup(MenuGroup::View, barMenu(QT_TR_NOOP("表示(&V)"), "mnuView"),
             {{Item::ViewToolBar, QT_TR_NOOP("ツールバー(&T)")},
              {Item::ViewStatusBar, QT_TR_NOOP("ステータスバー(&S)")},
              sep,
              {Item::ViewLargeIcons, QT_TR_NOOP("大きいアイコン(&G)")},
              {Item::ViewSmallIcons, QT_TR_NOOP("小さいアイコン(&M)")},
              {Item::ViewList, QT_TR_NOOP("一覧(&L)")},
              {Item::ViewDetails, QT_TR_NOOP("詳細(&D)")},
              sep,
              {Item::ViewRefresh, QT_TR_NOOP("最新情報に更新(&R)"), QKeySequence(Qt::Key_F5)},
              sep,
              {Item::ViewCheckReferences, QT_TR_NOOP("参照も確認する(&K)")}});
    for (Item checkable : {Item::ViewToolBar, Item::ViewStatusBar, Item::ViewLargeIcons, Item::ViewSmallIcons,
                           Item::ViewList, Item::ViewDetails, Item::ViewCheckReferences})
        item(checkable)->setCheckable(true);
    addGroup(
        MenuGroup::Help, barMenu(QT_TR_NOOP("ヘルプ(&H)"), "mnuHelp"),
        {{Item::HelpAbout, QT_TR_NOOP("バージョン情報(&A)")}, {Item::HelpLanguage, QT_TR_NOOP("Language / 言語")}});

    // Never in the menu bar: the context menu of a selected entry.
    auto *popup = new QMenu(tr("ポップアップ"), window);
    popup->setObjectName(QStringLiteral("mnuPopup"));
    addGroup(MenuGroup::Popup, popup,
             {{Item::PopupAdd, QT_TR_NOOP("追加")},
              {Item::PopupRemove, QT_TR_NOOP("削除")},
              sep,
              {Item::PopupCompile, QT_TR_NOOP("コンパイル")},
              sep,
              {Item::PopupOpenFolder, QT_TR_NOOP("フォルダを開く(&F)")},
              {Item::PopupOpenInIde, QT_TR_NOOP("VBで開く(&V)")}});

    for (Item withKeys : {Item::FileNew, Item::FileOpen, Item::FileSave, Item::FileExit, Item::EditAdd,
                          Item::EditRemove, Item::ViewRefresh})
        addShortcut(withKeys);
}

MenuGroup MainMenus::groupOf(Item item)
{
    if (item <= Item::FileExit)
        return MenuGroup::File;
    if (item <= Item::EditSaveLog)
        return MenuGroup::Edit;
    if (item <= Item::CompileStop)
        return MenuGroup::Compile;
    if (item <= Item::ViewCheckReferences)
        return MenuGroup::View;
    if (item == Item::HelpAbout || item == Item::HelpLanguage)
        return MenuGroup::Help;
    return MenuGroup::Popup;
}

MainMenus::After MainMenus::afterCommand(Item item)
{
    switch (groupOf(item)) {
    case MenuGroup::File:
        return item == Item::FileExit ? After::Nothing : After::UpdateState;
    case MenuGroup::Edit:
    case MenuGroup::Compile:
        return After::UpdateState;
    case MenuGroup::View:
        return After::UpdateAndLayout;
    case MenuGroup::Help:
    case MenuGroup::Popup:
        break;
    }
    return After::Nothing;
}

std::optional<ViewMode> MainMenus::viewModeOf(Item item)
{
    for (size_t i = 0; i < kViewModeItems.size(); ++i) {
        if (kViewModeItems[i] == item)
            return ViewMode(i);
    }
    return std::nullopt;
}

bool MainMenus::isRecentFile(Item item)
{
    return std::find(kRecentItems.begin(), kRecentItems.end(), item) != kRecentItems.end();
}

void MainMenus::showViewMode(ViewMode mode)
{
    for (size_t i = 0; i < kViewModeItems.size(); ++i)
        item(kViewModeItems[i])->setChecked(int(i) == int(mode));
}

void MainMenus::attachRecentFiles(RecentFileList &recent)
{
    for (Item each : kRecentItems)
        recent.attachMenuItem(item(each));
}

void MainMenus::addGroup(MenuGroup group, QMenu *menu, std::initializer_list<Entry> entries)
{
    m_menus[size_t(group)] = menu;
    // The object names count the separators too, as the group's lines stand.
    const QString prefix = QString::fromLatin1(kGroupNames[size_t(group)]) + u'_';
    int line = 0;
    for (const Entry &entry : entries) {
        QAction *action = nullptr;
        if (!entry.item) {
            action = menu->addSeparator();
        } else {
            action = menu->addAction(tr(entry.caption));
            if (!entry.keys.isEmpty()) {
                // Shown in the menu; the window's own shortcut runs it, after
                // the menu's preparation has decided whether it is enabled.
                action->setShortcut(entry.keys);
                action->setShortcutContext(Qt::WidgetShortcut);
            }
            const Item item = *entry.item;
            m_items[size_t(item)] = action;
            connect(action, &QAction::triggered, this, [this, item] { emit triggered(item); });
        }
        action->setObjectName(prefix + QString::number(line++));
    }
    if (group != MenuGroup::Help && group != MenuGroup::Popup)
        connect(menu, &QMenu::aboutToShow, this, [this, group] { emit preparing(group); });
}

void MainMenus::addShortcut(Item item)
{
    QAction *target = this->item(item);
    auto *shortcut = new QShortcut(target->shortcut(), m_window);
    shortcut->setContext(Qt::WindowShortcut);
    const MenuGroup group = groupOf(item);
    const auto run = [this, group, target] {
        emit preparing(group);
        if (target->isEnabled() && target->isVisible())
            target->trigger();
    };
    connect(shortcut, &QShortcut::activated, this, run);
    // While the menu bar holds the keyboard focus (after Alt, or Escape out of
    // a menu) the item's own key matches as well, and Qt hands each press to
    // one of the two in turn: both must run it.
    connect(shortcut, &QShortcut::activatedAmbiguously, this, run);
    m_shortcutRuns.insert(target, run);
    target->installEventFilter(this);
}

bool MainMenus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        if (const auto it = m_shortcutRuns.constFind(watched); it != m_shortcutRuns.cend()) {
            (*it)();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MainMenus::setJobs(int current)
{
    QList<int> choices = {1, 2, 4, QThread::idealThreadCount(), current};
    std::sort(choices.begin(), choices.end());
    choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
    m_jobsMenu->clear();
    for (int jobs : choices) {
        QAction *choice = m_jobsMenu->addAction(QString::number(jobs));
        choice->setObjectName(QStringLiteral("mnuJobs_") + QString::number(jobs));
        choice->setCheckable(true);
        choice->setChecked(jobs == current);
        connect(choice, &QAction::triggered, this, [this, jobs] { emit jobsChosen(jobs); });
    }
}

void MainMenus::popUp(MenuGroup group, const QPoint &globalPos, std::initializer_list<Item> shown)
{
    QList<QAction *> hidden;
    if (shown.size() > 0) {
        const QList<QAction *> lines = menu(group)->actions();
        const auto isShown = [&](const QAction *line) {
            for (Item item : shown) {
                if (this->item(item) == line)
                    return true;
            }
            return false;
        };
        for (qsizetype i = 0; i < lines.size(); ++i) {
            bool keep = isShown(lines[i]);
            if (lines[i]->isSeparator()) {
                const auto before = std::any_of(lines.begin(), lines.begin() + i, isShown);
                const auto after = std::any_of(lines.begin() + i + 1, lines.end(), isShown);
                keep = before && after;
            }
            if (!keep && lines[i]->isVisible())
                hidden.append(lines[i]);
        }
    }
    for (QAction *line : std::as_const(hidden))
        line->setVisible(false);
    // exec returns once the menu has closed and the chosen item's command has run.
    menu(group)->exec(globalPos);
    for (QAction *line : std::as_const(hidden))
        line->setVisible(true);
}

void MainMenus::toggleBar(Item item, QWidget *bar)
{
    const bool mark = bar->isHidden();
    this->item(item)->setChecked(mark);
    bar->setVisible(mark);
}

void MainMenus::popUpOverProjects(const QPoint &globalPos, bool onRow, bool rowSelected)
{
    if (!onRow)
        popUp(MenuGroup::View, globalPos,
              {Item::ViewLargeIcons, Item::ViewSmallIcons, Item::ViewList, Item::ViewDetails, Item::ViewRefresh});
    else if (rowSelected)
        popUp(MenuGroup::Popup, globalPos);
}

void MainMenus::popUpViewModes(const QPoint &globalPos)
{
    popUp(MenuGroup::View, globalPos, {Item::ViewLargeIcons, Item::ViewSmallIcons, Item::ViewList, Item::ViewDetails});
}

} // namespace vbfleet
