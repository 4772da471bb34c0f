#include "services/SettingsStore.h"

#include <QSettings>
#include <QStringList>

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

void SettingsStore::bindToWindow(QObject *) {}

void SettingsStore::setSection(const QString &section)
{
    m_section = section;
}

void SettingsStore::setOptions(bool, bool) {}

QString SettingsStore::fullKey(const QString &key) const
{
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

int SettingsStore::readInt(const QString &key, int defaultValue) const
{
    bool ok = false;
    const int value = read(key, defaultValue).toInt(&ok);
    return ok ? value : defaultValue;
}

double SettingsStore::readDouble(const QString &key, double defaultValue) const
{
    bool ok = false;
    const double value = read(key, defaultValue).toDouble(&ok);
    return ok && qIsFinite(value) ? value : defaultValue;
}

bool SettingsStore::readBool(const QString &key, bool defaultValue) const
{
    const QVariant value = read(key, defaultValue);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Ini files hand every value back as text.
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return defaultValue;
}

QString SettingsStore::readText(const QString &key, const QString &defaultValue) const
{
    const QVariant value = read(key, defaultValue);
    if (!value.canConvert<QString>() || value.typeId() == QMetaType::QStringList)
        return defaultValue;
    return value.toString();
}

QStringList SettingsStore::readList(const QString &key) const
{
    const QVariant value = read(key, QStringList());
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    return value.toStringList();
}

} // namespace vbfleet
