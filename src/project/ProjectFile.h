#pragma once

#include "text/TextCodec.h"
#include "text/TextLines.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace vbfleet {

// Project files written on Windows use "\" between folders. Where the host
// uses "/", the backslashes of values are turned into it so that the same
// relative paths resolve.
QString hostPath(const QString &value);

// Resolves a path from a project file against the project's folder; an
// absolute path stays as it is.
QString resolveAgainst(const QString &folder, const QString &path);

// The output folder and executable name named by a project file's lines.
struct ProjectOutput {
    QString outputFolder; // quotes removed, not trimmed; "." when unnamed
    QString exeName; // quotes removed, not trimmed; may be empty

    // The executable as shown to the user: folder, separator, name.
    QString displayPath() const;
    // The executable's path, resolved against the project's folder.
    QString resolvedPath(const QString &projectFolder) const;
    // The output when a run sends every executable to outDir (the IDE's
    // /outdir); unchanged when outDir is empty.
    ProjectOutput inOutDir(const QString &outDir) const
    {
        return outDir.isEmpty() ? *this : ProjectOutput {outDir, exeName};
    }
};

ProjectOutput readProjectOutput(QStringView content);

// Largest project file we read; real ones are a few kilobytes.
constexpr qint64 kMaxProjectFileBytes = 32 * 1024 * 1024;

// Reads and decodes a project file in the configured code page.
std::optional<QString> readProjectFile(const QString &path);
// The same, saying whether every byte had a character.
std::optional<DecodedText> readDecodedProjectFile(const QString &path);
// Decodes the bytes of a project file, as readProjectFile does.
DecodedText decodeProjectFile(QByteArrayView bytes);

} // namespace vbfleet
