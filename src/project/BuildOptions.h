#pragma once

#include "services/Result.h"

#include <QString>
#include <QStringList>

namespace vbfleet {

// The IDE's own options for a run: conditional compilation constants and a
// folder that every executable goes to instead of the one its project names.
struct BuildOptions {
    QStringList defines; // "NAME=VALUE", in the order given
    QString outDir; // empty: each project's own output folder

    bool isEmpty() const { return defines.isEmpty() && outDir.isEmpty(); }
    // The IDE's /d argument: "NAME=VALUE:NAME2=VALUE2", without blanks;
    // empty without defines.
    QString definesArgument() const;
};

// The constants of the setting "Defines" or of one /d argument:
// "A=1:B=True" gives {"A=1", "B=True"}; blanks around each are dropped.
QStringList splitDefines(const QString &text);

// Whether the options can be handed to the IDE: each constant an identifier
// with a whole number, True or False as its value, the output folder one
// that exists and takes files. The failure names the first that is wrong.
Result checkBuildOptions(const BuildOptions &options);

} // namespace vbfleet
