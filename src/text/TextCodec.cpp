#include "text/TextCodec.h"

#include "text/CodePage.h"

#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <cstring>

namespace vbfleet {

namespace {
// Read by evaluations running on several threads; set before they start.
std::atomic<int> g_configured {0};

constexpr char kBom[] = "\xEF\xBB\xBF";

int defaultCodePage()
{
    const int system = codepage::systemCodePage();
    // Our users' files come from Japanese Windows.
    return system > 0 ? system : 932;
}

bool startsWithNoCase(QStringView s, QLatin1StringView prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

int number(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 5)
        return 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const int n = digits.toInt();
    return n <= 65535 ? n : 0;
}

bool isAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: this runs over every project file of a refresh.
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (uchar(*p) >= 0x80)
            return false;
    }
    return true;
}

QByteArray encodeUtf8(QStringView text, bool *lossless)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes = encoder(text);
    if (lossless != nullptr)
        *lossless = !encoder.hasError();
    return bytes;
}

QString decodeUtf8(QByteArrayView bytes, bool *valid)
{
    // The caller has taken off the byte-order mark; what looks like another
    // one is a character of the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    *valid = !decoder.hasError();
    return text;
}
} // namespace

QString TextEncoding::name() const
{
    return TextCodec::codePageName(codePage);
}

int TextCodec::codePageFromName(QStringView name)
{
    const QStringView n = name.trimmed();
    if (n.isEmpty())
        return 0;
    if (const int plain = number(n))
        return plain;
    for (const char *prefix : {"windows-", "x-cp", "cp", "ms", "ibm-", "ibm"}) {
        const QLatin1StringView p(prefix);
        if (startsWithNoCase(n, p)) {
            if (const int numbered = number(n.mid(p.size())))
                return numbered;
        }
    }
    static const struct {
        const char *name;
        int codePage;
    } kAliases[] = {
        {"Shift_JIS", 932}, {"Shift-JIS", 932},    {"SJIS", 932},          {"windows-31j", 932},
        {"MS_Kanji", 932},  {"csWindows31J", 932}, {"Big5", 950},          {"Big-5", 950},
        {"GBK", 936},       {"GB2312", 936},       {"EUC-KR", 949},        {"KS_C_5601-1987", 949},
        {"GB18030", 54936}, {"EUC-JP", 20932},     {"ISO-2022-JP", 50220}, {"KOI8-R", 20866},
        {"KOI8-U", 21866},  {"UTF-8", 65001},      {"UTF8", 65001},
    };
    for (const auto &alias : kAliases) {
        if (n.compare(QLatin1StringView(alias.name), Qt::CaseInsensitive) == 0)
            return alias.codePage;
    }
    if (startsWithNoCase(n, QLatin1StringView("ISO-8859-"))) {
        const int part = number(n.mid(9));
        if (part >= 1 && part <= 16)
            return 28590 + part;
    }
    return 0;
}

QString TextCodec::codePageName(int codePage)
{
    if (codePage == TextEncoding::kUtf8)
        return QStringLiteral("UTF-8");
    return QStringLiteral("CP%1").arg(codePage);
}

bool TextCodec::configure(const QString &name)
{
    if (name.trimmed().isEmpty()) {
        g_configured = 0;
        return true;
    }
    const int codePage = codePageFromName(name);
    const bool usable = codePage == TextEncoding::kUtf8 || (codePage > 0 && codepage::isAvailable(codePage));
    g_configured = usable ? codePage : 0;
    return usable;
}

int TextCodec::legacyCodePage()
{
    const int configured = g_configured.load();
    return configured > 0 ? configured : defaultCodePage();
}

QString TextCodec::name()
{
    return codePageName(legacyCodePage());
}

DecodedText TextCodec::decodeFile(QByteArrayView bytes)
{
    DecodedText out;
    bool valid = true;
    if (bytes.startsWith(QByteArrayView(kBom, 3))) {
        out.text = decodeUtf8(bytes.sliced(3), &valid);
        out.encoding = TextEncoding {TextEncoding::kUtf8, true};
        out.lossless = valid;
        return out;
    }
    // Plain ASCII is in both; such a file was most likely written by a
    // Windows tool, and a name added later is saved the way they read it.
    // It is also the common case, and the cheapest to decode.
    if (isAscii(bytes)) {
        out.text = QString::fromLatin1(bytes.data(), bytes.size());
        const int legacy = legacyCodePage();
        if (legacy != 1200 && legacy != 1201)
            out.encoding = TextEncoding {legacy, false};
        return out;
    }
    out.text = decodeUtf8(bytes, &valid);
    if (valid)
        return out;
    out.encoding = legacyEncoding();
    if (out.encoding.isUtf8()) {
        out.lossless = false;
        return out;
    }
    out.text = codepage::decode(out.encoding.codePage, bytes, &out.lossless);
    return out;
}

QByteArray TextCodec::encodeFile(QStringView text, const TextEncoding &encoding, bool *lossless)
{
    if (encoding.isUtf8()) {
        QByteArray bytes = encodeUtf8(text, lossless);
        if (encoding.byteOrderMark)
            bytes.prepend(kBom, 3);
        return bytes;
    }
    return codepage::encode(encoding.codePage, text, lossless);
}

QByteArray TextCodec::encode(QStringView text, bool *lossless)
{
    int codePage = g_configured.load();
    if (codePage == 0)
        codePage = codepage::systemCodePage();
    if (codePage == 0 || codePage == TextEncoding::kUtf8)
        return encodeUtf8(text, lossless);
    return codepage::encode(codePage, text, lossless);
}

} // namespace vbfleet
