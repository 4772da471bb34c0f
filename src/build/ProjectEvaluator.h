#pragma once

#include "list/ProjectEntry.h"

#include <QString>
#include <QStringView>

namespace vbfleet {

// What one evaluation found out about a project; the window applies it to
// the entry. Nothing here depends on the process's current directory.
struct ProjectStatus
{
    enum class Outcome {
        Missing,    // no file at the key: picture Missing, columns 3 to 6 and mark emptied
        Unreadable, // the file exists but could not be read: only the picture changes
        Evaluated,  // every field below is set
    };

    Outcome outcome = Outcome::Missing;
    EntryIcon icon = EntryIcon::Missing;
    QString mark;        // "要" or empty
    QString folder;      // column 3
    QString projectTime; // column 4
    QString exePath;     // column 5
    QString exeTime;     // column 6: the executable's time, or the earlier text when it was not found

    bool needsCompile() const { return !mark.isEmpty(); }
    // Writes the fields that this outcome sets into the entry.
    void applyTo(ProjectEntry &entry) const;
};

// Evaluates the project file at projectPath. previousExeTime is the entry's
// column 6 before this evaluation, kept when the executable is not found.
ProjectStatus evaluateProject(const QString &projectPath, const QString &previousExeTime = QString());

// True when a file named by a line of the project file was written later
// (to the second) than time. Relative names resolve against folder.
bool hasNewerSource(QStringView content, const QString &folder, qint64 time);
// The same, reading the project file; false when it cannot be read.
bool hasNewerSource(const QString &projectPath, qint64 time);

// The value a project line names as a file, or empty when it names none.
QString sourceValue(QStringView line);

} // namespace vbfleet
