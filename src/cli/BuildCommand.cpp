// --build: compiles the marked or all entries of a list and prints each
// project's messages, then a summary.
#include "cli/Commands.h"

#include "cli/Console.h"
#include "cli/ListArgument.h"
#include "cli/Options.h"
#include "compile/CompileLogWriter.h"
#include "compile/CompileRun.h"
#include "compile/CompilerCommand.h"
#include "compile/WineCompiler.h"
#include "config/Settings.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "services/FileSystem.h"
#include "services/Result.h"
#include "services/SettingsStore.h"
#include "services/StopSignals.h"
#include "services/TempFileService.h"
#include "text/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace vbfleet::cli {

int runBuild(const Options &options, const SettingsStore &settings)
{
    // From the start, so that a Ctrl+C while the list is read still counts.
    // Ctrl+C, SIGTERM and SIGHUP all end the run at once: the compilers run
    // in process groups of their own, so nothing else would end them, and
    // whoever sent the signal wants the program gone, not a wait.
    StopSignals stopSignals;
    CompileRun *run = nullptr;
    stopSignals.setHandler([&run](int count, StopSignals::Kind) {
        if (count == 1)
            printError(QStringLiteral("中断します: 実行中のコンパイラを終了します"));
        if (run)
            run->stopNow();
    });

    QString compiler
        = options.compiler.isEmpty() ? readSetting(settings, Setting::VBPath).toString() : options.compiler;
    if (compiler.isEmpty() || !fs::isFile(compiler)) {
        printError(msg::kNoCompiler + (compiler.isEmpty() ? QString() : u'(' + compiler + u')'));
        printError(QStringLiteral("give the compiler with --compiler PATH"));
        return kUsage;
    }
    // Absolute before the evaluation moves the current directory.
    compiler = QDir::toNativeSeparators(QFileInfo(compiler).absoluteFilePath());

    CompileLogWriter log;
    log.setFile(QDir(compileLogFolder(QCoreApplication::applicationDirPath())).filePath(QStringLiteral("compile.log")),
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

    ListDocument document;
    ProjectListModel &list = document.model();
    if (!loadList(options.list, document, EvaluationOptions()))
        return kUsage;

    const QStringList keys = projectsToCompile(list, options.all ? CompileMode::All : CompileMode::Needed, {});
    const QSet<QString> chosen(keys.cbegin(), keys.cend());
    const int jobs = options.jobs > 0 ? options.jobs : readSetting(settings, Setting::Jobs).toInt();
    const int timeout = options.timeout >= 0 ? options.timeout : readSetting(settings, Setting::CompileTimeout).toInt();

    TempFileService tempFiles;
    CompileRun compileRun(keys, compiler, jobs, timeout, tempFiles);
    const WineCompiler wine(readSetting(settings, Setting::Wine).toString());
    compileRun.setCommandAdapter([wine](CommandLine &command) { return wine.apply(command); });
    // Once per reason: a missing Wine is the same for every project.
    QSet<QString> reasons;
    QObject::connect(&compileRun, &CompileRun::cannotStart, &compileRun, [&](int, const QString &reason) {
        if (!reasons.contains(reason)) {
            reasons.insert(reason);
            printError(reason);
        }
    });
    // Each project's header and messages are printed, and logged, together
    // once it has finished, so that parallel projects never interleave.
    struct Turn {
        QString startTime;
        QStringList messages;
    };
    std::vector<Turn> turns(size_t(keys.size()));
    const bool progress = isTerminal(stderr);
    bool logFailed = false;
    QObject::connect(&compileRun, &CompileRun::projectStarted, &compileRun,
                     [&](int index, const QString &project, const QString &startTime) {
                         turns[size_t(index)].startTime = startTime;
                         if (progress)
                             print(stderr,
                                   QStringLiteral("[%1/%2] ").arg(index + 1).arg(keys.size()) + project
                                       + msg::kCompiling + u'\n');
                     });
    QObject::connect(&compileRun, &CompileRun::messageLine, &compileRun,
                     [&](int index, const QString &line) { turns[size_t(index)].messages.append(line); });
    QObject::connect(&compileRun, &CompileRun::projectFinished, &compileRun, [&](int index, CompileResult result) {
        const QString &key = keys[index];
        Turn &turn = turns[size_t(index)];
        QString block = key + u'\t' + turn.startTime + u'\t' + resultText(result) + u'\n';
        // A slice at a time: a compiler that flooded its output must not
        // have its messages held three more times over (printed text, log
        // lines, log bytes). Nothing runs between the slices, so parallel
        // projects still never interleave here.
        constexpr qsizetype kSlice = 4096;
        for (qsizetype first = 0; first == 0 || first < turn.messages.size(); first += kSlice) {
            QStringList logLines;
            const qsizetype end = qMin(first + kSlice, turn.messages.size());
            for (qsizetype i = first; i < end; ++i) {
                block += QStringLiteral("\t\t") + turn.messages[i] + u'\n';
                logLines.append(compileLogLine(key, turn.messages[i]));
            }
            print(stdout, std::exchange(block, QString()));
            if (!logLines.isEmpty() && !log.writeLines(logLines) && !logFailed) {
                logFailed = true;
                printError(msg::logNotWritten(log.path(), log.errorString()));
            }
        }
        turn.messages.clear();
    });
    QEventLoop loop;
    bool stopped = false;
    QObject::connect(&compileRun, &CompileRun::finished, &loop, [&](bool wasStopped) {
        stopped = wasStopped;
        loop.quit();
    });

    run = &compileRun;
    // A press during the reading is delivered now, before anything starts.
    QCoreApplication::processEvents();
    if (stopSignals.count() > 0)
        compileRun.stopNow();
    compileRun.start();
    loop.exec();
    run = nullptr;

    evaluateList(list, EvaluationPass {document.folder(), EvaluationOptions()});

    bool workLeft = compileRun.failedCount() > 0;
    QString summary = QStringLiteral("\nbuilt\t%1\nfailed\t%2\nnot started\t%3\ntimed out\t%4\nskipped\t%5\n%6\n")
                          .arg(compileRun.resultCount(CompileResult::Built))
                          .arg(compileRun.resultCount(CompileResult::Failed))
                          .arg(compileRun.resultCount(CompileResult::NotStarted))
                          .arg(compileRun.resultCount(CompileResult::TimedOut))
                          .arg(compileRun.count() - compileRun.finishedCount())
                          .arg(msg::runEnded(stopped, compileRun.failedCount()));
    for (int row = 0; row < list.count(); ++row) {
        const ProjectEntry &entry = list.entryAt(row);
        if (entry.subItem(StatusMark).isEmpty())
            continue;
        summary += entry.subItem(StatusMark) + u'\t' + entry.key + u'\n';
        if (chosen.contains(entry.projectFile()))
            workLeft = true;
    }
    print(stdout, summary);
    if (stopSignals.count() > 0)
        return stopSignals.exitStatus();
    if (logFailed)
        return kLogNotWritten;
    return workLeft ? kNeedsCompile : kClean;
}

} // namespace vbfleet::cli
