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

private:
    QString m_folder;
};

} // namespace vbfleet
