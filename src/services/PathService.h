#pragma once

#include <QString>

namespace vbfleet {

class PathService {
public:
    // The folder that holds the file, without a trailing separator except at a root.
    static QString folderOf(const QString &filePath);
    // The file's name without its folder.
    static QString fileNameOf(const QString &filePath);
    // The extension without the dot, spelled as in the path; empty when there is none.
    static QString extensionOf(const QString &filePath);
    // The path with the host's separators, for showing and for joining.
    static QChar separator();
};

} // namespace vbfleet
