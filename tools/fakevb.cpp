// fakevb: a stand-in for the VB IDE's command-line build, for tests and demos
// on machines where the real compiler is not installed.
//
//     fakevb <project.vbp> /make /out <outputfile> [/outdir <folder>] [/d <constants>]
//
// Like the compiler it reads the project, writes the executable named by its
// Path32/ExeName32 lines (resolved against the project's folder, or in the
// /outdir folder when one is given; /d is taken and ignored) and reports
// on the output file, which is written fresh in the configured code page
// (VBFLEET_CODEPAGE, else the system's) with CR LF line ends. The last line is
// "Build of '<exe>' succeeded." or "Build of '<exe>' failed.".
//
// Directive lines in the project steer it. They start with 'fakevb: so the
// real IDE would take them for comments, and hold no "=" so vbfleet's own
// scanner of project lines passes over them (a "say" text must not contain
// "Path32" or "ExeName32" for the same reason):
//
//     'fakevb: fail          no executable; a compile error, then "... failed."
//     'fakevb: lines N       N numbered messages with filler lines (see below)
//     'fakevb: say TEXT      TEXT as one output line, exactly as after "say "
//     'fakevb: sleep MS      wait MS milliseconds before writing anything
//     'fakevb: crash         write the output's first line, then crash
//     'fakevb: nooutput      do the rest, but never create the output file
//     'fakevb: exitcode N    end with code N instead of the usual one
//     'fakevb: halfexe       write part of the executable first, before any
//                            "sleep" or "crash": a compiler caught mid-write
//     'fakevb: tally FILE    append one line to FILE on each run, to count
//                            the compilers a project got (relative as cmdline)
//     'fakevb: cmdline FILE  write the command line it was given to FILE
//                            (UTF-8; relative to the project's folder)
//
// "cmdline" writes, on Windows, the text of GetCommandLineW(): what the
// program received before any splitting into arguments; elsewhere, where a
// process gets its arguments as a list, the program and its arguments joined
// by single spaces. tools/fakevb-win32.cpp is the same stand-in without Qt,
// for "fail", "say", "lines", "sleep", "exitcode" and "cmdline".
//
// Directives combine. "say" and "lines" add their lines where they stand, in
// file order, before the closing line; of several "sleep" or "exitcode" the
// last wins. Keywords ignore case; unknown or malformed directives are
// reported on stderr and otherwise ignored.
//
// "lines N" writes, for i = 1..N, "Message i of N", decorated by i % 3:
// 1 as is, 2 with two spaces before and after, 0 after a TAB. Between message
// i and i + 1 comes a filler: an empty line for odd i, three spaces for even
// i. So "lines 3" gives
//     "Message 1 of 3", "", "  Message 2 of 3  ", "   ", "\tMessage 3 of 3"
// and a reader that trims spaces (not tabs) and skips empty lines sees the N
// messages in order.
//
// Exit codes: 0 built; 1 project unreadable, no executable name, "fail", or a
// file that could not be written; 2 a bad command line (nothing is written);
// the "exitcode" value when one is given; for "crash", SIGABRT, or on Windows
// an access violation (0xC0000005), as a compiler that dies there ends.

#include "project/ProjectFile.h"
#include "services/PathService.h"
#include "text/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

using namespace vbfleet;

namespace {

struct Directives {
    bool fail = false;
    bool crash = false;
    bool noOutput = false;
    bool halfExe = false;
    QStringList tallyFiles;
    int sleepMs = 0;
    std::optional<int> exitCode;
    QStringList messages; // from "say" and "lines", in file order
    QStringList commandLineFiles;
};

void warn(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("fakevb: ") + text + u'\n'), stderr);
}

void appendNumberedLines(QStringList &out, int count)
{
    for (int i = 1; i <= count; ++i) {
        const QString message = QStringLiteral("Message %1 of %2").arg(i).arg(count);
        switch (i % 3) {
        case 1:
            out << message;
            break;
        case 2:
            out << QStringLiteral("  ") + message + QStringLiteral("  ");
            break;
        default:
            out << QStringLiteral("\t") + message;
            break;
        }
        if (i < count)
            out << (i % 2 == 1 ? QString() : QStringLiteral("   "));
    }
}

Directives parseDirectives(QStringView content)
{
    static constexpr QStringView prefix = u"'fakevb:";
    Directives d;
    forEachLine(content, [&](QStringView line) {
        if (!line.startsWith(prefix, Qt::CaseInsensitive))
            return true;
        QStringView rest = line.mid(prefix.size());
        while (!rest.isEmpty() && rest.front().isSpace())
            rest = rest.mid(1);
        qsizetype end = 0;
        while (end < rest.size() && !rest[end].isSpace())
            ++end;
        const QStringView keyword = rest.left(end);
        // Only the one separator after the keyword goes, so "say" keeps any
        // spaces its text was written with.
        const QStringView argument = rest.mid(std::min(end + 1, rest.size()));
        const auto is = [&](QStringView name) { return keyword.compare(name, Qt::CaseInsensitive) == 0; };
        const auto number = [&](int minimum) -> std::optional<int> {
            bool ok = false;
            const int value = argument.trimmed().toInt(&ok);
            if (!ok || value < minimum) {
                warn(QStringLiteral("bad number in '%1'").arg(line));
                return std::nullopt;
            }
            return value;
        };

        if (is(u"fail")) {
            d.fail = true;
        } else if (is(u"crash")) {
            d.crash = true;
        } else if (is(u"nooutput")) {
            d.noOutput = true;
        } else if (is(u"halfexe")) {
            d.halfExe = true;
        } else if (is(u"say")) {
            d.messages << argument.toString();
        } else if (is(u"lines")) {
            if (const auto n = number(0))
                appendNumberedLines(d.messages, *n);
        } else if (is(u"sleep")) {
            if (const auto ms = number(0))
                d.sleepMs = *ms;
        } else if (is(u"tally")) {
            d.tallyFiles << argument.toString();
        } else if (is(u"cmdline")) {
            d.commandLineFiles << argument.toString();
        } else if (is(u"exitcode")) {
            if (const auto code = number(std::numeric_limits<int>::min()))
                d.exitCode = *code;
        } else {
            warn(QStringLiteral("unknown directive '%1'").arg(line));
        }
        return true;
    });
    return d;
}

// Replaces the file with the lines, each ended by CR LF, in the configured code page.
bool writeLines(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = TextCodec::encode(text);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        warn(QStringLiteral("cannot write '%1': %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool writeExecutable(const QString &exePath, const QString &projectPath)
{
    const QString folder = PathService::folderOf(exePath);
    if (!folder.isEmpty() && !QDir().mkpath(folder)) {
        warn(QStringLiteral("cannot create folder '%1'").arg(folder));
        return false;
    }
    QFile file(exePath);
    const QByteArray bytes = TextCodec::encode(QStringLiteral("fake executable of %1\r\n").arg(projectPath));
    // Rewriting the content, not just opening the file, is what stamps it
    // with the current time that the up-to-date check looks at.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        warn(QStringLiteral("cannot write '%1': %2").arg(exePath, file.errorString()));
        return false;
    }
    return true;
}

#ifdef Q_OS_WIN
// abort() would end with exit code 3, which reads as a compiler that failed
// by itself; a compiler that dies there ends with an exception code. The
// error box is turned off so that nobody has to close it.
[[noreturn]] void crash()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    std::abort();
}
#else
[[noreturn]] void crash()
{
    std::abort();
}
#endif

QString receivedCommandLine()
{
#ifdef Q_OS_WIN
    return QString::fromWCharArray(GetCommandLineW());
#else
    return QCoreApplication::arguments().join(u' ');
#endif
}

int run(const QString &projectPath, const QString &outputPath, const QString &outDir)
{
    const std::optional<QString> content = readProjectFile(projectPath);
    if (!content) {
        writeLines(outputPath, {QStringLiteral("Cannot open project '%1'.").arg(projectPath)});
        return 1;
    }

    const Directives d = parseDirectives(*content);
    for (const QString &file : d.commandLineFiles) {
        QFile out(QDir(PathService::folderOf(projectPath)).absoluteFilePath(file));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(receivedCommandLine().toUtf8()) < 0)
            warn(QStringLiteral("cannot write '%1': %2").arg(out.fileName(), out.errorString()));
    }
    for (const QString &file : d.tallyFiles) {
        QFile out(QDir(PathService::folderOf(projectPath)).absoluteFilePath(file));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || out.write("run\n") < 0)
            warn(QStringLiteral("cannot write '%1': %2").arg(out.fileName(), out.errorString()));
    }
    const ProjectOutput output = readProjectOutput(*content).inOutDir(outDir);
    const QString exePath = output.resolvedPath(PathService::folderOf(projectPath));
    if (d.halfExe && !output.exeName.trimmed().isEmpty()) {
        QFile half(exePath);
        if (!half.open(QIODevice::WriteOnly | QIODevice::Truncate) || half.write("MZ half") < 0 || !half.flush())
            warn(QStringLiteral("cannot write '%1': %2").arg(exePath, half.errorString()));
    }
    // Before anything else is written, so that a caller that gives up
    // waiting finds no half-made results.
    if (d.sleepMs > 0)
        QThread::msleep(d.sleepMs);
    const QString shownExe = QDir::toNativeSeparators(QDir::cleanPath(exePath));

    QStringList lines = d.messages;
    int code = 0;
    bool build = false;
    if (output.exeName.trimmed().isEmpty()) {
        lines << QStringLiteral("No executable name in project '%1'.").arg(projectPath);
        code = 1;
    } else if (d.fail) {
        lines << QStringLiteral("Compile error in File 'frmMain.frm', Line 12 : Variable not defined")
              << QStringLiteral("Build of '%1' failed.").arg(shownExe);
        code = 1;
    } else {
        lines << QStringLiteral("Build of '%1' succeeded.").arg(shownExe);
        build = true;
    }

    if (d.crash) {
        // A compiler that dies mid-report: some output, no executable.
        if (!d.noOutput)
            writeLines(outputPath, lines.mid(0, 1));
        crash();
    }
    // The executable comes first: once the report says "succeeded", it exists.
    if (build && !writeExecutable(exePath, projectPath))
        return 1;
    if (!d.noOutput && !writeLines(outputPath, lines))
        return 1;
    return d.exitCode.value_or(code);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // After the output file the IDE's options come as pairs, in any order.
    QString outDir;
    bool usable = args.size() >= 4 && args.size() % 2 == 0 && !args[0].isEmpty() && !args[3].isEmpty()
        && args[1].compare(u"/make", Qt::CaseInsensitive) == 0 && args[2].compare(u"/out", Qt::CaseInsensitive) == 0;
    for (qsizetype i = 4; usable && i + 1 < args.size(); i += 2) {
        if (args[i].compare(u"/outdir", Qt::CaseInsensitive) == 0)
            outDir = args[i + 1];
        else if (args[i].compare(u"/d", Qt::CaseInsensitive) != 0)
            usable = false;
    }
    if (!usable) {
        warn(QStringLiteral("usage: fakevb <project.vbp> /make /out <outputfile> [/outdir <folder>] [/d <constants>]"));
        return 2;
    }

    if (qEnvironmentVariableIsSet("VBFLEET_CODEPAGE")) {
        const QString codePage = qEnvironmentVariable("VBFLEET_CODEPAGE");
        if (!TextCodec::configure(codePage))
            warn(QStringLiteral("unknown code page '%1', using the system's").arg(codePage));
    }
    return run(args[0], args[3], outDir);
}
