#include "app/MainMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QShortcutEvent>

namespace vbfleet {

namespace {
const char *const kGroupNames[6] = {"mnuF", "mnuE", "mnuC", "mnuV", "mnuH", "mnuP"};
} // namespace

MainMenus::MainMenus(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    const QString sep = QStringLiteral("-");
    const auto barMenu = [window](const QString &caption, const char *name) {
        QMenu *menu = window->menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    addGroup(MenuGroup::File, barMenu(QStringLiteral("ファイル(&F)"), "mnuFile"), QStringLiteral("mnuF"),
             {{QStringLiteral("新規作成(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N)},
              {QStringLiteral("開く(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O)},
              {sep, {}},
              {QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S)},
              {sep, {}},
              {QStringLiteral("VBのパス"), {}},
              {sep, {}},
              {QString(), {}},
              {QString(), {}},
              {QString(), {}},
              {QString(), {}},
              {QString(), {}},
              {sep, {}},
              {QStringLiteral("終了(&X)"), QKeySequence(Qt::CTRL | Qt::Key_Q)}});
    // Beside "VBのパス", outside the item group, so that the items keep their indexes.
    m_jobsMenu = new QMenu(QStringLiteral("同時コンパイル数"), window);
    m_jobsMenu->setObjectName(QStringLiteral("mnuJobs"));
    menu(MenuGroup::File)->insertMenu(mnuF(6), m_jobsMenu);

    addGroup(MenuGroup::Edit, barMenu(QStringLiteral("編集(&E)"), "mnuEdit"), QStringLiteral("mnuE"),
             {{QStringLiteral("追加(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A)},
              {QStringLiteral("削除(&D)"), QKeySequence(Qt::Key_Delete)},
              {sep, {}},
              {QStringLiteral("ログクリア"), {}}});
    addGroup(MenuGroup::Compile, barMenu(QStringLiteral("コンパイル(&C)"), "mnuCompile"), QStringLiteral("mnuC"),
             {{QStringLiteral("選択プロジェクト(&S)"), {}},
              {QStringLiteral("更新日時で自動判別(&A)"), {}},
              {sep, {}},
              {QStringLiteral("全てコンパイル"), {}}});
    addGroup(MenuGroup::View, barMenu(QStringLiteral("表示(&V)"), "mnuView"), QStringLiteral("mnuV"),
             {{QStringLiteral("ツールバー(&T)"), {}},
              {QStringLiteral("ステータスバー(&S)"), {}},
              {sep, {}},
              {QStringLiteral("大きいアイコン(&G)"), {}},
              {QStringLiteral("小さいアイコン(&M)"), {}},
              {QStringLiteral("一覧(&L)"), {}},
              {QStringLiteral("詳細(&D)"), {}},
              {sep, {}},
              {QStringLiteral("最新情報に更新(&R)"), QKeySequence(Qt::Key_F5)},
              {sep, {}},
              {QStringLiteral("参照も確認する"), {}}});
    for (int i : {0, 1, 3, 4, 5, 6, 10})
        mnuV(i)->setCheckable(true);
    addGroup(MenuGroup::Help, barMenu(QStringLiteral("ヘルプ(&H)"), "mnuHelp"), QStringLiteral("mnuH"),
             {{QStringLiteral("バージョン情報(&A)"), {}}});

    // Never in the menu bar: the context menu of a selected entry.
    auto *popup = new QMenu(QStringLiteral("ポップアップ"), window);
    popup->setObjectName(QStringLiteral("mnuPopup"));
    addGroup(
        MenuGroup::Popup, popup, QStringLiteral("mnuP"),
        {{QStringLiteral("追加"), {}}, {QStringLiteral("削除"), {}}, {sep, {}}, {QStringLiteral("コンパイル"), {}}});

    for (const auto &[group, index] : {std::pair {MenuGroup::File, 0},
                                       {MenuGroup::File, 1},
                                       {MenuGroup::File, 3},
                                       {MenuGroup::File, 13},
                                       {MenuGroup::Edit, 0},
                                       {MenuGroup::Edit, 1},
                                       {MenuGroup::View, 8}})
        addShortcut(group, index);
}

void MainMenus::addGroup(MenuGroup group, QMenu *menu, const QString &name,
                         std::initializer_list<std::pair<QString, QKeySequence>> entries)
{
    m_menus[size_t(group)] = menu;
    std::vector<QAction *> &items = m_items[size_t(group)];
    int index = 0;
    for (const auto &[caption, keys] : entries) {
        QAction *item = nullptr;
        if (caption == u"-") {
            item = menu->addSeparator();
        } else {
            item = menu->addAction(caption);
            if (!keys.isEmpty()) {
                // Shown in the menu; the window's own shortcut runs it, after
                // the menu's preparation has decided whether it is enabled.
                item->setShortcut(keys);
                item->setShortcutContext(Qt::WidgetShortcut);
            }
        }
        item->setObjectName(name + u'_' + QString::number(index));
        connect(item, &QAction::triggered, this, [this, group, index] { emit triggered(group, index); });
        items.push_back(item);
        ++index;
    }
    if (group != MenuGroup::Help && group != MenuGroup::Popup)
        connect(menu, &QMenu::aboutToShow, this, [this, group] { emit preparing(group); });
}

void MainMenus::addShortcut(MenuGroup group, int index)
{
    QAction *target = item(group, index);
    auto *shortcut = new QShortcut(target->shortcut(), m_window);
    shortcut->setContext(Qt::WindowShortcut);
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

QAction *MainMenus::item(MenuGroup group, int index) const
{
    const std::vector<QAction *> &items = m_items[size_t(group)];
    if (index < 0 || size_t(index) >= items.size())
        return nullptr;
    return items[size_t(index)];
}

QAction *MainMenus::item(const QString &group, int index) const
{
    for (size_t g = 0; g < m_items.size(); ++g) {
        if (group == QLatin1String(kGroupNames[g]))
            return item(MenuGroup(g), index);
    }
    return nullptr;
}

void MainMenus::setJobChoices(const QList<int> &choices, int current)
{
    m_jobsMenu->clear();
    for (int jobs : choices) {
        QAction *choice = m_jobsMenu->addAction(QString::number(jobs));
        choice->setObjectName(QStringLiteral("mnuJobs_") + QString::number(jobs));
        choice->setCheckable(true);
        choice->setChecked(jobs == current);
        connect(choice, &QAction::triggered, this, [this, jobs] { emit jobsChosen(jobs); });
    }
}

void MainMenus::popUp(MenuGroup group, const QPoint &globalPos, const std::vector<int> &hiddenItems)
{
    for (int i : hiddenItems)
        item(group, i)->setVisible(false);
    // exec returns once the menu has closed and the chosen item's command has run.
    menu(group)->exec(globalPos);
    for (int i : hiddenItems)
        item(group, i)->setVisible(true);
}

} // namespace vbfleet
