#include "text/CodePage.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace vbfleet::codepage {

namespace {

// ICU knows the Windows tables under several names; the first name that
// resolves wins. Where ICU's name for the bare number is a different table
// (IBM's 932, say), the Windows one is named first.
QList<QByteArray> candidateNames(int codePage)
{
    switch (codePage) {
    case 932:
        return {"windows-31j", "windows-932"};
    case 936:
        return {"windows-936", "GBK"};
    case 949:
        return {"windows-949"};
    case 950:
        return {"windows-950", "Big5"};
    case 1200:
        return {"UTF-16LE"};
    case 1201:
        return {"UTF-16BE"};
    case 10000:
        return {"macintosh"};
    case 20866:
        return {"KOI8-R"};
    case 21866:
        return {"KOI8-U"};
    case 20932:
    case 51932:
        return {"EUC-JP"};
    case 50220:
    case 50221:
    case 50222:
        return {"ISO-2022-JP"};
    case 51949:
        return {"EUC-KR"};
    case 54936:
        return {"GB18030"};
    case 65001:
        return {"UTF-8"};
    default:
        break;
    }
    if (codePage >= 28591 && codePage <= 28606)
        return {"ISO-8859-" + QByteArray::number(codePage - 28590)};
    const QByteArray number = QByteArray::number(codePage);
    return {"windows-" + number, "cp" + number, "ibm-" + number};
}

// ICU's tables for 932 come from IBM's 943, which exchanges three control
// codes (0x1A, 0x1C, 0x7F); Windows, where the files come from, maps every
// byte below 0x80 to itself. These turn ICU's mapping into Windows'.
bool exchangesControls(int codePage)
{
    return codePage == 932;
}

QString windowsControlsFromIcu(QString text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0x1C:
            c = QChar(0x1A);
            break;
        case 0x7F:
            c = QChar(0x1C);
            break;
        case 0x1A:
            c = QChar(0x7F);
            break;
        default:
            break;
        }
    }
    return text;
}

QString icuControlsFromWindows(QStringView view)
{
    QString text = view.toString();
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0x1A:
            c = QChar(0x1C);
            break;
        case 0x1C:
            c = QChar(0x7F);
            break;
        case 0x7F:
            c = QChar(0x1A);
            break;
        default:
            break;
        }
    }
    return text;
}

// What a code page resolved to: ICU's converter by its standard name; for
// the Unicode forms and Latin-1, Qt Core's own converter; for ISO 8859-16,
// the table below.
struct Resolved {
    // Opened once, with '?' as its substitute, and only ever cloned.
    const UConverter *icu = nullptr;
    std::optional<QStringConverter::Encoding> own;
    bool latin10 = false;
    bool ok() const { return icu != nullptr || own.has_value() || latin10; }
};

// ISO 8859-16 from 0xA0 up, which ICU's data here lacks; below 0xA0 every
// byte is its own character.
constexpr char16_t kLatin10High[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD,
    0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB,
    0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
    0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A,
    0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107,
    0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

QString latin10ToUnicode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b < 0xA0 ? char16_t(b) : kLatin10High[b - 0xA0]);
    }
    return text;
}

QByteArray latin10FromUnicode(QStringView text, qsizetype *invalid)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int byte = u < 0xA0 ? int(u) : -1;
        for (int i = 0; byte < 0 && i < 96; ++i) {
            if (kLatin10High[i] == u)
                byte = 0xA0 + i;
        }
        if (byte < 0) {
            byte = '?';
            ++*invalid;
        }
        *out++ = char(byte);
    }
    return bytes;
}

std::optional<QStringConverter::Encoding> ownEncoding(const char *standardName)
{
    static const struct {
        const char *name;
        QStringConverter::Encoding encoding;
    } own[] = {
        {"UTF-8", QStringConverter::Utf8},       {"UTF-16", QStringConverter::Utf16},
        {"UTF-16BE", QStringConverter::Utf16BE}, {"UTF-16LE", QStringConverter::Utf16LE},
        {"UTF-32", QStringConverter::Utf32},     {"UTF-32BE", QStringConverter::Utf32BE},
        {"UTF-32LE", QStringConverter::Utf32LE}, {"ISO-8859-1", QStringConverter::Latin1},
    };
    for (const auto &entry : own) {
        if (qstrcmp(standardName, entry.name) == 0)
            return entry.encoding;
    }
    return std::nullopt;
}

// An alias names one table under several standards; the MIME name is the
// one ICU opens by, IANA's where MIME has none. Where ICU lists a table
// twice, one a subset of the other, the larger one is used.
Resolved resolve(const char *name)
{
    // ICU gives "windows-874" no standard name; "TIS-620" is that table's.
    if (qstrcmp(name, "windows-874") == 0)
        name = "TIS-620";
    UErrorCode error = U_ZERO_ERROR;
    const char *standard = ucnv_getStandardName(name, "MIME", &error);
    if (U_FAILURE(error) || standard == nullptr) {
        error = U_ZERO_ERROR;
        standard = ucnv_getStandardName(name, "IANA", &error);
    }
    if (U_FAILURE(error) || standard == nullptr)
        return {};
    if (qstrcmp(standard, "GB2312") == 0 || qstrcmp(standard, "GB_2312-80") == 0)
        standard = "GBK";
    else if (qstrcmp(standard, "KSC_5601") == 0 || qstrcmp(standard, "EUC-KR") == 0 || qstrcmp(standard, "cp1363") == 0)
        standard = "windows-949";
    Resolved resolved;
    resolved.own = ownEncoding(standard);
    resolved.latin10 = qstrcmp(standard, "ISO-8859-16") == 0 || qstrcmp(standard, "latin10") == 0
        || qstrcmp(standard, "iso-ir-226") == 0;
    if (resolved.ok())
        return resolved;
    UConverter *icu = ucnv_open(standard, &error);
    if (icu == nullptr || U_FAILURE(error))
        return {};
    ucnv_setSubstChars(icu, "?", 1, &error);
    resolved.icu = icu;
    return resolved;
}

Resolved converterFor(int codePage)
{
    if (codePage <= 0 || codePage > 65535)
        return {};
    static QMutex mutex;
    static QHash<int, Resolved> known;
    QMutexLocker lock(&mutex);
    const auto found = known.constFind(codePage);
    if (found != known.constEnd())
        return *found;
    Resolved resolved;
    for (const QByteArray &name : candidateNames(codePage)) {
        resolved = resolve(name.constData());
        if (resolved.ok())
            break;
    }
    known.insert(codePage, resolved);
    return resolved;
}

// Counts the characters the substitution stands in for, then substitutes.
void countingSubstitute(const void *context, UConverterFromUnicodeArgs *args, const UChar *units, int32_t length,
                        UChar32 codePoint, UConverterCallbackReason reason, UErrorCode *error)
{
    if (reason <= UCNV_IRREGULAR)
        ++*static_cast<qsizetype *>(const_cast<void *>(context));
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, codePoint, reason, error);
}

// A converter of its own per call: no shift state leaks between files, and
// threads never share one.
class Converter {
public:
    explicit Converter(const UConverter *prototype)
    {
        UErrorCode error = U_ZERO_ERROR;
        m_converter = ucnv_clone(prototype, &error);
        if (U_FAILURE(error) && m_converter != nullptr) {
            ucnv_close(m_converter);
            m_converter = nullptr;
        }
    }
    ~Converter()
    {
        if (m_converter != nullptr)
            ucnv_close(m_converter);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Without flushing: the converter keeps an unfinished sequence at the
    // end, which the caller has it give up.
    QString toUnicode(QByteArrayView bytes)
    {
        if (m_converter == nullptr)
            return QString();
        QString text(bytes.size() + 2, Qt::Uninitialized);
        const char *source = bytes.data();
        const char *const sourceEnd = source + bytes.size();
        qsizetype written = 0;
        for (;;) {
            auto *const begin = reinterpret_cast<UChar *>(text.data());
            UChar *target = begin + written;
            UErrorCode error = U_ZERO_ERROR;
            ucnv_toUnicode(m_converter, &target, begin + text.size(), &source, sourceEnd, nullptr, false, &error);
            if (U_FAILURE(error) && error != U_BUFFER_OVERFLOW_ERROR)
                break;
            written = target - begin;
            if (source >= sourceEnd)
                break;
            text.resize(text.size() * 2);
        }
        text.resize(written);
        return text;
    }

    QByteArray fromUnicode(QStringView text)
    {
        if (m_converter == nullptr)
            return QByteArray();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_setFromUCallBack(m_converter, countingSubstitute, &m_invalid, nullptr, nullptr, &error);
        QByteArray bytes(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(m_converter)),
                         Qt::Uninitialized);
        const auto *source = reinterpret_cast<const UChar *>(text.utf16());
        const UChar *const sourceEnd = source + text.size();
        qsizetype written = 0;
        for (;;) {
            char *const begin = bytes.data();
            char *target = begin + written;
            error = U_ZERO_ERROR;
            ucnv_fromUnicode(m_converter, &target, begin + bytes.size(), &source, sourceEnd, nullptr, false, &error);
            written = target - begin;
            if ((U_FAILURE(error) && error != U_BUFFER_OVERFLOW_ERROR) || source >= sourceEnd)
                break;
            bytes.resize(bytes.size() * 2);
        }
        bytes.resize(written);
        return bytes;
    }

    qsizetype invalidChars() const { return m_invalid; }

private:
    UConverter *m_converter = nullptr;
    qsizetype m_invalid = 0;
};

// Qt's converters read a byte-order mark as a character, as ICU's do.
constexpr QStringConverter::Flags kOwnFlags = QStringConverter::Flag::ConvertInitialBom;

} // namespace

bool isAvailable(int codePage)
{
    return converterFor(codePage).ok();
}

QString decode(int codePage, QByteArrayView bytes, bool *lossless)
{
    const Resolved resolved = converterFor(codePage);
    if (!resolved.ok()) {
        if (lossless != nullptr)
            *lossless = bytes.isEmpty();
        return QString(bytes.size(), QChar::ReplacementCharacter);
    }
    const bool wide = codePage == 1200 || codePage == 1201;
    if (wide) {
        QStringDecoder decoder(*resolved.own, kOwnFlags);
        const QString text = decoder.decode(bytes);
        if (lossless != nullptr)
            *lossless = bytes.size() % 2 == 0 && !text.contains(QChar::ReplacementCharacter);
        return text;
    }
    // The converter silently keeps a lead byte at the very end, waiting for
    // its second half; a closing line feed makes it give that byte up as a
    // replacement character.
    QByteArray terminated;
    terminated.reserve(bytes.size() + 1);
    terminated.append(bytes.constData(), bytes.size());
    terminated.append('\n');
    QString text;
    bool invalid = false;
    if (resolved.own) {
        QStringDecoder decoder(*resolved.own, kOwnFlags);
        text = decoder.decode(terminated);
        invalid = decoder.hasError();
    } else if (resolved.latin10) {
        text = latin10ToUnicode(terminated);
    } else {
        // ICU replaces undecodable bytes without counting them.
        text = Converter(resolved.icu).toUnicode(terminated);
    }
    const bool closed = text.endsWith(u'\n');
    if (closed)
        text.chop(1);
    if (exchangesControls(codePage))
        text = windowsControlsFromIcu(std::move(text));
    if (lossless != nullptr)
        *lossless = closed && !invalid && !text.contains(QChar::ReplacementCharacter);
    return text;
}

QByteArray encode(int codePage, QStringView text, bool *lossless)
{
    const Resolved resolved = converterFor(codePage);
    if (!resolved.ok()) {
        if (lossless != nullptr)
            *lossless = text.isEmpty();
        return QByteArray();
    }
    const QString icuText = exchangesControls(codePage) ? icuControlsFromWindows(text) : QString();
    const QStringView input = exchangesControls(codePage) ? QStringView(icuText) : text;
    QByteArray bytes;
    bool invalid = false;
    if (resolved.own) {
        QStringEncoder encoder(*resolved.own, kOwnFlags);
        bytes = encoder.encode(input);
        invalid = encoder.hasError();
    } else if (resolved.latin10) {
        qsizetype count = 0;
        bytes = latin10FromUnicode(input, &count);
        invalid = count != 0;
    } else {
        Converter converter(resolved.icu);
        bytes = converter.fromUnicode(input);
        invalid = converter.invalidChars() != 0;
    }
    if (lossless != nullptr) {
        // ICU writes a best-fit byte for some characters ("¥" as "\" in
        // 932) without counting it; only a round trip tells.
        bool back = true;
        *lossless = !invalid && decode(codePage, bytes, &back) == text && back;
    }
    return bytes;
}

int systemCodePage()
{
    return 0;
}

} // namespace vbfleet::codepage
