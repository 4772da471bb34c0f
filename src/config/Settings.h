#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace vbfleet {

class SettingsStore;

// Every stored setting of the program. Both the window and the command line
// read them through this table, so a key is spelled, typed and checked once.
enum class Setting {
    View, // view mode of the project list, 0 to 3
    VPos, // top of the splitter bar, in twips
    ToolBar, // the toolbar is shown
    StatusBar, // the bottom status bar is shown
    Geometry, // the window's size and place
    VBPath, // the compiler
    PrjPath, // first folder of the add-project dialog
    ListPath, // first folder of the compile list dialogs
    RecentFiles, // remembered compile lists, newest first
    CodePage, // code page of compile lists, project files and compiler output; empty = the system's
    Jobs, // compilers run at once
    CompileTimeout, // seconds one compiler may run; 0 = no limit
    Wine, // the program that runs a Windows compiler elsewhere: a name on PATH or a path
    CheckReferences, // files named by Reference= and Object= lines count as the project's files
    Defines, // conditional compilation constants of a run, as the IDE takes them: "A=1:B=True"
    OutDir, // the folder a run sends every executable to; empty = each project's own
    Language, // the language of the texts both programs show: "ja" or "en"; read at start
    ColumnWidths, // the details view's column widths in twips, comma-separated; empty = the design widths
    Editor, // the command line that opens a file at a line, with %f and %l; empty = the desktop's program
};

struct SettingDef {
    Setting id;
    QString key;
    QMetaType::Type type; // Int, Double, Bool, QString, QByteArray or QStringList
    // Used when nothing usable is stored. Null where the value depends on the
    // moment (the window's width, the current folder): the caller gives it.
    QVariant fallback;
    // Numbers outside [min, max] are not usable; ignored when min == max.
    double min = 0;
    double max = 0;
};

const QList<SettingDef> &settingDefs();
const SettingDef &settingDef(Setting setting);

// The stored value in the setting's type, or the fallback (the table's, else
// the one given) when nothing is stored or the stored value has the wrong
// type or lies outside the range.
QVariant readSetting(const SettingsStore &store, Setting setting, const QVariant &fallback = QVariant());
void writeSetting(SettingsStore &store, Setting setting, const QVariant &value);

// The section that both front ends keep their settings in.
inline const QString kSettingsSection = QStringLiteral("vbfleet");

} // namespace vbfleet
