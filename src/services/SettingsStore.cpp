/*
 * Reads and writes settings through one QSettings object, placing each key under the current
 * section first. The section is mutable state, so setSection has to run before the calls meant to
 * use it.
 */
#include "services/SettingsStore.h"

#include <QSettings>

namespace vbfleet {

SettingsStore::SettingsStore(const QString &iniFile)
{
    if (iniFile.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("vbfleet"), QStringLiteral("vbfleet"));
    else
        m_settings = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::setSection(const QString &section)
{
    m_section = section;
}

QString SettingsStore::fullKey(const QString &key) const
{
    // Section "a" and key "b" give "a/b", which QSettings treats as b in group a.
    return m_section.isEmpty() ? key : m_section + u'/' + key;
}

QVariant SettingsStore::read(const QString &key, const QVariant &defaultValue) const
{
    return m_settings->value(fullKey(key), defaultValue);
}

void SettingsStore::write(const QString &key, const QVariant &value)
{
    m_settings->setValue(fullKey(key), value);
}

void SettingsStore::sync()
{
    m_settings->sync();
}

} // namespace vbfleet
