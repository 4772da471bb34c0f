#pragma once

#include "app/RecentFileList.h"
#include "config/Config.h"
#include "services/SettingsStore.h"

#include <QString>

namespace vbfleet {

// The window's settings, in the section named after the program, and the
// recent-file list kept beside them: read once by the load and written once
// by the unload.
class WindowSettings {
public:
    WindowSettings(const QString &file, const QString &section);

    // Relative folders in the settings name folders from cwd.
    Config read(const QString &cwd);
    RecentFileList &recentFiles() { return m_recent; }
    void write(const Config &config);
    // The Help menu's choice, kept at once: it applies at the next start.
    void writeLanguage(const QString &language);

private:
    SettingsStore m_store;
    RecentFileList m_recent;
};

} // namespace vbfleet
