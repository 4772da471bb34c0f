/*
 * Converts text through one process-wide QTextCodec, kept together with a flag for UTF-8.
 * configure sets both; if it has not run, the first use of codec() installs the locale's codec.
 */
#include "services/TextCodec.h"

#include <QTextCodec>

#include <atomic>

namespace vbfleet {

namespace {
// Read by evaluations running on several threads; set before they start.
std::atomic<QTextCodec *> g_codec{nullptr};
std::atomic<bool> g_isUtf8{false};

void setCodec(QTextCodec *codec)
{
    g_isUtf8 = codec->mibEnum() == 106;
    g_codec = codec;
}
} // namespace

QTextCodec *TextCodec::codec()
{
    if (QTextCodec *c = g_codec.load())
        return c;
    static QTextCodec *const system = [] {
        QTextCodec *c = QTextCodec::codecForLocale();
        setCodec(c);
        return c;
    }();
    return g_codec.load() ? g_codec.load() : system;
}

bool TextCodec::configure(const QString &name)
{
    if (name.trimmed().isEmpty()) {
        setCodec(QTextCodec::codecForLocale());
        return true;
    }
    QTextCodec *named = QTextCodec::codecForName(name.trimmed().toLatin1());
    setCodec(named != nullptr ? named : QTextCodec::codecForLocale());
    return named != nullptr;
}

QString TextCodec::name()
{
    return QString::fromLatin1(codec()->name());
}

QString TextCodec::decode(const QByteArray &bytes)
{
    // This call has to precede the flag test: on first use it is what sets g_isUtf8.
    QTextCodec *c = codec();
    // The common Linux case skips the codec's state machine.
    if (g_isUtf8)
        return QString::fromUtf8(bytes);
    return c->toUnicode(bytes);
}

QByteArray TextCodec::encode(const QString &text, bool *lossless)
{
    QTextCodec *c = codec();
    QTextCodec::ConverterState state;
    const QByteArray bytes = c->fromUnicode(text.constData(), int(text.size()), &state);
    // Bytes are returned even when characters were lost, so a caller that needs an exact copy has
    // to pass lossless and check it.
    if (lossless != nullptr)
        *lossless = state.invalidChars == 0;
    return bytes;
}

} // namespace vbfleet
