// Compile list files: decoding by what the bytes are, then the lines. What
// was read must come back the same after writing it out again.
#include "list/CompileListFile.h"
#include "text/TextCodec.h"

#include <cstdint>
#include <cstdlib>

using namespace vbfleet;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Lists written on Japanese Windows: the multi-byte code page is the
    // interesting one.
    TextCodec::configure(QStringLiteral("CP932"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const DecodedText decoded = decodeCompileList(bytes);
    const QList<CompileListLine> lines = parseCompileList(decoded.text);
    const qsizetype undecoded = firstUndecodedLine(lines);

    for (const CompileListLine &line : lines) {
        if (line.key.isEmpty() || line.key.contains(u'=') || line.key.contains(u'\r') || line.key.contains(u'\n')
            || line.text.contains(u'\r') || line.text.contains(u'\n'))
            std::abort();
    }
    if (undecoded >= 0)
        return 0;

    // Written as the list file writer writes it, in the encoding it was read in.
    QString text;
    for (const CompileListLine &line : lines)
        text += line.key + u'=' + line.text + QStringLiteral("\r\n");
    bool lossless = true;
    const QByteArray again = TextCodec::encodeFile(text, decoded.encoding, &lossless);
    if (!lossless)
        return 0;
    // Legacy bytes that happen to be valid UTF-8 are read as UTF-8: the
    // encoding is told by the bytes alone, so such a list cannot come back
    // the same. Everything else must.
    const DecodedText reread = decodeCompileList(again);
    if (!(reread.encoding == decoded.encoding))
        return 0;
    if (parseCompileList(reread.text) != lines)
        std::abort();
    return 0;
}
