#include "TreeGenerator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vbfleet::bench {

namespace {

// Values that are no file names, as a real project file carries them. The
// scan looks each unquoted one up, so they cost failed stats like the real thing.
const char *const kTrailingLines[] = {
    "Startup=\"frmMain\"",
    "HelpFile=\"\"",
    "Command32=\"\"",
    "HelpContextID=\"0\"",
    "CompatibleMode=\"0\"",
    "MajorVer=1",
    "MinorVer=0",
    "RevisionVer=0",
    "AutoIncrementVer=0",
    "ServerSupportFiles=0",
    "VersionCompanyName=\"Example\"",
    "CompilationType=0",
    "OptimizationType=0",
    "CodeViewDebugInfo=0",
    "NoAliasing=0",
    "BoundsCheck=0",
    "OverflowCheck=0",
    "FlPointCheck=0",
    "FDIVCheck=0",
    "UnroundedFP=0",
    "StartMode=0",
    "Unattended=0",
    "Retained=0",
    "ThreadPerObject=0",
    "MaxNumberOfThreads=1",
};

struct Source {
    QByteArray line; // as written in the project file
    QByteArray file; // the file it names
    QByteArray body;
};

Source sourceAt(int i)
{
    if (i == 0)
        return {"Form=frmMain.frm", "frmMain.frm", "VERSION 5.00\r\nBegin VB.Form frmMain\r\nEnd\r\n"};
    const QByteArray n = QByteArray::number(i);
    switch (i % 3) {
    case 0:
        return {"Form=frmX" + n + ".frm", "frmX" + n + ".frm",
                "VERSION 5.00\r\nBegin VB.Form frmX" + n + "\r\nEnd\r\n"};
    case 1:
        return {"Module=modX" + n + "; modX" + n + ".bas", "modX" + n + ".bas",
                "Attribute VB_Name = \"modX" + n + "\"\r\nOption Explicit\r\n"};
    default:
        return {"Class=clsX" + n + "; clsX" + n + ".cls", "clsX" + n + ".cls",
                "VERSION 1.0 CLASS\r\nAttribute VB_Name = \"clsX" + n + "\"\r\n"};
    }
}

// Plain POSIX: the biggest tree has some 700 000 files, and the times must
// be set on each.
bool writeFile(const QByteArray &path, const QByteArray &bytes, qint64 time)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.constData(), std::strerror(errno));
        return false;
    }
    bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    struct timespec times[2];
    times[0].tv_sec = time;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ok = ::futimens(fd, times) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "cannot write %s: %s\n", path.constData(), std::strerror(errno));
    return ok;
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

qint64 treeBaseTime()
{
    return QDateTime(QDate(2024, 3, 7), QTime(10, 15, 0)).toSecsSinceEpoch();
}

Staleness stalenessOf(int p)
{
    if (p % 11 == 0)
        return Staleness::NoExecutable;
    if (p % 7 == 0)
        return Staleness::NewerSource;
    if (p % 13 == 0)
        return Staleness::NewerProject;
    return Staleness::None;
}

QString projectName(int p)
{
    return QStringLiteral("Proj%1").arg(p, 5, 10, QLatin1Char('0'));
}

bool generateTree(const TreeOptions &options, GeneratedTree &out)
{
    QDir().mkpath(options.root);
    out = GeneratedTree();
    out.root = QDir(options.root).absolutePath();
    out.listFile = out.root + QStringLiteral("/tree.bset");
    const QByteArray root = QFile::encodeName(out.root);
    const QByteArray bin = root + "/bin";
    QDir().mkpath(QFile::decodeName(bin));

    const qint64 base = treeBaseTime();
    const qint64 exeTime = base + 30; // same minute as an up-to-date .vbp
    const int m = std::max(options.sources, 0);

    std::vector<Source> sources;
    sources.reserve(size_t(m));
    for (int i = 0; i < m; ++i)
        sources.push_back(sourceAt(i));

    QByteArray bset, ninja, make, expected;
    ninja += "# Each executable depends on its project file and the sources it names.\n"
             "# generator = 1: there is no .ninja_log, and without it ninja would take\n"
             "# every output for dirty; this way it decides by file times alone.\n"
             "rule vb\n  command = touch $out\n  description = $out\n  generator = 1\n\n";
    QByteArray allTargets;

    for (int p = 1; p <= options.projects; ++p) {
        const QByteArray name = projectName(p).toLatin1();
        const QByteArray folder = root + '/' + name;
        if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "cannot create %s: %s\n", folder.constData(), std::strerror(errno));
            return false;
        }
        const Staleness staleness = stalenessOf(p);
        const int newerSource = m > 0 ? p % m : -1;

        QByteArray vbp;
        vbp += "Type=Exe\r\n";
        vbp += "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\..\\stdole2.tlb#OLE Automation\r\n";
        vbp += "Object={831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0; MSCOMCTL.OCX\r\n";
        QByteArray deps = name + '/' + name + ".vbp";
        for (int i = 0; i < m; ++i) {
            const Source &s = sources[size_t(i)];
            vbp += s.line + "\r\n";
            const qint64 t = staleness == Staleness::NewerSource && i == newerSource ? exeTime + 1 : base - 3600 + i;
            if (!writeFile(folder + '/' + s.file, s.body, t))
                return false;
            ++out.files;
            deps += ' ' + name + '/' + s.file;
        }
        for (const char *line : kTrailingLines)
            vbp += QByteArray(line) + "\r\n";
        vbp += "Title=\"" + name + "\"\r\n";
        vbp += "ExeName32=\"" + name + ".exe\"\r\n";
        vbp += "Path32=\"..\\bin\"\r\n";
        vbp += "Name=\"" + name + "\"\r\n";
        for (const QString &extra : options.extraLines)
            vbp += extra.toUtf8() + "\r\n";

        const QByteArray vbpPath = folder + '/' + name + ".vbp";
        const qint64 vbpTime = staleness == Staleness::NewerProject ? base + 90 : base;
        if (!writeFile(vbpPath, vbp, vbpTime))
            return false;
        ++out.files;

        const QByteArray exePath = bin + '/' + name + ".exe";
        if (staleness == Staleness::NoExecutable) {
            ::unlink(exePath.constData());
        } else {
            if (!writeFile(exePath, "built\r\n", exeTime))
                return false;
            ++out.files;
        }

        const QString vbpText = QFile::decodeName(vbpPath);
        out.projects.append(vbpText);
        bset += vbpPath + '=' + name + ".vbp\r\n";
        if (staleness != Staleness::None) {
            out.outOfDate.append(vbpText);
            expected += vbpPath + '\n';
        }
        const QByteArray target = "bin/" + name + ".exe";
        ninja += "build " + target + ": vb " + deps + '\n';
        make += target + ": " + deps + "\n\ttouch $@\n";
        allTargets += ' ' + target;
    }
    // No built-in rules: otherwise make searches implicit rules for every source.
    make = "# Each executable depends on its project file and the sources it names.\n"
           "MAKEFLAGS += -r\n.SUFFIXES:\n.PHONY: all\n\nall:"
        + allTargets + "\n\n" + make;

    return writeText(out.listFile, bset) && writeText(out.root + QStringLiteral("/build.ninja"), ninja)
        && writeText(out.root + QStringLiteral("/Makefile"), make)
        && writeText(out.root + QStringLiteral("/expected.txt"), expected);
}

} // namespace vbfleet::bench
