#include "compile/CompileLogWriter.h"

#include "text/TextCodec.h"

#include <QDir>
#include <QFile>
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

QString compileLogFolder(const QString &programFolder)
{
    const QString overridden = qEnvironmentVariable("VBFLEET_LOG_DIR");
    if (overridden.isEmpty())
        return programFolder;
    const QString folder = QFileInfo(overridden).absoluteFilePath();
    QDir().mkpath(folder);
    return folder;
}

CompileLogWriter compileLog(const QString &folder, const QString &fallbackFolder)
{
    CompileLogWriter log;
    log.setFile(QDir(folder).filePath(QStringLiteral("compile.log")), fallbackFolder);
    return log;
}

void CompileLogWriter::setFile(const QString &path, const QString &fallbackFolder)
{
    m_path = path;
    m_usesFallback = false;
    if (!fallbackFolder.isEmpty() && !writable(path)) {
        QDir().mkpath(fallbackFolder);
        m_path = QDir(fallbackFolder).filePath(QFileInfo(path).fileName());
        m_usesFallback = true;
    }
    m_path = QDir::toNativeSeparators(m_path);
}

bool CompileLogWriter::writeLine(const QString &text)
{
    return writeLines(QStringList {text});
}

bool CompileLogWriter::writeLines(const QStringList &lines)
{
    m_error.clear();
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no log file");
        return false;
    }
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += TextCodec::encode(line) + "\r\n";
    // Opened per call: a log that was moved or deleted meanwhile is created
    // afresh instead of swallowing lines into a file nobody can see.
    // Unbuffered, so that the whole text goes to the system in one write and
    // a failure shows here rather than at a later flush.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    // A log that ends in a half line (written by an older version onto a
    // full disk, or by hand) would swallow our first line into it.
    if (before > 0) {
        char last = 0;
        if (file.seek(before - 1) && file.read(&last, 1) == 1 && last != '\n')
            bytes.prepend(last == '\r' ? "\n" : "\r\n");
    }
    // The system may take only part of it; a second try for the rest either
    // completes the line or tells why not (a full disk, say).
    qint64 written = 0;
    for (int attempt = 0; attempt < 2 && written < bytes.size(); ++attempt) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == bytes.size())
        return true;
    m_error = file.error() != QFileDevice::NoError
        ? file.errorString()
        : QStringLiteral("only %1 of %2 bytes written").arg(written).arg(bytes.size());
    // Take back the part that did get in, so that the file still ends where
    // the last whole line ended.
    if (file.size() != before)
        file.resize(before);
    return false;
}

} // namespace vbfleet
