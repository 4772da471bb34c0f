#include "app/WindowSettings.h"

#include "config/Settings.h"

namespace vbfleet {

WindowSettings::WindowSettings(const QString &file, const QString &section)
    : m_store(file)
    , m_recent(m_store)
{
    m_store.setSection(section);
    m_recent.setSection(section);
}

Config WindowSettings::read(const QString &cwd)
{
    return readConfig(m_store, cwd);
}

void WindowSettings::write(const Config &config)
{
    writeConfig(m_store, config);
    m_recent.save();
    m_store.sync();
}

void WindowSettings::writeLanguage(const QString &language)
{
    writeSetting(m_store, Setting::Language, language);
    m_store.sync();
}

} // namespace vbfleet
