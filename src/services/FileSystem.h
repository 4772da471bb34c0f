#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vbfleet::fs {

// Last-write time of a regular file in whole seconds since the epoch; nothing
// for folders, devices, missing files and names that are no usable path.
std::optional<qint64> fileTime(const QString &path);

// True for a regular file (a folder does not count).
bool isFile(const QString &path);

// Reads a whole file, refusing anything that is not a regular file or is
// larger than maxBytes, so that a stray device or huge file cannot hang us.
std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes);

} // namespace vbfleet::fs
