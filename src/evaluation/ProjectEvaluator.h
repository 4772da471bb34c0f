#pragma once

#include "list/ProjectEntry.h"
#include "list/StatusReason.h"
#include "text/Messages.h"
#include "text/TextCodec.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vbfleet {

class FileSystemCache;

struct EvaluationOptions {
    // The files that Reference= lines name are inputs too, and so are the
    // executables of list projects that Reference= and Object= lines name.
    bool checkReferences = false;
    // The folder a run sends every executable to (the IDE's /outdir): the
    // executables are looked for there. Empty: where each project puts it.
    QString outDir;
};

// What one evaluation found out about a project; the window applies it to
// the entry. Nothing here depends on the process's current directory.
struct ProjectStatus {
    enum class Outcome {
        Missing, // no file at the key: picture Missing, columns 3 to 6 and mark emptied
        Unreadable, // the file exists but could not be read: only the picture changes
        Evaluated, // every field below is set
    };

    Outcome outcome = Outcome::Missing;
    EntryIcon icon = EntryIcon::Missing;
    QString mark; // "要" or empty
    QString folder; // column 3
    QString projectTime; // column 4
    QString exePath; // column 5
    QString exeTime; // column 6: the executable's time, or the earlier text when it was not found
    StatusReason reason; // why it is marked; for a newer file, the first one the scan met
    // With checkReferences, on an entry the rule left unmarked: the files its
    // Object= and Reference= lines name, for the list to match against its
    // projects' executables.
    QStringList referencedNames;
    // Set when the project file had bytes without a character in the code page.
    std::optional<UndecodedFile> undecoded;
    // Set when the project's folder is there but could not be read (no
    // permission, a share that went away): the folder. The outcome is then
    // that of a missing file.
    QString unreadableFolder;

    bool needsCompile() const { return !mark.isEmpty(); }
    // Writes the fields that this outcome sets into the entry.
    void applyTo(ProjectEntry &entry) const;
};

// Evaluates the project file at projectPath. previousExeTime is the entry's
// column 6 before this evaluation, kept when the executable is not found.
// Paths resolve through cache, which the projects of one pass share.
ProjectStatus evaluateProject(FileSystemCache &cache, const QString &projectPath,
                              const QString &previousExeTime = QString(),
                              const EvaluationOptions &options = EvaluationOptions());
ProjectStatus evaluateProject(const QString &projectPath, const QString &previousExeTime = QString());

// The first file named by a line of the project that was written later (to
// the second) than time. Relative names resolve against folder.
std::optional<StatusReason> firstNewerSource(FileSystemCache &cache, QStringView content, const QString &folder,
                                             qint64 time);
// The newest of them: the scan reads every line.
std::optional<StatusReason> newestNewerSource(FileSystemCache &cache, QStringView content, const QString &folder,
                                              qint64 time);

// True when a file named by a line of the project file was written later
// (to the second) than time. Relative names resolve against folder.
bool hasNewerSource(QStringView content, const QString &folder, qint64 time);
// The same, reading the project file; false when it cannot be read.
bool hasNewerSource(const QString &projectPath, qint64 time);

// The reason to show for an entry: as kept, except that of the files newer
// than the executable the newest is named. It reads the project again, so
// it is asked for only when someone looks.
StatusReason explainReason(const QString &projectPath, const StatusReason &kept);

// The reason as the user reads it: "frmMain.frm (2026/12/20 10:15:02) が実行ファイルより新しい".
// --why passes For::Machine: scripts read it in every language alike.
QString reasonText(const StatusReason &reason, msg::For reader = msg::For::User);

// The value a project line names as a file, or empty when it names none.
QString sourceValue(QStringView line);

} // namespace vbfleet
