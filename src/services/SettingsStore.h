#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QObject;
class QSettings;

namespace vbfleet {

// Per-user settings in a section named after the program.
class SettingsStore
{
public:
    // iniFile empty = the user's native settings; otherwise an ini file,
    // which is what tests use.
    explicit SettingsStore(const QString &iniFile = QString());
    ~SettingsStore();

    void bindToWindow(QObject *window);
    void setSection(const QString &section);
    // Reserved switches; kept for the callers' sake, they select nothing.
    void setOptions(bool first, bool second);

    QVariant read(const QString &key, const QVariant &defaultValue) const;
    void write(const QString &key, const QVariant &value);
    void sync();

    // Typed reads that fall back to the default for a value of the wrong type.
    int readInt(const QString &key, int defaultValue) const;
    double readDouble(const QString &key, double defaultValue) const;
    bool readBool(const QString &key, bool defaultValue) const;
    QString readText(const QString &key, const QString &defaultValue) const;
    QStringList readList(const QString &key) const;

private:
    QString fullKey(const QString &key) const;

    std::unique_ptr<QSettings> m_settings;
    QString m_section;
};

} // namespace vbfleet
