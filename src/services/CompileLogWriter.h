#pragma once

#include <QString>
#include <QStringList>

namespace vbfleet {

// Appends lines to the cumulative compile log. Nothing earlier is ever
// truncated, and each line is on disk before writeLine returns.
class CompileLogWriter {
public:
    // Uses path when its folder can be written to; otherwise the same file
    // name in fallbackFolder (an installed program's folder is read-only).
    void setFile(const QString &path, const QString &fallbackFolder = QString());
    QString path() const { return m_path; }

    // False when the line could not be written.
    bool writeLine(const QString &text);
    // Appends several lines in one write, so they stay together in the file
    // even when another process appends at the same time.
    bool writeLines(const QStringList &lines);

private:
    QString m_path;
};

} // namespace vbfleet
