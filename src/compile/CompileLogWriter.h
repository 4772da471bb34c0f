#pragma once

#include <QString>
#include <QStringList>

namespace vbfleet {

// The folder of compile.log: the one VBFLEET_LOG_DIR names (made when
// missing), so that scripts and tests keep their logs apart; else
// programFolder. Both front ends use it, so they write the same file.
QString compileLogFolder(const QString &programFolder);

class CompileLogWriter;
// The writer of "compile.log" in folder, or in fallbackFolder when folder
// cannot be written to. The one place that names the file.
CompileLogWriter compileLog(const QString &folder, const QString &fallbackFolder);

// Appends lines to the cumulative compile log. Nothing earlier is ever
// truncated, and a line is either in the file whole or not at all: a disk
// that fills up halfway through a write leaves the file as it was.
class CompileLogWriter {
public:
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

    // Why the last write failed; empty after a successful one.
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    bool m_usesFallback = false;
};

} // namespace vbfleet
