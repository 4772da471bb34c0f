// The command-line mode: the list's status and compile runs without a
// window. Only Qt Core is used, so it runs where no display is available.
#include "cli/CommandLineMode.h"

#include "project/BuildOrder.h"
#include "evaluation/BulkEvaluation.h"
#include "compile/CompileRun.h"
#include "compile/CompilerCommand.h"
#include "evaluation/ProjectEvaluator.h"
#include "project/ProjectGroup.h"
#include "project/ProjectReferences.h"
#include "evaluation/TimeText.h"
#include "compile/WineCompiler.h"
#include "cli/Console.h"
#include "list/CompileListFile.h"
#include "list/ProjectListModel.h"
#include "compile/CompileLogWriter.h"
#include "services/FileSystem.h"
#include "text/Messages.h"
#include "services/PathService.h"
#include "config/Settings.h"
#include "services/SettingsStore.h"
#include "services/StopSignals.h"
#include "services/TempFileService.h"
#include "text/TextCodec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace vbfleet {

namespace {

// Exit statuses, after make -q: 0 up to date, 1 work left, 2 cannot tell.
constexpr int kClean = 0;
constexpr int kNeedsCompile = 1;
constexpr int kUsage = 2;
// The projects were handled, but compile.log lacks some of their lines.
constexpr int kLogNotWritten = 3;
constexpr int kGoOn = -1;

// ---------------------------------------------------------------- options

struct Options {
    enum class Mode { Status, Build, Order };
    Mode mode = Mode::Status;
    QString list;
    bool json = false;
    bool why = false;
    bool references = false;
    bool all = false;
    QString compiler; // from --compiler; empty = the stored "VBPath"
    int jobs = 0; // 0 = the stored "Jobs"
    int timeout = -1; // seconds; -1 = the stored "CompileTimeout"
};

// "--status=LIST" reads as "--status LIST": the two modes are switches and
// LIST stands on its own, so that options come in any order.
QStringList splitGluedModes(const QStringList &arguments)
{
    QStringList result;
    for (const QString &a : arguments) {
        bool split = false;
        for (const QString &mode :
             {QStringLiteral("--status="), QStringLiteral("--build="), QStringLiteral("--order=")}) {
            if (a.startsWith(mode)) {
                result << mode.chopped(1) << a.mid(mode.size());
                split = true;
                break;
            }
        }
        if (!split)
            result << a;
    }
    return result;
}

// A whole number in [min, max], or nothing.
std::optional<int> wholeNumber(const QString &text, int min, int max)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return int(value);
}

// Fills options; returns kGoOn to go on, or the exit status when the
// command line has been answered (help, version) or refused.
int parseOptions(const QStringList &arguments, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks and compiles the projects of a compile list without the window.\n"
                       "For vbfleet itself the first argument must be one of the options below; any other\n"
                       "command line names a compile list for the window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption status(QStringLiteral("status"),
                                    QStringLiteral("Print the status of every entry of LIST. Exit 0 when none "
                                                   "needs compiling, 1 when one does, 2 on errors."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("With --status: print a JSON array."));
    const QCommandLineOption why(QStringLiteral("why"),
                                 QStringLiteral("With --status: add why each marked entry needs compiling; of "
                                                "the files newer than its executable the newest is named."));
    const QCommandLineOption references(QStringLiteral("references"),
                                        QStringLiteral("With --status: the files that Reference= lines name, and "
                                                       "the executables of list projects that Reference= and "
                                                       "Object= lines name, count as the project's files too."));
    const QCommandLineOption build(QStringLiteral("build"),
                                   QStringLiteral("Compile the entries of LIST. Exit 0 when every compiled project "
                                                  "was built and none of them needs compiling afterwards, 1 "
                                                  "otherwise, 2 on errors."));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("With --build: compile every entry."));
    const QCommandLineOption needed(QStringLiteral("needed"),
                                    QStringLiteral("With --build: compile the entries marked 要 (default)."));
    const QCommandLineOption compiler(QStringLiteral("compiler"),
                                      QStringLiteral("With --build: the compiler to run instead of the stored one."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("With --build: run up to N compilers at once (default: the "
                                                 "window's setting, at first 1)."),
                                  QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("With --build: end a compiler that runs longer than SECONDS "
                                                    "(0 = no limit; default: the window's setting, at first "
                                                    "1800)."),
                                     QStringLiteral("SECONDS"));
    const QCommandLineOption order(QStringLiteral("order"),
                                   QStringLiteral("Print the entries of LIST in an order in which every project "
                                                  "comes after the projects whose executables, DLLs or OCXs it "
                                                  "references. Exit 0, or 2 with the members of a reference "
                                                  "cycle on stderr."));
    parser.addOptions({status, json, why, references, build, order, all, needed, compiler, jobs, timeout});
    parser.addPositionalArgument(QStringLiteral("LIST"), QStringLiteral("The compile list (.bset)."));

    const auto refuse = [](const QString &text) {
        printError(text);
        printError(QStringLiteral("see vbfleet --help"));
        return kUsage;
    };
    if (!parser.parse(splitGluedModes(arguments)))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return kClean;
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return kClean;
    }
    if (int(parser.isSet(status)) + int(parser.isSet(build)) + int(parser.isSet(order)) != 1)
        return refuse(QStringLiteral("give one of --status LIST, --build LIST and --order LIST"));
    const QStringList lists = parser.positionalArguments();
    if (lists.isEmpty())
        return refuse(QStringLiteral("no LIST given"));
    if (lists.size() > 1)
        return refuse(QStringLiteral("only one LIST can be given, not also '%1'").arg(lists[1]));
    options.list = lists.first();

    if (parser.isSet(status)) {
        options.mode = Options::Mode::Status;
        for (const QCommandLineOption *buildOnly : {&all, &needed, &compiler, &jobs, &timeout}) {
            if (parser.isSet(*buildOnly))
                return refuse(QStringLiteral("--%1 goes with --build only").arg(buildOnly->names().first()));
        }
        options.json = parser.isSet(json);
        options.why = parser.isSet(why);
        options.references = parser.isSet(references);
        return kGoOn;
    }

    if (parser.isSet(order)) {
        options.mode = Options::Mode::Order;
        for (const QCommandLineOption *other : {&json, &why, &references, &all, &needed, &compiler, &jobs, &timeout}) {
            if (parser.isSet(*other))
                return refuse(QStringLiteral("--%1 does not go with --order").arg(other->names().first()));
        }
        return kGoOn;
    }

    options.mode = Options::Mode::Build;
    for (const QCommandLineOption *statusOnly : {&json, &why, &references}) {
        if (parser.isSet(*statusOnly))
            return refuse(QStringLiteral("--%1 goes with --status only").arg(statusOnly->names().first()));
    }
    if (parser.isSet(all) && parser.isSet(needed))
        return refuse(QStringLiteral("--all and --needed exclude each other"));
    options.all = parser.isSet(all);
    if (parser.isSet(compiler)) {
        options.compiler = parser.value(compiler);
        if (options.compiler.isEmpty())
            return refuse(QStringLiteral("--compiler needs a path"));
    }
    // A number option takes the range of the setting it stands in for.
    const auto number = [&](const QCommandLineOption &option, Setting setting, int &value) {
        const SettingDef &def = settingDef(setting);
        const std::optional<int> n = wholeNumber(parser.value(option), int(def.min), int(def.max));
        if (n)
            value = *n;
        return n.has_value();
    };
    if (parser.isSet(jobs) && !number(jobs, Setting::Jobs, options.jobs))
        return refuse(QStringLiteral("--jobs needs a whole number from 1 to %1, not '%2'")
                          .arg(settingDef(Setting::Jobs).max)
                          .arg(parser.value(jobs)));
    if (parser.isSet(timeout) && !number(timeout, Setting::CompileTimeout, options.timeout))
        return refuse(QStringLiteral("--timeout needs a number of seconds from 0 to %1, not '%2'")
                          .arg(settingDef(Setting::CompileTimeout).max)
                          .arg(parser.value(timeout)));
    return kGoOn;
}

// ---------------------------------------------------------------- the list

QString iconName(EntryIcon icon)
{
    switch (icon) {
    case EntryIcon::None:
        return QStringLiteral("None");
    case EntryIcon::Present:
        return QStringLiteral("Present");
    case EntryIcon::Missing:
        return QStringLiteral("Missing");
    case EntryIcon::NeedsCompile:
        return QStringLiteral("NeedsCompile");
    }
    return QString();
}

// What a LIST argument holds: the lines of a compile list, or the projects
// of a group file, which stands for them as when the window opens one.
struct ListLines {
    QList<CompileListLine> lines;
    QString folder; // that relative keys are taken from
    std::optional<UndecodedFile> undecodedList;
};

// Nothing, with the reason on stderr, when there is no list to read.
std::optional<ListLines> readListLines(const QString &path)
{
    // A folder or a device is there but is no list: that is said with the reason.
    if (!QFileInfo::exists(path)) {
        printError(msg::noSuchFile(path));
        return std::nullopt;
    }
    ListLines result;
    if (isProjectGroup(path)) {
        const std::optional<QStringList> projects = readProjectGroup(path);
        if (!projects) {
            printError(msg::cannotReadList(path, QString()));
            return std::nullopt;
        }
        for (const QString &project : *projects)
            result.lines.append({project, PathService::fileNameOf(project)});
        return result;
    }
    QString reason;
    const std::optional<DecodedText> content = readCompileList(path, &reason);
    if (!content) {
        printError(msg::cannotReadList(path, reason));
        return std::nullopt;
    }
    result.lines = parseCompileList(content->text);
    result.folder = QFileInfo(path).absolutePath();
    if (!content->lossless)
        result.undecodedList = UndecodedFile {path, content->encoding};
    return result;
}

// Reads the list as the window loads one: the first line of a key makes the
// entry, later lines with that key evaluate it again. False, with the reason
// on stderr, when there is no list to read.
bool loadList(const QString &path, ProjectListModel &list, const EvaluationOptions &options = EvaluationOptions())
{
    undecoded::take();
    const std::optional<ListLines> read = readListLines(path);
    if (!read)
        return false;
    if (!loadEntries(list, read->lines, {}, read->folder, &options))
        printError(msg::listFull(ProjectListModel::kMaxEntries));
    // Said once, after the load: the list first, then the files it named.
    QList<UndecodedFile> undecodedFiles = undecoded::take();
    if (read->undecodedList)
        undecodedFiles.prepend(*read->undecodedList);
    if (!undecodedFiles.isEmpty())
        printError(undecodedFilesMessage(undecodedFiles, read->undecodedList.has_value()));
    return true;
}

// ---------------------------------------------------------------- --status

// The reason of a marked entry, with the newest newer file when asked for.
StatusReason reasonOf(const ProjectEntry &entry, bool newest)
{
    if (entry.subItem(StatusMark).isEmpty())
        return StatusReason();
    return newest ? explainReason(entry.key, entry.reason) : entry.reason;
}

QJsonValue reasonJson(const StatusReason &reason)
{
    if (reason.kind == StatusReason::Kind::None)
        return QJsonValue::Null;
    const bool timed = reason.kind != StatusReason::Kind::MissingExe;
    return QJsonObject {
        {QStringLiteral("kind"), reasonKindName(reason.kind)},
        {QStringLiteral("path"), reason.path.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reason.path)},
        {QStringLiteral("time"), timed ? QJsonValue(fullTimeText(reason.time)) : QJsonValue(QJsonValue::Null)},
    };
}

int runStatus(const Options &options)
{
    ProjectListModel list;
    EvaluationOptions evaluation;
    evaluation.checkReferences = options.references;
    if (!loadList(options.list, list, evaluation))
        return kUsage;

    if (options.json) {
        QJsonArray entries;
        for (int row = 0; row < list.count(); ++row) {
            const ProjectEntry &e = list.entryAt(row);
            entries.append(QJsonObject {
                {QStringLiteral("key"), e.key},
                {QStringLiteral("name"), e.text},
                {QStringLiteral("mark"), e.subItem(StatusMark)},
                {QStringLiteral("folder"), e.subItem(Folder)},
                {QStringLiteral("projectTime"), e.subItem(ProjectTime)},
                {QStringLiteral("executable"), e.subItem(Executable)},
                {QStringLiteral("executableTime"), e.subItem(ExecutableTime)},
                {QStringLiteral("icon"), iconName(e.icon)},
                {QStringLiteral("reason"), reasonJson(reasonOf(e, options.why))},
            });
        }
        print(stdout, QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Indented)));
    } else {
        // Field by field into one text: a list and a join per entry were a
        // tenth of the status run's own work.
        // Printed a piece at a time, so that a long list is not held twice
        // more in memory as text.
        constexpr qsizetype kPiece = 64 * 1024;
        QString text;
        text.reserve(kPiece + 4096);
        for (int row = 0; row < list.count(); ++row) {
            const ProjectEntry &e = list.entryAt(row);
            for (const QString *field : {&e.key, &e.text, &e.subItem(StatusMark), &e.subItem(Folder),
                                         &e.subItem(ProjectTime), &e.subItem(Executable),
                                         &e.subItem(ExecutableTime)}) {
                text += *field;
                text += u'\t';
            }
            text += iconName(e.icon);
            if (options.why) {
                text += u'\t';
                text += reasonText(reasonOf(e, true));
            }
            text += u'\n';
            if (text.size() >= kPiece) {
                print(stdout, text);
                text.resize(0); // keeps its room
            }
        }
        print(stdout, text);
    }
    return list.anyNeedsCompile() ? kNeedsCompile : kClean;
}

// ---------------------------------------------------------------- --order

int runOrder(const Options &options)
{
    const std::optional<ListLines> read = readListLines(options.list);
    if (!read)
        return kUsage;
    // The entries as the window would hold them: the first line of a key,
    // keys compared as the list compares them.
    QStringList keys;
    QSet<QString> seen;
    for (const CompileListLine &line : read->lines) {
        const QString indexKey = ProjectListModel::indexKey(line.key);
        if (!seen.contains(indexKey)) {
            seen.insert(indexKey);
            keys << line.key;
        }
    }
    // A relative key names a project beside the list, as when it is loaded.
    QStringList files;
    const QString listFolder = QFileInfo(options.list).absolutePath();
    for (const QString &key : keys) {
        const QString file = projectFileOfKey(key, listFolder);
        files << (file.isEmpty() ? key : file);
    }
    const BuildOrder order = buildOrder(projectDependencies(files));
    if (order.hasCycle()) {
        QString text = QStringLiteral("参照が循環しています:\n");
        for (int i : order.cycle)
            text += u'\t' + keys[i] + u'\n';
        print(stderr, text);
        return kUsage;
    }
    QString text;
    for (int i : order.order)
        text += keys[i] + u'\n';
    print(stdout, text);
    return kClean;
}

// ---------------------------------------------------------------- --build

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

    ProjectListModel list;
    if (!loadList(options.list, list))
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

    evaluateEntries(list, 0, list.count() - 1);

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

} // namespace

int runCommandLine(int argc, char **argv)
{
#ifdef Q_OS_WIN
    attachParentConsole();
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vbfleet"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VBFLEET_VERSION));

    Options options;
    if (const int answered = parseOptions(QCoreApplication::arguments(), options); answered != kGoOn)
        return answered;

    SettingsStore settings(qEnvironmentVariable("VBFLEET_SETTINGS"));
    settings.setSection(kSettingsSection);
    const QString codePage = readSetting(settings, Setting::CodePage).toString();
    if (!TextCodec::configure(codePage))
        printError(msg::unknownCodePage(codePage, TextCodec::name()));

    switch (options.mode) {
    case Options::Mode::Status:
        return runStatus(options);
    case Options::Mode::Order:
        return runOrder(options);
    case Options::Mode::Build:
        break;
    }
    return runBuild(options, settings);
}

} // namespace vbfleet
