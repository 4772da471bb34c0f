// The command-line mode: the list's status and compile runs without a
// window. Only Qt Core is used, so it runs where no display is available.
#include "app/BatchMode.h"

#include "build/BulkEvaluation.h"
#include "build/CompileJob.h"
#include "build/CompilerCommand.h"
#include "build/ProjectEvaluator.h"
#include "build/TimeText.h"
#include "list/CompileListFile.h"
#include "list/ProjectListModel.h"
#include "services/CompileLogWriter.h"
#include "services/FileSystem.h"
#include "services/SettingsStore.h"
#include "services/TempFileService.h"
#include "services/TextCodec.h"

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
#include <cstdio>
#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vbfleet {

namespace {

// Exit statuses, after make -q: 0 up to date, 1 work left, 2 cannot tell.
constexpr int kClean = 0;
constexpr int kNeedsCompile = 1;
constexpr int kUsage = 2;
constexpr int kGoOn = -1;

const QString kSection = QStringLiteral("vbfleet");
const QString kRunEnded = QStringLiteral("実行終了");
const QString kRunFailed = QStringLiteral("実行失敗");
const QString kCompiling = QStringLiteral("をコンパイル中・・・");

// ---------------------------------------------------------------- output

#ifdef Q_OS_WIN
// A window-subsystem program starts without standard handles unless the
// caller redirected them; borrow the console of the shell that started us.
void attachParentConsole()
{
    const auto missing = [](DWORD which) { return GetFileType(GetStdHandle(which)) == FILE_TYPE_UNKNOWN; };
    const bool noOut = missing(STD_OUTPUT_HANDLE);
    const bool noErr = missing(STD_ERROR_HANDLE);
    if ((!noOut && !noErr) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE *reopened = nullptr;
    if (noOut)
        freopen_s(&reopened, "CONOUT$", "w", stdout);
    if (noErr)
        freopen_s(&reopened, "CONOUT$", "w", stderr);
}
#endif

bool isTerminal(FILE *stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

// UTF-8 to files and pipes; a Windows console gets the text as UTF-16,
// since its code page would garble UTF-8 bytes.
void print(FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()), &written, nullptr);
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printError(const QString &text)
{
    print(stderr, QStringLiteral("vbfleet: ") + text + u'\n');
}

// ---------------------------------------------------------------- Ctrl+C

// Counts Ctrl+C presses and reports each one from the event loop, where it
// is safe to act on it.
class InterruptWatcher
{
public:
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher &) = delete;
    InterruptWatcher &operator=(const InterruptWatcher &) = delete;

    int count() const { return m_count; }
    void setHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }

private:
    void notify();

    int m_count = 0;
    std::function<void(int)> m_handler;
#ifdef Q_OS_WIN
    static BOOL WINAPI onControl(DWORD type);
    static InterruptWatcher *s_instance;
#else
    static void onSignal(int);
    static int s_pipe[2];
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous = {};
#endif
};

#ifdef Q_OS_WIN

InterruptWatcher *InterruptWatcher::s_instance = nullptr;

// Runs on a thread of its own: hand the press over to the main thread.
BOOL WINAPI InterruptWatcher::onControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (s_instance)
                s_instance->notify();
        },
        Qt::QueuedConnection);
    return TRUE;
}

InterruptWatcher::InterruptWatcher()
{
    s_instance = this;
    SetConsoleCtrlHandler(&InterruptWatcher::onControl, TRUE);
}

InterruptWatcher::~InterruptWatcher()
{
    SetConsoleCtrlHandler(&InterruptWatcher::onControl, FALSE);
    s_instance = nullptr;
}

#else

int InterruptWatcher::s_pipe[2] = {-1, -1};

// Only write() is safe in a signal handler: the byte wakes the event loop.
void InterruptWatcher::onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

InterruptWatcher::InterruptWatcher()
{
    if (::pipe(s_pipe) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    for (const int fd : s_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        char bytes[16];
        ssize_t n;
        while ((n = ::read(s_pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                notify();
        }
    });

    struct sigaction action = {};
    action.sa_handler = &InterruptWatcher::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_previous);
}

InterruptWatcher::~InterruptWatcher()
{
    if (s_pipe[0] < 0)
        return;
    ::sigaction(SIGINT, &m_previous, nullptr);
    m_notifier.reset();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

#endif

void InterruptWatcher::notify()
{
    ++m_count;
    if (m_handler)
        m_handler(m_count);
}

// ---------------------------------------------------------------- options

struct Options
{
    enum class Mode { Status, Build };
    Mode mode = Mode::Status;
    QString list;
    bool json = false;
    bool all = false;
    QString compiler; // from --compiler; empty = the stored "VBPath"
    int jobs = 1;
};

// Fills options; returns kGoOn to go on, or the exit status when the
// command line has been answered (help, version) or refused.
int parseOptions(const QStringList &arguments, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks and compiles the projects of a compile list without the window.\n"
                       "With any other first argument the whole command line names a compile list for the window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption status(QStringLiteral("status"),
                                    QStringLiteral("Print the status of every entry of LIST. Exit 0 when none "
                                                   "needs compiling, 1 when one does, 2 on errors."),
                                    QStringLiteral("LIST"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("With --status: print a JSON array."));
    const QCommandLineOption build(QStringLiteral("build"),
                                   QStringLiteral("Compile the entries of LIST. Exit 0 when none of them needs "
                                                  "compiling afterwards, 1 when one does, 2 on errors."),
                                   QStringLiteral("LIST"));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("With --build: compile every entry."));
    const QCommandLineOption needed(QStringLiteral("needed"),
                                    QStringLiteral("With --build: compile the entries marked 要 (default)."));
    const QCommandLineOption compiler(QStringLiteral("compiler"),
                                      QStringLiteral("With --build: the compiler to run instead of the stored one."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("With --build: run up to N compilers at once (default 1)."),
                                  QStringLiteral("N"));
    parser.addOptions({status, json, build, all, needed, compiler, jobs});

    const auto refuse = [](const QString &text) {
        printError(text);
        printError(QStringLiteral("see vbfleet --help"));
        return kUsage;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return kClean;
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return kClean;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(status) == parser.isSet(build))
        return refuse(QStringLiteral("give either --status LIST or --build LIST"));

    const QCommandLineOption &mode = parser.isSet(status) ? status : build;
    if (parser.values(mode).size() > 1)
        return refuse(QStringLiteral("only one LIST can be given"));
    options.list = parser.value(mode);

    if (parser.isSet(status)) {
        options.mode = Options::Mode::Status;
        for (const QCommandLineOption *buildOnly : {&all, &needed, &compiler, &jobs}) {
            if (parser.isSet(*buildOnly))
                return refuse(QStringLiteral("--%1 goes with --build only").arg(buildOnly->names().first()));
        }
        options.json = parser.isSet(json);
        return kGoOn;
    }

    options.mode = Options::Mode::Build;
    if (parser.isSet(json))
        return refuse(QStringLiteral("--json goes with --status only"));
    if (parser.isSet(all) && parser.isSet(needed))
        return refuse(QStringLiteral("--all and --needed exclude each other"));
    options.all = parser.isSet(all);
    if (parser.isSet(compiler)) {
        options.compiler = parser.value(compiler);
        if (options.compiler.isEmpty())
            return refuse(QStringLiteral("--compiler needs a path"));
    }
    if (parser.isSet(jobs)) {
        bool ok = false;
        options.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || options.jobs < 1)
            return refuse(
                QStringLiteral("--jobs needs a whole number of at least 1, not '%1'").arg(parser.value(jobs)));
    }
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

void evaluateEntry(ProjectListModel &list, int row)
{
    const ProjectEntry &entry = list.entryAt(row);
    const ProjectStatus status = evaluateProject(entry.key, entry.subItem(ExecutableTime));
    list.setStatus(row, status);
    // As in the window: a relative key further down resolves against the
    // folder of the project evaluated last.
    if (status.outcome == ProjectStatus::Outcome::Evaluated)
        QDir::setCurrent(status.folder);
}

// Evaluates every entry. Absolute keys (the usual case) are evaluated on all
// cores; a list with a relative key is walked in order, so that the key
// resolves as it does in the window.
void evaluateAll(ProjectListModel &list)
{
    const int last = list.count() - 1;
    if (!keysAreAbsolute(list, 0, last)) {
        for (int row = 0; row <= last; ++row)
            evaluateEntry(list, row);
        return;
    }
    const QString folder = evaluateRows(list, 0, last);
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

// Reads the list as the window loads one: the first line of a key makes the
// entry, later lines with that key evaluate it again. False, with the reason
// on stderr, when there is no list to read.
bool loadList(const QString &path, ProjectListModel &list)
{
    if (!fs::isFile(path)) {
        printError(QStringLiteral("ファイルが有りません(") + path + u')');
        return false;
    }
    const std::optional<QString> content = readCompileListFile(path);
    if (!content) {
        printError(QStringLiteral("ファイルを読み込めません(") + path + u')');
        return false;
    }
    const QList<CompileListLine> lines = parseCompileList(*content);
    const bool allAbsolute = std::all_of(lines.begin(), lines.end(),
                                         [](const CompileListLine &line) { return QDir::isAbsolutePath(line.key); });
    bool full = false;
    for (const CompileListLine &line : lines) {
        int row = list.find(line.key);
        if (row < 0)
            row = list.append(line.key, line.text);
        if (row < 0)
            full = true;
        else if (!allAbsolute)
            evaluateEntry(list, row);
    }
    // Absolute keys do not depend on the order of evaluation: a repeated key
    // would only give the same result again, so each entry is evaluated once.
    if (allAbsolute)
        evaluateAll(list);
    if (full)
        printError(
            QStringLiteral("一覧に入るプロジェクトは%1件までです。それより後のプロジェクトは読み込まれませんでした")
                .arg(ProjectListModel::kMaxEntries));
    return true;
}

// ---------------------------------------------------------------- --status

int runStatus(const Options &options)
{
    ProjectListModel list;
    if (!loadList(options.list, list))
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
            });
        }
        print(stdout, QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Indented)));
    } else {
        QString text;
        for (int row = 0; row < list.count(); ++row) {
            const ProjectEntry &e = list.entryAt(row);
            const QStringList fields = {e.key,
                                        e.text,
                                        e.subItem(StatusMark),
                                        e.subItem(Folder),
                                        e.subItem(ProjectTime),
                                        e.subItem(Executable),
                                        e.subItem(ExecutableTime),
                                        iconName(e.icon)};
            text += fields.join(u'\t') + u'\n';
        }
        print(stdout, text);
    }
    return list.anyNeedsCompile() ? kNeedsCompile : kClean;
}

// ---------------------------------------------------------------- --build

// Runs the compiler over the chosen projects, up to `jobs` at once. Each
// project's header and messages are printed, and logged, together once its
// compiler has ended, so that parallel runs never interleave.
class BuildRun
{
public:
    BuildRun(QString compiler, QStringList keys, int jobs, CompileLogWriter &log)
        : m_compiler(std::move(compiler))
        , m_keys(std::move(keys))
        , m_jobs(jobs)
        , m_log(log)
        , m_progress(isTerminal(stderr))
    {
    }

    // Returns once every project has had its turn or, after stop(), once
    // the compilers in hand have ended.
    void exec()
    {
        startMore();
        if (!m_running.isEmpty())
            m_loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void stop() { m_stopping = true; }
    void abortRunning()
    {
        for (CompileJob *job : std::as_const(m_running))
            job->abort();
    }

    int compiled() const { return m_compiled; }
    int failedToStart() const { return m_failedToStart; }
    int skipped() const { return int(m_keys.size()) - m_compiled - m_failedToStart; }

private:
    void startMore()
    {
        while (!m_stopping && m_running.size() < m_jobs && m_next < m_keys.size())
            startTurn(m_next++);
        if (m_running.isEmpty())
            m_loop.quit();
    }

    void startTurn(qsizetype index)
    {
        const QString &key = m_keys[index];
        const QString startTime = nowTimeText();
        // Names are drawn at random: make sure two running compilers never share one.
        QString output;
        do {
            output = m_tempFiles.temporaryFileName(QStringLiteral("cmp"));
        } while (m_outputs.contains(output));
        m_outputs.insert(output);

        auto *job = new CompileJob(compilerCommand(m_compiler, key, output), output);
        m_running.append(job);
        QObject::connect(job, &CompileJob::finished, job,
                         [this, job, key, startTime](bool started) { finishTurn(job, key, startTime, started); });
        if (m_progress)
            print(stderr, QStringLiteral("[%1/%2] ").arg(index + 1).arg(m_keys.size()) + key + kCompiling + u'\n');
        job->start();
    }

    void finishTurn(CompileJob *job, const QString &key, const QString &startTime, bool started)
    {
        m_running.removeOne(job);
        m_outputs.remove(job->outputFile());
        ++(started ? m_compiled : m_failedToStart);

        QString block = key + u'\t' + startTime + u'\t' + (started ? kRunEnded : kRunFailed) + u'\n';
        QStringList logLines;
        for (const QString &message : job->messages()) {
            block += QStringLiteral("\t\t") + message + u'\n';
            logLines.append(key + u',' + message);
        }
        print(stdout, block);
        // One write per project keeps its lines together in the log.
        if (!logLines.isEmpty() && !m_log.writeLines(logLines) && !m_logFailed) {
            m_logFailed = true;
            printError(QStringLiteral("compile.log に書き込めません(") + m_log.path() + u')');
        }
        job->deleteLater();
        startMore();
    }

    const QString m_compiler;
    const QStringList m_keys;
    const int m_jobs;
    CompileLogWriter &m_log;
    const bool m_progress;
    TempFileService m_tempFiles;
    QSet<QString> m_outputs;
    QList<CompileJob *> m_running;
    QEventLoop m_loop;
    qsizetype m_next = 0;
    bool m_stopping = false;
    bool m_logFailed = false;
    int m_compiled = 0;
    int m_failedToStart = 0;
};

QString logFolder()
{
    const QString overridden = qEnvironmentVariable("VBFLEET_LOG_DIR");
    if (!overridden.isEmpty()) {
        const QString folder = QFileInfo(overridden).absoluteFilePath();
        QDir().mkpath(folder);
        return folder;
    }
    return QCoreApplication::applicationDirPath();
}

int runBuild(const Options &options, const SettingsStore &settings)
{
    // From the start, so that a Ctrl+C while the list is read still counts.
    InterruptWatcher interrupts;
    BuildRun *run = nullptr;
    interrupts.setHandler([&run](int count) {
        if (count == 1) {
            printError(
                QStringLiteral("中断します: 実行中のコンパイルの終了を待っています (Ctrl+C をもう一度押すと強制終了)"));
            if (run)
                run->stop();
        } else if (count == 2) {
            printError(QStringLiteral("実行中のコンパイラを終了します"));
            if (run)
                run->abortRunning();
        }
    });

    QString compiler
        = options.compiler.isEmpty() ? settings.readText(QStringLiteral("VBPath"), QString()) : options.compiler;
    if (compiler.isEmpty() || !fs::isFile(compiler)) {
        printError(QStringLiteral("VBパスが設定されていないか不正です")
                   + (compiler.isEmpty() ? QString() : u'(' + compiler + u')'));
        printError(QStringLiteral("give the compiler with --compiler PATH"));
        return kUsage;
    }
    // Absolute before the evaluation moves the current directory.
    compiler = QDir::toNativeSeparators(QFileInfo(compiler).absoluteFilePath());

    CompileLogWriter log;
    log.setFile(QDir(logFolder()).filePath(QStringLiteral("compile.log")),
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

    ProjectListModel list;
    if (!loadList(options.list, list))
        return kUsage;

    QStringList keys;
    for (int row = 0; row < list.count(); ++row) {
        const ProjectEntry &entry = list.entryAt(row);
        if (options.all || !entry.subItem(StatusMark).isEmpty())
            keys.append(entry.key);
    }
    const QSet<QString> chosen(keys.cbegin(), keys.cend());

    BuildRun buildRun(compiler, keys, options.jobs, log);
    run = &buildRun;
    // A press during the reading is delivered now, before anything starts.
    QCoreApplication::processEvents();
    if (interrupts.count() > 0)
        buildRun.stop();
    buildRun.exec();
    run = nullptr;

    evaluateAll(list);

    bool workLeft = false;
    QString summary = QStringLiteral("\ncompiled\t%1\nfailed to start\t%2\nskipped\t%3\n")
                          .arg(buildRun.compiled())
                          .arg(buildRun.failedToStart())
                          .arg(buildRun.skipped());
    for (int row = 0; row < list.count(); ++row) {
        const ProjectEntry &entry = list.entryAt(row);
        if (entry.subItem(StatusMark).isEmpty())
            continue;
        summary += entry.subItem(StatusMark) + u'\t' + entry.key + u'\n';
        if (chosen.contains(entry.key))
            workLeft = true;
    }
    print(stdout, summary);
    return workLeft ? kNeedsCompile : kClean;
}

} // namespace

int runBatch(int argc, char **argv)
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
    settings.setSection(kSection);
    const QString codePage = settings.readText(QStringLiteral("CodePage"), QString());
    if (!TextCodec::configure(codePage))
        printError(QStringLiteral("文字コード「%1」は使えません。システムの文字コード（%2）を使います")
                       .arg(codePage, TextCodec::name()));

    return options.mode == Options::Mode::Status ? runStatus(options) : runBuild(options, settings);
}

} // namespace vbfleet
