#pragma once

#include "list/StatusReason.h"

#include <QString>

#include <array>

namespace vbfleet {

// Picture of an entry; the value is also the position in both image lists.
enum class EntryIcon { None = 0, Present = 1, Missing = 2, NeedsCompile = 3 };

enum class ViewMode { LargeIcons = 0, SmallIcons = 1, List = 2, Details = 3 };

// Sub items are shown in columns 2 to 6.
enum SubItem { StatusMark = 1, Folder = 2, ProjectTime = 3, Executable = 4, ExecutableTime = 5 };

inline const QString kNeedsCompileMark = QStringLiteral("要");

struct ProjectEntry {
    QString key; // path of the project file as the list names it, unique in the list
    QString text; // display name
    // The project file a relative key names, resolved against the folder of
    // the list that held it; empty when the key itself is the path.
    QString file;
    std::array<QString, 5> subItems; // index 0 is sub item 1
    EntryIcon icon = EntryIcon::None;
    StatusReason reason; // why the last evaluation marked it

    // The file to evaluate and compile.
    const QString &projectFile() const { return file.isEmpty() ? key : file; }
    const QString &subItem(int n) const { return subItems[size_t(n - 1)]; }
    QString &subItem(int n) { return subItems[size_t(n - 1)]; }
};

} // namespace vbfleet
