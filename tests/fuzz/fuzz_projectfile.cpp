// Project files and their evaluation: the input is written as a project in
// a small tree that looks like a VB6 checkout (letter case that differs from
// the disk, "..\" paths, a shared module folder, a referenced project), then
// read, scanned and evaluated as the window and the command line do it.
#include "evaluation/ProjectEvaluator.h"
#include "project/ProjectFile.h"
#include "project/ProjectReferences.h"
#include "services/FileSystemCache.h"
#include "text/TextCodec.h"

#include "FuzzDir.h"
#include "text/TextLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace vbfleet;

namespace {
QTemporaryDir *g_dir = nullptr;
QString g_project;
QString g_other;

void put(const QString &relative, const QByteArray &bytes)
{
    const QString path = QDir(g_dir->path()).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TextCodec::configure(QStringLiteral("CP932"));
    g_dir = fuzzScratchDir();
    put(QStringLiteral("Src/App/FrmMain.frm"), "VERSION 5.00\r\n");
    put(QStringLiteral("Src/App/modUtil.bas"), "Attribute VB_Name = \"modUtil\"\r\n");
    put(QStringLiteral("Src/Shared/clsLog.cls"), "VERSION 1.0 CLASS\r\n");
    put(QStringLiteral("Src/bin/App.exe"), "MZ");
    put(QStringLiteral("Src/Lib/Lib.vbp"), "Type=OleDll\r\nExeName32=\"Lib.dll\"\r\nPath32=\"..\\bin\"\r\n");
    put(QStringLiteral("Src/bin/Lib.dll"), "MZ");
    g_project = QDir(g_dir->path()).filePath(QStringLiteral("Src/App/App.vbp"));
    g_other = QDir(g_dir->path()).filePath(QStringLiteral("Src/Lib/Lib.vbp"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString content = TextCodec::decode(bytes);
    const QString folder = QFileInfo(g_project).absolutePath();

    const ProjectOutput output = readProjectOutput(content);
    (void)output.displayPath();
    (void)output.resolvedPath(folder);
    forEachLine(content, [](QStringView line) {
        (void)sourceValue(line);
        (void)referencedFile(line);
        return true;
    });

    FileSystemCache cache;
    const auto first = firstNewerSource(cache, content, folder, 0);
    const auto newest = newestNewerSource(cache, content, folder, 0);
    // The newest newer file exists whenever a first one does.
    if (first.has_value() != newest.has_value())
        std::abort();

    put(QStringLiteral("Src/App/App.vbp"), bytes);
    const ProjectStatus status = evaluateProject(cache, g_project);
    if (status.outcome == ProjectStatus::Outcome::Evaluated && status.mark.isEmpty() == status.needsCompile())
        std::abort();
    (void)reasonText(status.reason);
    (void)explainReason(g_project, status.reason);
    (void)projectDependencies({g_project, g_other});
    return 0;
}
