// The command-line mode: the list's status and compile runs without a
// window. Only Qt Core is used, so it runs where no display is available.
#include "cli/CommandLineMode.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Options.h"
#include "config/Config.h"
#include "services/SettingsStore.h"

#include <QCoreApplication>

namespace vbfleet {

using namespace cli;

namespace {
// The setting "Language", installed before any message is made.
void installSettingsLanguage()
{
    SettingsStore settings(qEnvironmentVariable("VBFLEET_SETTINGS"));
    openSettingsSection(settings);
    installLanguage(settings);
}
} // namespace

int runCommandLine(int argc, char **argv)
{
#ifdef Q_OS_WIN
    attachParentConsole();
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vbfleet"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VBFLEET_VERSION));
    installSettingsLanguage();

    Options options;
    if (const int answered = parseOptions(QCoreApplication::arguments(), options); answered != kGoOn)
        return answered;

    SettingsStore settings(qEnvironmentVariable("VBFLEET_SETTINGS"));
    openSettingsSection(settings);
    const Config config = readConfig(settings);
    if (const Result codePage = configureCodePage(config); !codePage)
        printError(codePage.message());
    // The settings are read as the window reads them; options given win.
    applySettings(options, config);

    switch (options.mode) {
    case Options::Mode::Status:
        return runStatus(options);
    case Options::Mode::Order:
        return runOrder(options);
    case Options::Mode::Plan:
        return runPlan(options);
    case Options::Mode::Build:
        break;
    }
    return runBuild(options, config);
}

} // namespace vbfleet
