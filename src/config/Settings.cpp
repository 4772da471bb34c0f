#include "config/Settings.h"

#include "services/SettingsStore.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>

namespace vbfleet {

const QList<SettingDef> &settingDefs()
{
    using T = QMetaType;
    static const QList<SettingDef> defs = {
        {Setting::View, QStringLiteral("View"), T::Int, 0, 0, 3},
        {Setting::VPos, QStringLiteral("VPos"), T::Double, QVariant(), 0, 1e9},
        {Setting::ToolBar, QStringLiteral("ToolBar"), T::Bool, true},
        {Setting::StatusBar, QStringLiteral("StatusBar"), T::Bool, true},
        {Setting::Geometry, QStringLiteral("Geometry"), T::QByteArray, QByteArray()},
        {Setting::VBPath, QStringLiteral("VBPath"), T::QString, QString()},
        {Setting::PrjPath, QStringLiteral("PrjPath"), T::QString, QVariant()},
        {Setting::ListPath, QStringLiteral("ListPath"), T::QString, QVariant()},
        {Setting::RecentFiles, QStringLiteral("RecentFiles"), T::QStringList, QStringList()},
        {Setting::CodePage, QStringLiteral("CodePage"), T::QString, QString()},
        {Setting::Jobs, QStringLiteral("Jobs"), T::Int, 1, 1, 256},
        {Setting::CompileTimeout, QStringLiteral("CompileTimeout"), T::Int, 1800, 0, 7 * 24 * 3600},
        {Setting::Wine, QStringLiteral("Wine"), T::QString, QStringLiteral("wine")},
        {Setting::CheckReferences, QStringLiteral("CheckReferences"), T::Bool, false},
        {Setting::Defines, QStringLiteral("Defines"), T::QString, QString()},
        {Setting::OutDir, QStringLiteral("OutDir"), T::QString, QString()},
        {Setting::Language, QStringLiteral("Language"), T::QString, QStringLiteral("ja")},
        {Setting::ColumnWidths, QStringLiteral("ColumnWidths"), T::QString, QString()},
        {Setting::Editor, QStringLiteral("Editor"), T::QString, QString()},
    };
    return defs;
}

const SettingDef &settingDef(Setting setting)
{
    for (const SettingDef &def : settingDefs()) {
        if (def.id == setting)
            return def;
    }
    Q_UNREACHABLE();
}

namespace {

bool inRange(const SettingDef &def, double value)
{
    return def.min == def.max || (value >= def.min && value <= def.max);
}

// The stored value converted to the def's type; null when it is not usable.
QVariant convert(const SettingDef &def, const QVariant &stored)
{
    switch (def.type) {
    case QMetaType::Int: {
        bool ok = false;
        const qlonglong value = stored.toLongLong(&ok);
        if (!ok || !inRange(def, double(value)) || value < INT_MIN || value > INT_MAX)
            return QVariant();
        return int(value);
    }
    case QMetaType::Double: {
        bool ok = false;
        const double value = stored.toDouble(&ok);
        if (!ok || !std::isfinite(value) || !inRange(def, value))
            return QVariant();
        return value;
    }
    case QMetaType::Bool: {
        if (stored.typeId() == QMetaType::Bool)
            return stored.toBool();
        // Ini files hand every value back as text.
        const QString text = stored.toString().trimmed().toLower();
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
        return QVariant();
    }
    case QMetaType::QString:
        if (stored.typeId() == QMetaType::QStringList || !stored.canConvert<QString>())
            return QVariant();
        return stored.toString();
    case QMetaType::QByteArray:
        if (!stored.canConvert<QByteArray>())
            return QVariant();
        return stored.toByteArray();
    case QMetaType::QStringList:
        if (stored.typeId() == QMetaType::QString)
            return QStringList {stored.toString()};
        if (!stored.canConvert<QStringList>())
            return QVariant();
        return stored.toStringList();
    default:
        return QVariant();
    }
}

} // namespace

QVariant readSetting(const SettingsStore &store, Setting setting, const QVariant &fallback)
{
    const SettingDef &def = settingDef(setting);
    const QVariant givenOrTable = def.fallback.isNull() ? fallback : def.fallback;
    const QVariant stored = store.read(def.key, QVariant());
    if (stored.isNull())
        return givenOrTable;
    const QVariant value = convert(def, stored);
    return value.isNull() ? givenOrTable : value;
}

void writeSetting(SettingsStore &store, Setting setting, const QVariant &value)
{
    store.write(settingDef(setting).key, value);
}

} // namespace vbfleet
