// --build: compiles the marked, the named or all entries of a list and prints each
// project's messages, then a summary.
#include "cli/Commands.h"

#include "cli/Console.h"
#include "cli/ListArgument.h"
#include "cli/OnlyEntries.h"
#include "cli/Options.h"
#include "compile/CompileLogWriter.h"
#include "compile/CompileSelection.h"
#include "compile/CompileSession.h"
#include "compile/CompilerCheck.h"
#include "config/Config.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "services/Result.h"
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

namespace {

QString logFileOfRun();

// The settings of the run: the options first, then the stored values.
// Empty compilerPath when the compiler cannot be used; the reason is printed.
CompileSettings buildSettings(const Options &options, const Config &config)
{
    CompileSettings run;
    const QString compiler = options.compiler.isEmpty() ? config.compiler : options.compiler;
    run.wineProgram = config.wine;
    if (const Result usable = checkCompiler(compiler, run.wineProgram); !usable) {
        printError(msg::kNoCompiler + (compiler.isEmpty() ? QString() : u'(' + compiler + u')'));
        if (!usable.message().isEmpty())
            printError(usable.message());
        printError(QStringLiteral("give the compiler with --compiler PATH"));
        return run;
    }
    // Absolute, as the log and the summary name it.
    run.compilerPath = QDir::toNativeSeparators(QFileInfo(compiler).absoluteFilePath());
    run.jobs = options.jobs > 0 ? options.jobs : config.jobs;
    run.timeoutSeconds = options.timeout >= 0 ? options.timeout : config.compileTimeout;
    // The IDE's options are refused before anything starts, as a compiler
    // would refuse them after the first project.
    run.build = BuildOptions {options.defines, options.outDir};
    if (const Result usable = checkBuildOptions(run.build); !usable) {
        printError(usable.message());
        run.compilerPath.clear();
        return run;
    }
    run.dependentsAfter = options.references;
    run.logFile = logFileOfRun();
    if (run.logFile.isEmpty())
        run.compilerPath.clear();
    return run;
}

// compile.log of the run. A folder the user named must take the lines:
// empty, with the reason said, when it cannot. The program's own folder
// gives way to the per-user one, and the user is told where the lines go.
QString logFileOfRun()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!qEnvironmentVariable("VBFLEET_LOG_DIR").isEmpty()) {
        const QString path = compileLog(compileLogFolder(programFolder), QString()).path();
        if (const QString why = logNotWritable(path); !why.isEmpty()) {
            printError(msg::logNotWritten(path, why));
            return QString();
        }
        return path;
    }
    const CompileLogWriter log
        = compileLog(programFolder, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (log.usesFallback())
        printError(msg::logInFallback(log.path()));
    return log.path();
}

// A project's header and messages, printed together once it has finished,
// so that parallel projects never interleave.
void printTurn(const CompileTurn &turn)
{
    QString block = turn.key + u'\t' + turn.startTime + u'\t' + resultText(*turn.result, msg::For::Machine) + u'\n';
    // A slice at a time: a compiler that flooded its output must not have
    // its messages held again as one printed text.
    constexpr qsizetype kSlice = 4096;
    for (qsizetype first = 0; first == 0 || first < turn.messages.size(); first += kSlice) {
        const qsizetype end = qMin(first + kSlice, turn.messages.size());
        for (qsizetype i = first; i < end; ++i)
            block += QStringLiteral("\t\t") + turn.messages[i] + u'\n';
        print(stdout, std::exchange(block, QString()));
    }
}

QString summaryOf(const CompileRun &run, bool stopped)
{
    return QStringLiteral("\nbuilt\t%1\nfailed\t%2\nnot started\t%3\ntimed out\t%4\nskipped\t%5\n%6\n")
        .arg(run.resultCount(CompileResult::Built))
        .arg(run.resultCount(CompileResult::Failed))
        .arg(run.resultCount(CompileResult::NotStarted))
        .arg(run.resultCount(CompileResult::TimedOut))
        .arg(run.count() - run.finishedCount())
        .arg(msg::runEnded(stopped, run.failedCount()));
}

} // namespace

int runBuild(const Options &options, const Config &config)
{
    // From the start, so that a Ctrl+C while the list is read still counts.
    // Ctrl+C, SIGTERM and SIGHUP all end the run at once: the compilers run
    // in process groups of their own, so nothing else would end them, and
    // whoever sent the signal wants the program gone, not a wait.
    StopSignals stopSignals;
    CompileSession *session = nullptr;
    stopSignals.setHandler([&session](int count, StopSignals::Kind) {
        if (count == 1)
            printError(QCoreApplication::translate("vbfleet", "中断します: 実行中のコンパイラを終了します"));
        if (session)
            session->stopNow();
    });

    const CompileSettings runSettings = buildSettings(options, config);
    if (runSettings.compilerPath.isEmpty())
        return kUsage;

    const EvaluationOptions evaluation = evaluationOptions(options);
    ListDocument document;
    ProjectListModel &list = document.model();
    if (!loadList(options.list, document, evaluation))
        return kUsage;

    QStringList keys;
    if (!options.only.isEmpty() || !options.onlyFrom.isEmpty()) {
        std::optional<QStringList> named = onlyEntries(options, list);
        if (!named)
            return kUsage;
        keys = std::move(*named);
    } else {
        // With references as inputs, what the chosen ones are used by is
        // built after them in the same run.
        const CompileMode mode = options.all ? CompileMode::All : CompileMode::Needed;
        keys = options.references ? projectsToCompileWithDependents(list, mode, {}) : projectsToCompile(list, mode, {});
    }
    const QSet<QString> chosen(keys.cbegin(), keys.cend());

    TempFileService tempFiles;
    CompileSession compileSession(runSettings, keys, tempFiles);
    QObject::connect(&compileSession, &CompileSession::cannotStart, &compileSession, &printError);
    QObject::connect(&compileSession, &CompileSession::logFailed, &compileSession, &printError);
    if (isTerminal(stderr)) {
        QObject::connect(&compileSession, &CompileSession::turnStarted, &compileSession, [&](int index) {
            print(stderr,
                  QStringLiteral("[%1/%2] ").arg(index + 1).arg(keys.size()) + keys[index] + msg::kCompiling + u'\n');
        });
    }
    QObject::connect(&compileSession, &CompileSession::turnFinished, &compileSession,
                     [&](int index) { printTurn(compileSession.turn(index)); });
    QEventLoop loop;
    bool stopped = false;
    QObject::connect(&compileSession, &CompileSession::finished, &loop, [&](bool wasStopped) {
        stopped = wasStopped;
        loop.quit();
    });

    session = &compileSession;
    // A press during the reading is delivered now, before anything starts.
    QCoreApplication::processEvents();
    if (stopSignals.count() > 0)
        compileSession.stopNow();
    compileSession.start();
    loop.exec();
    session = nullptr;

    evaluateList(list, EvaluationPass {document.folder(), evaluation});

    const CompileRun &run = compileSession.run();
    bool workLeft = run.failedCount() > 0;
    QString summary = summaryOf(run, stopped);
    for (int index = 0; index < compileSession.count(); ++index) {
        if (const std::optional<int> because = compileSession.turn(index).skippedFor)
            summary += msg::skippedForReference(keys[index], keys[*because]) + u'\n';
    }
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
    if (!compileSession.logFailure().isEmpty())
        return kLogNotWritten;
    return workLeft ? kNeedsCompile : kClean;
}

} // namespace vbfleet::cli
