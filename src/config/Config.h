#pragma once

#include "services/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vbfleet {

class SettingsStore;

// Every setting, read once through the table into plain values. Both front
// ends start from it; the window writes back what the user changed.
struct Config {
    int view = 0; // the project list's view mode, 0 to 3
    std::optional<double> vpos; // top of the splitter bar in twips; unset = the window's middle
    bool toolBar = true;
    bool statusBar = true;
    QByteArray geometry;
    QString compiler; // "VBPath"
    QString projectFolder; // "PrjPath", first folder of the add-project dialog
    QString listFolder; // "ListPath", first folder of the compile list dialogs
    QStringList recentFiles;
    QString codePage; // empty = the system's
    int jobs = 1;
    int compileTimeout = 1800; // seconds; 0 = no limit
    QString wine = QStringLiteral("wine");
    bool checkReferences = false;
    QString defines; // "Defines", as the IDE's /d takes them
    QString outDir; // "OutDir"
    QString language = QStringLiteral("ja"); // "Language": "ja" or "en", anything else is "ja"
    // "ColumnWidths": the details view's columns in twips, as the user left
    // them; empty, or a value that is not a width, gives the design widths.
    QList<double> columnWidths;
    QString editor; // "Editor", edited by hand: "program args %f %l"
};

// The languages the programs speak, "ja" (the texts as written) first.
const QStringList &languages();
// A stored "Language" value as one of languages(): "ja" when it is none of them.
QString languageOf(const QString &stored);

// Installs the translation that the setting "Language" names (none for
// "ja"); returns the language. Called at start, before any text is made.
QString installLanguage(const SettingsStore &store);

// Opens the section both front ends keep their settings in.
void openSettingsSection(SettingsStore &store);

// The "ColumnWidths" text as widths in twips; empty when any is unusable.
QList<double> columnWidthsOf(const QString &text);

// Reads every setting; unusable or missing values take the table's default,
// the two dialog folders startFolder.
Config readConfig(const SettingsStore &store, const QString &startFolder = QString());

// Writes what the window lets the user change: the view options, the
// compiler, the dialog folders, the geometry, the jobs, CheckReferences, the
// build options and the column widths.
// The recent files have their own writer; the rest is edited by hand only.
void writeConfig(SettingsStore &store, const Config &config);

// Sets the code page of lists, project files and compiler output. An
// unknown name leaves the system's, and the failure says so for the user.
Result configureCodePage(const Config &config);

} // namespace vbfleet
