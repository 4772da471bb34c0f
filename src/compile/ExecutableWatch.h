#pragma once

#include <QString>

#include <optional>

namespace vbfleet {

// Project files and lists are written on Windows: a path that exists only in
// another letter case names the file that is there.
QString pathOnDisk(const QString &path);

// The executable a project names, watched over one turn of its compiler: a
// turn built the project only when it wrote that file.
class ExecutableWatch {
public:
    // Notes the executable's time, and the turn's start, just before the
    // compiler starts. projectOnDisk: the project file as pathOnDisk gives it;
    // outDir: the folder the run sends executables to, or empty.
    static ExecutableWatch before(const QString &projectOnDisk, const QString &outDir = QString());

    // Milliseconds since the epoch at which the turn began.
    qint64 startMs() const { return m_startMs; }

    // Whether the executable exists now and was written during the turn.
    bool writtenSince() const;

    // After a turn that ended without building: an executable written during
    // it is renamed to "<name>.partial" (one left by an earlier turn is
    // replaced), so that it never counts as up to date. The new path, or
    // nothing when there was no such executable or it could not be renamed.
    std::optional<QString> setAsidePartial() const;

private:
    std::optional<QString> m_exe;
    std::optional<qint64> m_msBefore;
    qint64 m_startMs = 0;
};

} // namespace vbfleet
