#pragma once

#include "app/MainMenus.h"

#include <QFrame>
#include <QString>

#include <array>
#include <optional>

class QToolBar;
class QToolButton;

namespace vbfleet {

class ViewToolButton;
struct CommandState;

// The band container clbComp with the toolbar tlbComp. Buttons are known by
// name; a button's key ("New", "Open" … "View") is its name's text. "View"
// has a drop-down arrow.
class MainToolbar : public QFrame {
    Q_OBJECT

public:
    enum class Button { New, Open, Save, Add, Delete, SelComp, AutoComp, AllComp, Refresh, View };
    Q_ENUM(Button)
    static constexpr int kButtonCount = int(Button::View) + 1;

    explicit MainToolbar(QWidget *parent);

    QToolBar *toolBar() const { return m_tlbComp; }
    QToolButton *button(Button button) const { return m_buttons[size_t(button)]; }
    // nullptr for an unknown key.
    QToolButton *button(const QString &key) const;
    static QString keyOf(Button button);
    ViewToolButton *viewButton() const { return m_viewButton; }

    // The seven buttons the command state can switch off take its state.
    void applyState(const CommandState &state);
    // Those seven are off from the moment a run is asked for.
    void holdBackRunButtons();
    // The three compile buttons are off while the marks are being found;
    // released, they show what the command state last gave them. True when
    // it was applied while they were held: it went by marks not known yet.
    void holdCompileButtons();
    bool releaseCompileButtons();
    // Each button's tooltip: its caption, and the shortcut key of the menu
    // item it runs where that has one.
    void showShortcutTips(const MainMenus &menus);
    // The menu item whose command a button runs; "View" has none.
    static std::optional<MenuItem> commandOf(Button button);

signals:
    void buttonClicked(vbfleet::MainToolbar::Button button);
    void buttonDropDown(vbfleet::MainToolbar::Button button);

private:
    QToolBar *m_tlbComp;
    std::array<QToolButton *, kButtonCount> m_buttons {};
    ViewToolButton *m_viewButton = nullptr;
    static constexpr std::array<Button, 3> kCompileButtons = {Button::SelComp, Button::AutoComp, Button::AllComp};
    std::optional<std::array<bool, 3>> m_heldCompile; // their state while held
    bool m_appliedWhileHeld = false;
};

using ToolbarButton = MainToolbar::Button;

} // namespace vbfleet
