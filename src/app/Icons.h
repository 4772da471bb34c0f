#pragma once

#include "list/ProjectEntry.h"

#include <QIcon>
#include <QImage>
#include <QString>

// Our own pictures, drawn at run time in 16 x 16 and 32 x 32 so that no image
// files need to ship with the program.
namespace vbfleet::icons {

// Toolbar images by key: "Comp", "View", "Open", "Save", "Add", "Delete",
// "New", "Refresh". An unknown key gives a null icon.
QIcon toolbar(const QString &imageKey);

// Entry pictures: Present (the project-file picture), Missing (a red disc
// with a white cross), NeedsCompile (the project-file picture with a cog).
// None gives a null icon.
QIcon entry(EntryIcon icon);

// The program's window icon.
QIcon window();
// The same picture drawn at any size, for the desktop's icon theme and the
// Windows program's icon.
QImage windowImage(int size);

} // namespace vbfleet::icons
