#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace vbfleet {

// Splits the compiler's output into lines. A line ends at CR, CR LF or LF.
// Each line has its leading and trailing U+0020 removed (tabs stay); lines
// left empty are skipped.
class CompilerOutputReader
{
public:
    explicit CompilerOutputReader(const QByteArray &bytes);
    // Reads an output file; one that is missing or unreadable has no lines.
    static CompilerOutputReader fromFile(const QString &path);

    // The next message line, or false at the end.
    bool next(QString &line);

private:
    QString m_text;
    qsizetype m_pos = 0;
};

QStringView trimSpaces(QStringView text);

} // namespace vbfleet
