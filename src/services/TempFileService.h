#pragma once

#include <QString>

namespace vbfleet {

class TempFileService {
public:
    // folder empty = the user's temporary folder.
    explicit TempFileService(QString folder = QString());
    virtual ~TempFileService() = default;

    // A full path in the temporary folder with the given extension, naming no
    // existing file and containing no spaces (it goes on a command line unquoted).
    virtual QString temporaryFileName(const QString &extension);

    QString folder() const { return m_folder; }

    // Removes what was left at a temporary path: a file, a link (not what it
    // points to) or a folder with everything in it. True when nothing is
    // left there, also when nothing was there.
    static bool remove(const QString &path);

private:
    QString m_folder;
};

} // namespace vbfleet
