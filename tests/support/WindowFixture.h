#pragma once

#include "ProjectTree.h"
#include "ScriptedDialogService.h"

#include "app/AppContext.h"
#include "app/frmComp.h"
#include "services/SettingsStore.h"
#include "services/TempFileService.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// Menu items and toolbar buttons as test tables name them: "FileSave",
// "EditRemove" … for the items, the keys "Save", "Delete" … for the buttons.
template<typename Named> std::optional<Named> named(const QString &name)
{
    bool known = false;
    const int value = QMetaEnum::fromType<Named>().keyToValue(name.toLatin1().constData(), &known);
    return known ? std::optional<Named>(Named(value)) : std::nullopt;
}

template<typename Named> QString nameOf(Named value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Named>().valueToKey(int(value)));
}

// A real main window over a temporary folder: its settings file, its
// program folder (where "compile.log" goes) and room for project trees.
// The stand-in compiler is the configured compiler unless a test says otherwise.
class WindowFixture {
public:
    WindowFixture()
        : tempFiles(dir.filePath(QStringLiteral("tmp")))
    {
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        QDir().mkpath(dir.filePath(QStringLiteral("program")));
        context.dialogs = &dialogs;
        context.tempFiles = &tempFiles;
        context.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        context.programFolder = dir.filePath(QStringLiteral("program"));
        context.version = QStringLiteral("test");
    }

    // Stores settings as an earlier run of the program would have.
    void storeSetting(const QString &key, const QVariant &value)
    {
        vbfleet::SettingsStore store(context.settingsFile);
        store.setSection(context.exeName);
        store.write(key, value);
        store.sync();
    }

    void useStandInCompiler() { storeSetting(QStringLiteral("VBPath"), QStringLiteral(FAKEVB_PATH)); }

    // Creates and loads the window.
    vbfleet::frmComp &load()
    {
        window = std::make_unique<vbfleet::frmComp>(context);
        window->Form_Load();
        return *window;
    }

    // Closes the window as the program does (File > Exit), writing the settings.
    void exitWindow()
    {
        window->Exit();
        QCoreApplication::processEvents();
        window.reset();
    }

    // Waits until the run in progress, if any, has ended and the marks are
    // known again; false when that has not happened within the limit (a
    // guard, not a measurement).
    bool waitForRun(int ms = 120000)
    {
        if (window->compileSession()) {
            QSignalSpy ended(window.get(), &vbfleet::frmComp::compileRunFinished);
            if (!ended.wait(ms))
                return false;
        }
        return waitForPass(ms);
    }

    // Waits until the window's evaluation pass, if any, has ended; false
    // when it has not ended within the limit (a guard, not a measurement).
    bool waitForPass(int ms = 60000) { return waitForPassOf(*window, ms); }
    static bool waitForPassOf(vbfleet::frmComp &window, int ms = 60000)
    {
        if (!window.evaluating())
            return true;
        QSignalSpy ended(&window, &vbfleet::frmComp::evaluationEnded);
        return ended.wait(ms) || !window.evaluating();
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }

    // Writes a compile list of these projects (each named after its file)
    // and loads it into the window.
    void loadProjects(const QStringList &projects)
    {
        QStringList lines;
        for (const QString &p : projects)
            lines.append(p + u'=' + QFileInfo(p).fileName());
        ProjectTree(path(QStringLiteral("lists"))).write(QStringLiteral("list.bset"), lines);
        window->LoadCompileList(path(QStringLiteral("lists/list.bset")));
        waitForPass();
    }

    QString logFileText() const
    {
        QFile file(dir.filePath(QStringLiteral("program/compile.log")));
        // In the encoding the log is written in: the system's code page on Windows.
        return file.open(QIODevice::ReadOnly) ? vbfleet::TextCodec::decode(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    ScriptedDialogService dialogs;
    vbfleet::TempFileService tempFiles;
    vbfleet::AppContext context;
    std::unique_ptr<vbfleet::frmComp> window;

private:
    // The window makes project folders current. Windows cannot remove a
    // folder that is current, so the test's own comes back before dir goes.
    struct CurrentFolder {
        QString saved = QDir::currentPath();
        ~CurrentFolder() { QDir::setCurrent(saved); }
    } m_currentFolder;
};
