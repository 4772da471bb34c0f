#pragma once

#include <QCoreApplication>
#include <QString>

namespace vbfleet {

// What the enabled state of the commands is computed from.
struct CommandInputs {
    bool hasFileName = false;
    int count = 0;
    bool anySelected = false;
    bool anyNeedsCompile = false;
    bool compilerUsable = false;
    // A run walks the list: commands that would change it or start another
    // run wait until it has ended.
    bool runInProgress = false;
    // The entries are being evaluated: no run may start on marks that are
    // not known yet. The toolbar holds its compile buttons off meanwhile
    // (MainToolbar::holdCompileButtons); the menu's items follow this.
    bool passInProgress = false;
};

// The enabled state of the seven toolbar buttons that can be disabled, and
// the entry count text.
struct CommandState {
    bool open = true;
    bool save = false;
    bool add = true;
    bool remove = false;
    bool selComp = false;
    bool autoComp = false;
    bool allComp = false;
    QString countText;

    bool operator==(const CommandState &) const = default;
};

inline CommandState computeCommandState(const CommandInputs &in)
{
    CommandState s;
    s.save = in.hasFileName || in.count > 0;
    s.allComp = in.count > 0;
    s.remove = in.anySelected;
    s.selComp = in.anySelected;
    s.autoComp = in.anyNeedsCompile;
    if (!in.compilerUsable)
        s.selComp = s.autoComp = s.allComp = false;
    if (in.runInProgress)
        s.open = s.save = s.add = s.remove = s.selComp = s.autoComp = s.allComp = false;
    s.countText = QString::number(in.count) + QCoreApplication::translate("vbfleet", "件のファイル");
    return s;
}

// The Compile menu's three items. "更新日時で自動判別" follows the "AutoComp"
// button as the last recomputation left it.
struct CompileMenuState {
    bool selected = false;
    bool needed = false;
    bool all = false;
    bool operator==(const CompileMenuState &) const = default;
};

inline CompileMenuState computeCompileMenuState(const CommandInputs &in, bool autoCompButtonEnabled)
{
    CompileMenuState s;
    s.selected = in.anySelected;
    s.needed = autoCompButtonEnabled;
    s.all = in.count > 0;
    if (!in.compilerUsable || in.passInProgress)
        s.selected = s.needed = s.all = false;
    return s;
}

} // namespace vbfleet
