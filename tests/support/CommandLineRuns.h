#pragma once

// Helpers of the command-line suites: running the real program on a generated
// project tree and reading what it printed.

#include "PinnedTexts.h"
#include "Processes.h"
#include "ProjectTree.h"
#include "TinyDisk.h"

#include "cli/CommandLineMode.h"
#include "services/SettingsStore.h"
#include "text/CodePage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#endif
#ifdef Q_OS_WIN
#include <windows.h>

// After windows.h, whose types it uses.
#include <tlhelp32.h>
#endif

namespace {

inline QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

inline QString timeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

inline QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct Run {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// One project's part of a build's output: its header and its messages.
struct Block {
    QString key;
    QString time;
    QString result;
    QStringList messages;
};

struct BuildOutput {
    QList<Block> blocks;
    QStringList summary; // the lines after the blank line
    QStringList stillMarked; // keys of the summary's "要" lines
    bool wellFormed = true;

    const Block *block(const QString &key) const
    {
        for (const Block &b : blocks) {
            if (b.key == key)
                return &b;
        }
        return nullptr;
    }
    QStringList keys() const
    {
        QStringList result;
        for (const Block &b : blocks)
            result << b.key;
        return result;
    }
    QString count(const QString &label) const
    {
        for (const QString &line : summary) {
            if (line.startsWith(label + u'\t'))
                return line.mid(label.size() + 1);
        }
        return QString();
    }
};

inline BuildOutput parseBuild(const QString &out)
{
    BuildOutput result;
    bool inSummary = false;
    for (const QString &line : splitLines(out)) {
        if (inSummary) {
            result.summary << line;
            if (line.startsWith(pinned::kMarked + u'\t'))
                result.stillMarked << line.mid(2);
        } else if (line.isEmpty()) {
            inSummary = true;
        } else if (line.startsWith(QStringLiteral("\t\t"))) {
            if (result.blocks.isEmpty())
                result.wellFormed = false;
            else
                result.blocks.last().messages << line.mid(2);
        } else {
            const QStringList fields = line.split(u'\t');
            if (fields.size() != 3)
                result.wellFormed = false;
            else
                result.blocks.append({fields[0], fields[1], fields[2], {}});
        }
    }
    if (!inSummary)
        result.wellFormed = false;
    return result;
}

// A build of three slow projects ended from outside still prints its
// summary: nothing was built, one project never started.
inline void checkStoppedSummary(const QString &out)
{
    const BuildOutput build = parseBuild(out);
    QVERIFY2(build.wellFormed, qPrintable(out));
    QCOMPARE(build.count(QStringLiteral("built")), QStringLiteral("0"));
    QCOMPARE(build.count(QStringLiteral("skipped")), QStringLiteral("1"));
    QVERIFY(build.summary.contains(pinned::kRunStopped));
    QCOMPARE(build.stillMarked.size(), 3);
}

// A temporary folder with the program's settings, log folder and
// temporary folder, and project trees in it.
class Fixture {
public:
    Fixture()
        : tree(dir.path())
    {
        QDir().mkpath(tmpDir());
    }

    QString path(const QString &relative) const { return native(dir.filePath(relative)); }
    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QString logDir() const { return dir.filePath(QStringLiteral("log")); }
    QString tmpDir() const { return dir.filePath(QStringLiteral("tmp")); }
    QString logFile(const QString &folder = QString()) const
    {
        return QDir(folder.isEmpty() ? logDir() : folder).filePath(QStringLiteral("compile.log"));
    }

    void storeSetting(const QString &key, const QVariant &value)
    {
        vbfleet::SettingsStore store(settingsFile());
        store.setSection(QStringLiteral("vbfleet"));
        store.write(key, value);
        store.sync();
    }
    void useStandInCompiler() { storeSetting(QStringLiteral("VBPath"), QStringLiteral(FAKEVB_PATH)); }

    // The project file of a tree project, as a list key.
    QString key(const QString &name) const { return native(tree.path(name + u'/' + name + QStringLiteral(".vbp"))); }

    // A project that needs compiling: it has never been built.
    QString staleProject(const QString &name, const QStringList &directives = {})
    {
        tree.project(name, ProjectTree::base(), directives);
        return key(name);
    }
    // A project whose executable is newer than it and its sources.
    QString freshProject(const QString &name)
    {
        tree.project(name, ProjectTree::base());
        tree.executable(name, ProjectTree::base() + 120);
        return key(name);
    }

    // A compile list of key=text lines, CR LF, in UTF-8 like the test's locale.
    QString writeList(const QString &name, const QStringList &lines) { return native(tree.write(name, lines)); }
    QString listOf(const QString &name, const QStringList &keys)
    {
        QStringList lines;
        for (const QString &k : keys)
            lines << k + u'=' + QFileInfo(k).fileName();
        return writeList(name, lines);
    }

    Run run(const QStringList &arguments, const QString &logFolder = QString())
    {
        QProcess process;
        start(process, arguments, logFolder);
        return finish(process);
    }

    void start(QProcess &process, const QStringList &arguments, const QString &logFolder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VBFLEET_SETTINGS"), settingsFile());
        env.insert(QStringLiteral("VBFLEET_LOG_DIR"), logFolder.isEmpty() ? logDir() : logFolder);
        // Where the compiler's output files go, so that leftovers can be seen.
        env.insert(QStringLiteral("TMPDIR"), tmpDir());
        env.insert(QStringLiteral("TMP"), tmpDir());
        env.insert(QStringLiteral("TEMP"), tmpDir());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
    }

    static Run finish(QProcess &process)
    {
        Run result;
        // A guard against a hung program, not a measurement.
        result.finished = process.waitForFinished(120000);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitStatus = process.exitStatus();
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
#ifdef Q_OS_WIN
        // Text lines on Windows end in CR LF.
        result.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        result.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
        return result;
    }

    QStringList logLines(const QString &folder = QString()) const
    {
        QFile file(logFile(folder));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QStringList leftoverTempFiles() const
    {
        return QDir(tmpDir()).entryList(QDir::Files);
    }

    QTemporaryDir dir;
    ProjectTree tree;
    // The console program; the window's program answers the same options.
    QString program = QStringLiteral(VBFLEET_CLI_PATH);
};

// The "project path,message" lines that a block stands for in compile.log.
inline QStringList logLinesOf(const Block &block)
{
    QStringList lines;
    for (const QString &message : block.messages)
        lines << block.key + u',' + message;
    return lines;
}

#define VERIFY_RAN(run)                                                                                                \
    do {                                                                                                               \
        QVERIFY2((run).finished, "vbfleet did not end");                                                               \
        QCOMPARE((run).exitStatus, QProcess::NormalExit);                                                              \
    } while (false)

} // namespace
