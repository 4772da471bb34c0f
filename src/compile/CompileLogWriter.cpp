#include "compile/CompileLogWriter.h"

#include "services/LockedAppend.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vbfleet {

namespace {
bool writable(const QString &path)
{
    return logNotWritable(path).isEmpty();
}
} // namespace

QString logNotWritable(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists()) {
        QFile existing(path);
        if (!file.isFile())
            return QStringLiteral("not a file");
        return existing.open(QIODevice::WriteOnly | QIODevice::Append) ? QString() : existing.errorString();
    }
    QTemporaryFile probe(QDir(file.absolutePath()).filePath(QStringLiteral("compile.log.XXXXXX")));
    return probe.open() ? QString() : probe.errorString();
}

CompileLogWriter::CompileLogWriter() = default;
CompileLogWriter::~CompileLogWriter() = default;
CompileLogWriter::CompileLogWriter(CompileLogWriter &&) noexcept = default;
CompileLogWriter &CompileLogWriter::operator=(CompileLogWriter &&) noexcept = default;

void CompileLogWriter::beginGroup()
{
    m_group = std::make_unique<LockedAppend>();
}

void CompileLogWriter::endGroup()
{
    m_group.reset();
}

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
    // Opened per call (or per group): a log that was moved or deleted
    // meanwhile is created afresh instead of swallowing lines into a file
    // nobody can see. Unbuffered and appended, so that the whole text goes to
    // the system in one write at the end of the file and a failure shows here.
    LockedAppend single;
    LockedAppend &file = m_group ? *m_group : single;
    if (!file.isOpen() && !file.open(m_path)) {
        m_error = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    // A log that ends in a half line (written by an older version onto a
    // full disk, or by hand) would swallow our first line into it.
    if (before > 0) {
        const char last = file.lastByte();
        if (last != '\n')
            bytes.prepend(last == '\r' ? "\n" : "\r\n");
    }
    // The system may take only part of it; a second try for the rest either
    // completes the line or tells why not (a full disk, say).
    qint64 written = 0;
    for (int attempt = 0; attempt < 2 && written < bytes.size(); ++attempt) {
        const qint64 n = file.append(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == bytes.size())
        return true;
    m_error = !file.errorString().isEmpty()
        ? file.errorString()
        : QStringLiteral("only %1 of %2 bytes written").arg(written).arg(bytes.size());
    // Take back the part that did get in, so that the file still ends where
    // the last whole line ended. Under the lock, those are our own bytes.
    if (file.size() != before)
        file.truncate(before);
    return false;
}

} // namespace vbfleet
