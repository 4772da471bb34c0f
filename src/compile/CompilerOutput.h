#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

class QFile;

namespace vbfleet {

// How much of a compiler's output is kept.
struct CompilerOutputLimits {
    qsizetype maxLineBytes = 64 * 1024;
    qint64 maxTotalBytes = 64 * 1024 * 1024;
};

// Splits the compiler's output into lines. A line ends at CR, CR LF or LF.
// Each line has its leading and trailing U+0020 removed (tabs stay); lines
// left empty are skipped.
//
// The output is read as a stream, so memory stays bounded whatever the
// compiler wrote: a line longer than maxLineBytes is cut and marked as cut,
// and after maxTotalBytes the rest is skipped with one line saying how much.
class CompilerOutputReader {
public:
    using Limits = CompilerOutputLimits;

    explicit CompilerOutputReader(const QByteArray &bytes, Limits limits = Limits());
    // Reads an output file. One that is missing has no lines. Anything that
    // is not a regular file (a folder, a FIFO, a link to a device) is not
    // read: its one line says so, as does the one line of a file that
    // cannot be opened.
    static CompilerOutputReader fromFile(const QString &path, Limits limits = Limits());

    CompilerOutputReader(CompilerOutputReader &&) noexcept;
    CompilerOutputReader &operator=(CompilerOutputReader &&) noexcept;
    ~CompilerOutputReader();

    // The next message line, or false at the end.
    bool next(QString &line);

    // Bytes of output passed over at the total cap; 0 when all was read.
    qint64 skippedBytes() const { return m_skipped; }

private:
    CompilerOutputReader(Limits limits);

    bool fill();
    QString finishLine(qsizetype begin, qsizetype end, bool cut);

    Limits m_limits;
    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0; // first unread byte of m_buffer
    qint64 m_taken = 0; // bytes taken from the source so far
    qint64 m_sourceSize = -1; // bytes in the source, when known
    bool m_sourceDone = false;
    bool m_skippingRest = false; // within a line that was cut
    bool m_skipReported = false;
    qint64 m_skipped = 0;
    QString m_notice; // a single line in place of the output
};

} // namespace vbfleet
