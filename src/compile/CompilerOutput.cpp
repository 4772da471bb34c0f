#include "compile/CompilerOutput.h"

#include "text/Messages.h"
#include "text/TextCodec.h"
#include "text/TextLines.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vbfleet {

namespace {
constexpr qsizetype kChunkBytes = 64 * 1024;

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 バイト").arg(bytes);
}

QString cutMark(qsizetype maxLineBytes)
{
    return msg::lineCut(sizeText(maxLineBytes));
}

#ifdef Q_OS_UNIX
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("フォルダ");
    if (S_ISFIFO(mode))
        return QStringLiteral("FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("ソケット");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("デバイス");
    return QStringLiteral("特殊ファイル");
}
#endif
} // namespace

CompilerOutputReader::CompilerOutputReader(Limits limits)
    : m_limits(limits)
{
    m_limits.maxLineBytes = qMax<qsizetype>(m_limits.maxLineBytes, 1);
    m_limits.maxTotalBytes = qMax<qint64>(m_limits.maxTotalBytes, 0);
}

CompilerOutputReader::CompilerOutputReader(const QByteArray &bytes, Limits limits)
    : CompilerOutputReader(limits)
{
    m_sourceSize = bytes.size();
    m_taken = qMin<qint64>(bytes.size(), m_limits.maxTotalBytes);
    m_buffer = bytes.left(qsizetype(m_taken));
    m_sourceDone = true;
}

CompilerOutputReader::CompilerOutputReader(CompilerOutputReader &&) noexcept = default;
CompilerOutputReader &CompilerOutputReader::operator=(CompilerOutputReader &&) noexcept = default;
CompilerOutputReader::~CompilerOutputReader() = default;

CompilerOutputReader CompilerOutputReader::fromFile(const QString &path, Limits limits)
{
    CompilerOutputReader reader(limits);
    reader.m_sourceDone = true;
    auto file = std::make_unique<QFile>();
#ifdef Q_OS_UNIX
    // Non-blocking, so that a FIFO at the path cannot hold us in open();
    // the type is checked on what was opened, not on the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT)
            reader.m_notice = msg::outputUnreadable(QString::fromLocal8Bit(std::strerror(errno)));
        return reader;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reader.m_notice = msg::outputNotAFile(kindOf(st.st_mode));
        ::close(fd);
        return reader;
    }
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reader.m_notice = msg::outputUnreadable(file->errorString());
        return reader;
    }
    reader.m_sourceSize = st.st_size;
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return reader;
    if (!info.isFile()) {
        reader.m_notice
            = msg::outputNotAFile(info.isDir() ? QStringLiteral("フォルダ") : QStringLiteral("特殊ファイル"));
        return reader;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly)) {
        reader.m_notice = msg::outputUnreadable(file->errorString());
        return reader;
    }
    reader.m_sourceSize = file->size();
#endif
    reader.m_file = std::move(file);
    reader.m_sourceDone = false;
    return reader;
}

// Reads the next chunk behind what is buffered; false when nothing came,
// and then the source is done.
bool CompilerOutputReader::fill()
{
    if (m_sourceDone)
        return false;
    const qint64 room = m_limits.maxTotalBytes - m_taken;
    if (room <= 0) {
        m_sourceDone = true;
        return false;
    }
    // Drop what has been handed out, so the buffer holds one line at most.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const auto want = qsizetype(qMin<qint64>(kChunkBytes, room));
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + want);
    const qint64 n = m_file->read(m_buffer.data() + old, want);
    m_buffer.resize(old + qMax<qint64>(n, 0));
    if (n <= 0) {
        m_sourceDone = true;
        m_file.reset();
        return false;
    }
    m_taken += n;
    return true;
}

QString CompilerOutputReader::finishLine(qsizetype begin, qsizetype end, bool cut)
{
    const QString text = TextCodec::decode(QByteArray::fromRawData(m_buffer.constData() + begin, end - begin));
    const QStringView trimmed = trimSpaces(text);
    if (!cut)
        return trimmed.toString();
    // Even a cut line that starts blank says so: there was more in it.
    return trimmed.isEmpty() ? cutMark(m_limits.maxLineBytes)
                             : trimmed.toString() + u' ' + cutMark(m_limits.maxLineBytes);
}

bool CompilerOutputReader::next(QString &line)
{
    if (!m_notice.isEmpty()) {
        line = std::exchange(m_notice, QString());
        return true;
    }
    for (;;) {
        // Look for the end of the line that starts at m_pos.
        qsizetype end = m_pos;
        const qsizetype size = m_buffer.size();
        const char *data = m_buffer.constData();
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;

        if (end == size) {
            // No line end buffered yet.
            const qsizetype pending = size - m_pos;
            if (m_skippingRest) {
                m_pos = size;
                if (!m_sourceDone) {
                    fill();
                    continue;
                }
            } else if (pending > m_limits.maxLineBytes) {
                const QString text = finishLine(m_pos, m_pos + m_limits.maxLineBytes, true);
                m_pos = size;
                m_skippingRest = true;
                line = text;
                return true;
            } else if (!m_sourceDone) {
                // fill() moves the buffer: look again from the start.
                fill();
                continue;
            } else if (pending > 0) {
                // The last line, without a line end. When the total cap
                // stopped the reading in its middle, the row that follows
                // tells so.
                const QString text = finishLine(m_pos, size, false);
                m_pos = size;
                if (!text.isEmpty()) {
                    line = text;
                    return true;
                }
            }
            if (!m_skipReported && m_taken >= m_limits.maxTotalBytes && m_sourceSize > m_taken) {
                m_skipReported = true;
                m_skipped = m_sourceSize - m_taken;
                line = msg::outputSkipped(sizeText(m_limits.maxTotalBytes), m_skipped);
                return true;
            }
            return false;
        }

        // A CR LF split between two reads leaves an empty line behind the
        // CR, which is skipped like any other.
        const qsizetype lineBegin = m_pos;
        const bool wasSkipping = std::exchange(m_skippingRest, false);
        m_pos = end;
        if (m_pos < m_buffer.size() && m_buffer[m_pos] == '\r')
            ++m_pos;
        if (m_pos < m_buffer.size() && m_buffer[m_pos] == '\n')
            ++m_pos;
        if (wasSkipping)
            continue;
        const bool cut = end - lineBegin > m_limits.maxLineBytes;
        const QString text = finishLine(lineBegin, cut ? lineBegin + m_limits.maxLineBytes : end, cut);
        if (!text.isEmpty()) {
            line = text;
            return true;
        }
    }
}

} // namespace vbfleet
