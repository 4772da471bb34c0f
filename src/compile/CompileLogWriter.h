#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace vbfleet {

class LockedAppend;

// The folder of compile.log: the one VBFLEET_LOG_DIR names (made when
// missing), so that scripts and tests keep their logs apart; else
// programFolder. Both front ends use it, so they write the same file.
QString compileLogFolder(const QString &programFolder);

class CompileLogWriter;
// The writer of "compile.log" in folder, or in fallbackFolder when folder
// cannot be written to. The one place that names the file.
CompileLogWriter compileLog(const QString &folder, const QString &fallbackFolder);

// Why a compile.log at path could not be written to; empty when it can.
// Tried rather than read from the permission bits: root passes every
// access() check, and on Windows the bits tell only the read-only attribute.
QString logNotWritable(const QString &path);

// Appends lines to the cumulative compile log. Nothing earlier is ever
// truncated, and a line is either in the file whole or not at all: a disk
// that fills up halfway through a write leaves the file as it was. Every
// write is made under a lock on the file, so that runs in other processes
// that share it never split one another's lines.
class CompileLogWriter {
public:
    CompileLogWriter();
    ~CompileLogWriter();
    CompileLogWriter(CompileLogWriter &&) noexcept;
    CompileLogWriter &operator=(CompileLogWriter &&) noexcept;

    // Uses path when its folder can be written to; otherwise the same file
    // name in fallbackFolder (an installed program's folder is read-only).
    void setFile(const QString &path, const QString &fallbackFolder = QString());
    QString path() const { return m_path; }
    // True when setFile chose the fallback folder.
    bool usesFallback() const { return m_usesFallback; }

    // False when the line could not be written; errorString() says why.
    bool writeLine(const QString &text);
    // Appends several lines in one write, so they stay together in the file
    // even when another process appends at the same time.
    bool writeLines(const QStringList &lines);

    // Between the two, the writes hold on to the file's lock, so that a
    // project's lines stay together however many writes they take.
    void beginGroup();
    void endGroup();

    // Why the last write failed; empty after a successful one.
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    bool m_usesFallback = false;
    std::unique_ptr<LockedAppend> m_group;
};

} // namespace vbfleet
