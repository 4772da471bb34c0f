// Compiler output: whatever the compiler wrote comes out as bounded, trimmed
// lines, the same from memory and from a file read in pieces.
#include "compile/CompilerOutput.h"
#include "text/TextCodec.h"

#include "FuzzDir.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace vbfleet;

namespace {
QTemporaryDir *g_dir = nullptr;

QStringList linesOf(CompilerOutputReader reader)
{
    QStringList lines;
    QString line;
    while (reader.next(line))
        lines << line;
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TextCodec::configure(QStringLiteral("CP932"));
    g_dir = fuzzScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Small caps, so that cutting and skipping happen within a fuzzer's input.
    const CompilerOutputLimits limits {61, 1500};
    const QStringList lines = linesOf(CompilerOutputReader(bytes, limits));

    for (const QString &line : lines) {
        if (line.isEmpty() || line.contains(u'\r') || line.contains(u'\n') || line.startsWith(u' ')
            || line.endsWith(u' '))
            std::abort();
        // A cut line is at most the cap (one character per byte at most)
        // plus its mark; the row about the skipped rest is short.
        if (line.size() > limits.maxLineBytes + 80)
            std::abort();
    }
    if (lines.size() > qsizetype(size) / 2 + 2)
        std::abort();

    const QString path = QDir(g_dir->path()).filePath(QStringLiteral("out.cmp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    if (linesOf(CompilerOutputReader::fromFile(path, limits)) != lines)
        std::abort();
    return 0;
}
