#include "config/Config.h"

#include "config/Settings.h"
#include "services/SettingsStore.h"
#include "text/Messages.h"
#include "text/TextCodec.h"
#include "text/Translation.h"

namespace vbfleet {

const QStringList &languages()
{
    static const QStringList names = {QStringLiteral("ja"), QStringLiteral("en")};
    return names;
}

QString languageOf(const QString &stored)
{
    const QString name = stored.trimmed().toLower();
    return languages().contains(name) ? name : languages().first();
}

QString installLanguage(const SettingsStore &store)
{
    const QString language = languageOf(readSetting(store, Setting::Language).toString());
    return installTranslation(language) ? language : languages().first();
}

void openSettingsSection(SettingsStore &store)
{
    store.setSection(kSettingsSection);
}

QList<double> columnWidthsOf(const QString &text)
{
    // A width edited by hand that is no width drops them all: columns that
    // keep some widths of one layout and some of another fit neither.
    QList<double> widths;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double width = part.trimmed().toDouble(&ok);
        if (!ok || width < 0 || width > 1e6)
            return {};
        widths.append(width);
    }
    return widths;
}

Config readConfig(const SettingsStore &store, const QString &startFolder)
{
    Config config;
    config.view = readSetting(store, Setting::View).toInt();
    if (const QVariant vpos = readSetting(store, Setting::VPos); !vpos.isNull())
        config.vpos = vpos.toDouble();
    config.toolBar = readSetting(store, Setting::ToolBar).toBool();
    config.statusBar = readSetting(store, Setting::StatusBar).toBool();
    config.geometry = readSetting(store, Setting::Geometry).toByteArray();
    config.compiler = readSetting(store, Setting::VBPath).toString();
    config.projectFolder = readSetting(store, Setting::PrjPath, startFolder).toString();
    config.listFolder = readSetting(store, Setting::ListPath, startFolder).toString();
    config.recentFiles = readSetting(store, Setting::RecentFiles).toStringList();
    config.codePage = readSetting(store, Setting::CodePage).toString();
    config.jobs = readSetting(store, Setting::Jobs).toInt();
    config.compileTimeout = readSetting(store, Setting::CompileTimeout).toInt();
    config.wine = readSetting(store, Setting::Wine).toString();
    config.checkReferences = readSetting(store, Setting::CheckReferences).toBool();
    config.defines = readSetting(store, Setting::Defines).toString();
    config.outDir = readSetting(store, Setting::OutDir).toString();
    config.language = languageOf(readSetting(store, Setting::Language).toString());
    config.columnWidths = columnWidthsOf(readSetting(store, Setting::ColumnWidths).toString());
    config.editor = readSetting(store, Setting::Editor).toString();
    return config;
}

void writeConfig(SettingsStore &store, const Config &config)
{
    writeSetting(store, Setting::View, config.view);
    if (config.vpos)
        writeSetting(store, Setting::VPos, float(*config.vpos));
    writeSetting(store, Setting::ToolBar, config.toolBar);
    writeSetting(store, Setting::StatusBar, config.statusBar);
    writeSetting(store, Setting::VBPath, config.compiler);
    writeSetting(store, Setting::PrjPath, config.projectFolder);
    writeSetting(store, Setting::ListPath, config.listFolder);
    writeSetting(store, Setting::Geometry, config.geometry);
    writeSetting(store, Setting::Jobs, config.jobs);
    writeSetting(store, Setting::CheckReferences, config.checkReferences);
    writeSetting(store, Setting::Defines, config.defines);
    writeSetting(store, Setting::OutDir, config.outDir);
    QStringList widths;
    for (double width : config.columnWidths)
        widths.append(QString::number(width));
    writeSetting(store, Setting::ColumnWidths, widths.join(u','));
}

Result configureCodePage(const Config &config)
{
    if (TextCodec::configure(config.codePage))
        return Result::ok();
    return Result::failure(msg::unknownCodePage(config.codePage, TextCodec::name()));
}

} // namespace vbfleet
