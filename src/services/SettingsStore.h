#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace vbfleet {

// Per-user settings in a section named after the program. What each key
// holds is in the table of services/Settings.h.
class SettingsStore {
public:
    // iniFile empty = the user's native settings; otherwise an ini file,
    // which is what tests use.
    explicit SettingsStore(const QString &iniFile = QString());
    ~SettingsStore();

    void setSection(const QString &section);

    QVariant read(const QString &key, const QVariant &defaultValue) const;
    void write(const QString &key, const QVariant &value);
    void sync();

private:
    QString fullKey(const QString &key) const;

    std::unique_ptr<QSettings> m_settings;
    QString m_section;
};

} // namespace vbfleet
