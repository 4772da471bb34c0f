#include "app/AppMain.h"

#include "app/AppContext.h"
#include "app/FileChoices.h"
#include "app/QtDialogService.h"
#include "app/SingleInstance.h"
#include "app/frmComp.h"
#include "compile/CompileLogWriter.h"
#include "compile/InstalledCompiler.h"
#include "config/Config.h"
#include "services/SettingsStore.h"
#include "services/StopSignals.h"
#include "services/TempFileService.h"
#include "text/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

namespace vbfleet {

namespace {
// The text after the program's name, as one piece: a list path with spaces
// that the shell split comes back whole.
QString commandLineText(const QStringList &arguments)
{
    return arguments.mid(1).join(u' ');
}

// The list a later start hands over, absolute: the earlier instance has
// another current folder.
QString handedOverList(const QString &commandLine)
{
    const QString path = unquotedListPath(commandLine);
    return path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The setting "Language", installed before the program makes any text.
QString installSettingsLanguage(const QString &settingsFile)
{
    SettingsStore settings(settingsFile);
    openSettingsSection(settings);
    return installLanguage(settings);
}
} // namespace

void listenForLaterStarts(SingleInstance &instance, frmComp &window)
{
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &frmComp::activateFromAnotherInstance);
    QObject::connect(&instance, &SingleInstance::listRequested, &window, &frmComp::openListFromAnotherInstance);
}

int AppMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vbfleet"));
    QApplication::setApplicationVersion(QStringLiteral(VBFLEET_VERSION));
    const QString language = installSettingsLanguage(qEnvironmentVariable("VBFLEET_SETTINGS"));

    // From the start: a signal during the start-up is acted on once the
    // window is there, instead of ending the program with nothing saved.
    StopSignals stopSignals;

    AppContext context;
    context.version = QStringLiteral(VBFLEET_VERSION);
    context.settingsFile = qEnvironmentVariable("VBFLEET_SETTINGS");

    context.commandLine = commandLineText(QApplication::arguments());

    SingleInstance instance(context.exeName);
    // Whenever the check cannot be trusted, a window opens and says why: a
    // start that ends without a word looks like a program that is broken.
    if (instance.earlierInstanceRunning()) {
        if (instance.activateEarlierInstance(context.title, handedOverList(context.commandLine)))
            return 0;
        context.startupNotice = msg::kEarlierInstanceUnanswered;
    } else if (!instance.doubt().isEmpty()) {
        context.startupNotice = msg::instanceCheckDoubted(instance.doubt());
    }

    // A window that speaks Japanese has the standard dialogs' buttons in
    // Japanese too; Qt's own texts are English.
    QTranslator qtTranslations;
    if (language == u"ja"
        && qtTranslations.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                               QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    QtDialogService dialogs;
    TempFileService tempFiles;
    context.dialogs = &dialogs;
    context.tempFiles = &tempFiles;
    context.programFolder = compileLogFolder(QApplication::applicationDirPath());
    context.logFallbackFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    context.findInstalledCompiler = [] { return findInstalledCompiler(systemCompilerSources()); };

    frmComp window(context);
    listenForLaterStarts(instance, window);
    window.Form_Load();
    window.setWindowTitle(context.title);
    window.show();
    instance.setReady();
    // Ended from outside (a signal, a closed console): the window ends the
    // compilers and goes as when the system closes it.
    stopSignals.setHandler([&window](int, StopSignals::Kind) { window.QuitNow(); });
    if (stopSignals.count() > 0)
        QTimer::singleShot(0, &window, &frmComp::QuitNow);
    const int status = app.exec();
    return stopSignals.count() > 0 ? stopSignals.exitStatus() : status;
}

} // namespace vbfleet
