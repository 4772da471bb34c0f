#include "services/CompileLogWriter.h"

#include "services/TextCodec.h"

#include <QDir>
#include <QFileInfo>

namespace vbfleet {

namespace {
bool writable(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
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
    return writeLines(QStringList{text});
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
