#pragma once

#include <QString>

namespace vbfleet {

// Why an evaluation marked a project, kept with its entry.
struct StatusReason {
    enum class Kind {
        None, // not marked (or not evaluated)
        MissingExe, // no ExeName32, or no file at the executable's path
        ProjectNewer, // the project file was written in a later minute than the executable
        SourceNewer, // a file that the project names was written later than the executable
    };

    Kind kind = Kind::None;
    QString name; // as the project names it: column 5, the project file's name, or the value of its line
    QString path; // SourceNewer: the file as found on disk; ProjectNewer: the key; MissingExe: where
                  // the executable was looked for, empty without a name
    qint64 time = 0; // ProjectNewer, SourceNewer: that file's last write, seconds since the epoch
    qint64 since = 0; // SourceNewer: the executable's time it was compared with

    bool operator==(const StatusReason &) const = default;
};

// "missing-exe", "project-newer", "source-newer"; empty for None.
QString reasonKindName(StatusReason::Kind kind);

} // namespace vbfleet
