#include "app/MainToolbar.h"

#include "app/CommandState.h"
#include "app/Icons.h"
#include "app/Twips.h"
#include "app/ViewToolButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QToolBar>
#include <QToolButton>

#include <utility>

namespace vbfleet {

namespace {
// Design sizes, in twips.
constexpr double kToolbarHeight = 525;
constexpr double kButtonWidth = 825;
constexpr double kBandMargin = 30;

using Button = MainToolbar::Button;

constexpr std::pair<Button, MenuItem> kButtonCommands[] = {
    {Button::New, MenuItem::FileNew},
    {Button::Open, MenuItem::FileOpen},
    {Button::Save, MenuItem::FileSave},
    {Button::Add, MenuItem::EditAdd},
    {Button::Delete, MenuItem::EditRemove},
    {Button::SelComp, MenuItem::CompileSelected},
    {Button::AutoComp, MenuItem::CompileNeeded},
    {Button::AllComp, MenuItem::CompileAll},
    {Button::Refresh, MenuItem::ViewRefresh},
};
} // namespace

MainToolbar::MainToolbar(QWidget *parent)
    : QFrame(parent)
    , m_tlbComp(new QToolBar(this))
{
    setObjectName(QStringLiteral("clbComp"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAccessibleName(tr("ツールバー"));
    const int margin = twipsToPx(kBandMargin, parent);
    auto *band = new QHBoxLayout(this);
    band->setContentsMargins(margin, margin, margin, margin);

    m_tlbComp->setObjectName(QStringLiteral("tlbComp"));
    m_tlbComp->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tlbComp->setIconSize(QSize(16, 16));
    m_tlbComp->setMovable(false);
    m_tlbComp->setFloatable(false);
    m_tlbComp->setContentsMargins(0, 0, 0, 0);
    band->addWidget(m_tlbComp);
    band->addStretch(1);

    struct Entry {
        const char *caption; // nullptr for a separator
        Button button;
        const char *image;
    };
    const Entry entries[] = {
        {QT_TR_NOOP("新規"), Button::New, "New"},
        {QT_TR_NOOP("開く"), Button::Open, "Open"},
        {QT_TR_NOOP("保存"), Button::Save, "Save"},
        {nullptr, {}, nullptr},
        {QT_TR_NOOP("追加"), Button::Add, "Add"},
        {QT_TR_NOOP("削除"), Button::Delete, "Delete"},
        {nullptr, {}, nullptr},
        {QT_TR_NOOP("選択"), Button::SelComp, "Comp"},
        {QT_TR_NOOP("自動判別"), Button::AutoComp, "Comp"},
        {QT_TR_NOOP("全て"), Button::AllComp, "Comp"},
        {nullptr, {}, nullptr},
        {QT_TR_NOOP("最新"), Button::Refresh, "Refresh"},
        {QT_TR_NOOP("表示"), Button::View, "View"},
    };
    for (const Entry &e : entries) {
        if (e.caption == nullptr) {
            m_tlbComp->addSeparator();
            continue;
        }
        const QString key = keyOf(e.button);
        QToolButton *button = nullptr;
        if (e.button == Button::View)
            button = m_viewButton = new ViewToolButton(m_tlbComp);
        else
            button = new QToolButton(m_tlbComp);
        m_buttons[size_t(e.button)] = button;
        button->setObjectName(QStringLiteral("tlbComp_") + key);
        button->setProperty("key", key);
        button->setText(tr(e.caption));
        button->setAccessibleName(tr(e.caption));
        button->setIcon(icons::toolbar(QString::fromLatin1(e.image)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumSize(twipsToPx(kButtonWidth, parent), twipsToPx(kToolbarHeight, parent));
        button->setFocusPolicy(Qt::NoFocus);
        m_tlbComp->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, b = e.button] { emit buttonClicked(b); });
    }
    connect(m_viewButton, &ViewToolButton::dropDownClicked, this, [this] { emit buttonDropDown(Button::View); });
}

QString MainToolbar::keyOf(Button button)
{
    return QString::fromLatin1(QMetaEnum::fromType<Button>().valueToKey(int(button)));
}

void MainToolbar::applyState(const CommandState &state)
{
    const std::pair<Button, bool> enabled[] = {
        {Button::Open, state.open},       {Button::Save, state.save},       {Button::Add, state.add},
        {Button::Delete, state.remove},   {Button::SelComp, state.selComp}, {Button::AutoComp, state.autoComp},
        {Button::AllComp, state.allComp},
    };
    for (const auto &[b, on] : enabled)
        button(b)->setEnabled(on);
    if (m_heldCompile) {
        *m_heldCompile = {state.selComp, state.autoComp, state.allComp};
        m_appliedWhileHeld = true;
        for (const Button b : kCompileButtons)
            button(b)->setEnabled(false);
    }
}

void MainToolbar::holdCompileButtons()
{
    if (!m_heldCompile) {
        std::array<bool, 3> was {};
        for (size_t i = 0; i < was.size(); ++i)
            was[i] = button(kCompileButtons[i])->isEnabled();
        m_heldCompile = was;
        m_appliedWhileHeld = false;
    }
    for (const Button b : kCompileButtons)
        button(b)->setEnabled(false);
}

bool MainToolbar::releaseCompileButtons()
{
    if (!m_heldCompile)
        return false;
    for (size_t i = 0; i < kCompileButtons.size(); ++i)
        button(kCompileButtons[i])->setEnabled((*m_heldCompile)[i]);
    m_heldCompile.reset();
    return std::exchange(m_appliedWhileHeld, false);
}

void MainToolbar::holdBackRunButtons()
{
    CommandState off;
    off.open = off.add = false;
    applyState(off);
}

void MainToolbar::showShortcutTips(const MainMenus &menus)
{
    for (int i = 0; i < kButtonCount; ++i) {
        QToolButton *shown = m_buttons[size_t(i)];
        QString tip = shown->text();
        if (const std::optional<MenuItem> command = commandOf(Button(i))) {
            const QKeySequence keys = menus.item(*command)->shortcut();
            if (!keys.isEmpty())
                tip += QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')';
        }
        shown->setToolTip(tip);
    }
}

std::optional<MenuItem> MainToolbar::commandOf(Button button)
{
    for (const auto &[b, item] : kButtonCommands) {
        if (b == button)
            return item;
    }
    return std::nullopt;
}

QToolButton *MainToolbar::button(const QString &key) const
{
    bool known = false;
    const int value = QMetaEnum::fromType<Button>().keyToValue(key.toLatin1().constData(), &known);
    return known ? button(Button(value)) : nullptr;
}

} // namespace vbfleet
