#include "services/CompileLogWriter.h"

#include "services/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vbfleet {

namespace {
// Tried rather than read from the permission bits: on Windows those tell
// only the read-only attribute, not whether the folder (Program Files, say)
// lets this user write.
bool writable(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists()) {
        QFile existing(path);
        return file.isFile() && existing.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    QTemporaryFile probe(QDir(file.absolutePath()).filePath(QStringLiteral("compile.log.XXXXXX")));
    return probe.open();
}
} // namespace

void CompileLogWriter::setFile(const QString &path, const QString &fallbackFolder)
{
    m_path = path;
    if (!fallbackFolder.isEmpty() && !writable(path)) {
        QDir().mkpath(fallbackFolder);
        m_path = QDir(fallbackFolder).filePath(QFileInfo(path).fileName());
    }
    m_path = QDir::toNativeSeparators(m_path);
}

bool CompileLogWriter::writeLine(const QString &text)
{
    return writeLines(QStringList {text});
}

bool CompileLogWriter::writeLines(const QStringList &lines)
{
    if (m_path.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += TextCodec::encode(line) + "\r\n";
    // Opened per call: a log that was moved or deleted meanwhile is created
    // afresh instead of swallowing lines into a file nobody can see.
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace vbfleet
