#include "text/CodePage.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>

namespace vbfleet::codepage {

namespace {

void report(bool *lossless, bool value)
{
    if (lossless != nullptr)
        *lossless = value;
}

// Decodes with the given flags; an empty result with an error code when the
// system refused.
QString toUtf16(UINT codePage, DWORD flags, QByteArrayView bytes, DWORD *error)
{
    const int size = int(bytes.size());
    const int needed = MultiByteToWideChar(codePage, flags, bytes.constData(), size, nullptr, 0);
    if (needed <= 0) {
        *error = GetLastError();
        return QString();
    }
    QString text(needed, Qt::Uninitialized);
    const int written = MultiByteToWideChar(codePage, flags, bytes.constData(), size,
                                            reinterpret_cast<wchar_t *>(text.data()), needed);
    if (written <= 0) {
        *error = GetLastError();
        return QString();
    }
    text.truncate(written);
    *error = 0;
    return text;
}

QByteArray toBytes(UINT codePage, DWORD flags, QStringView text, BOOL *usedDefault, DWORD *error)
{
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = int(text.size());
    const int needed = WideCharToMultiByte(codePage, flags, wide, size, nullptr, 0, nullptr, usedDefault);
    if (needed <= 0) {
        *error = GetLastError();
        return QByteArray();
    }
    QByteArray bytes(needed, Qt::Uninitialized);
    const int written = WideCharToMultiByte(codePage, flags, wide, size, bytes.data(), needed, nullptr, usedDefault);
    if (written <= 0) {
        *error = GetLastError();
        return QByteArray();
    }
    bytes.truncate(written);
    *error = 0;
    return bytes;
}

// Byte by byte after a strict conversion failed: every character that the
// code page cannot decode becomes U+FFFD, as on Linux, rather than the code
// page's own default character (U+30FB in 932), which is also a real one.
QString decodeEach(UINT codePage, QByteArrayView bytes)
{
    CPINFO info {};
    const bool doubleByte = GetCPInfo(codePage, &info) != 0 && info.MaxCharSize == 2;
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const qsizetype length = doubleByte && IsDBCSLeadByteEx(codePage, byte) ? 2 : 1;
        if (i + length > bytes.size()) {
            text += QChar::ReplacementCharacter;
            ++i;
            continue;
        }
        DWORD error = 0;
        const QString one = toUtf16(codePage, MB_ERR_INVALID_CHARS, bytes.sliced(i, length), &error);
        if (error == 0) {
            text += one;
            i += length;
            continue;
        }
        text += QChar::ReplacementCharacter;
        // Every double-byte code page's trail bytes are 0x40 or above: a lower
        // one is a character of its own and is read again.
        const bool trailIsOwnCharacter = length == 2 && static_cast<unsigned char>(bytes[i + 1]) < 0x40;
        i += trailIsOwnCharacter ? 1 : length;
    }
    return text;
}

} // namespace

bool isAvailable(int codePage)
{
    return codePage > 0 && codePage <= 65535 && IsValidCodePage(UINT(codePage)) != 0;
}

QString decode(int codePage, QByteArrayView bytes, bool *lossless)
{
    if (bytes.isEmpty()) {
        report(lossless, true);
        return QString();
    }
    if (!isAvailable(codePage) || bytes.size() > INT_MAX) {
        report(lossless, false);
        return QString(bytes.size(), QChar::ReplacementCharacter);
    }
    const UINT cp = UINT(codePage);
    DWORD error = 0;
    // Strict first, so that a byte without a character is noticed; then
    // again with the system's replacement characters.
    QString text = toUtf16(cp, MB_ERR_INVALID_CHARS, bytes, &error);
    if (error == 0) {
        report(lossless, true);
        return text;
    }
    if (error == ERROR_NO_UNICODE_TRANSLATION) {
        CPINFO info {};
        if (GetCPInfo(cp, &info) != 0 && info.MaxCharSize <= 2) {
            report(lossless, false);
            return decodeEach(cp, bytes);
        }
    }
    // Some code pages (the ISO-2022 and ISCII ones) accept no flags at all;
    // the longer multi-byte ones replace with U+FFFD themselves.
    const bool strictRefused = error == ERROR_INVALID_FLAGS;
    text = toUtf16(cp, 0, bytes, &error);
    if (error != 0) {
        report(lossless, false);
        return QString(bytes.size(), QChar::ReplacementCharacter);
    }
    report(lossless, strictRefused && !text.contains(QChar::ReplacementCharacter));
    return text;
}

QByteArray encode(int codePage, QStringView text, bool *lossless)
{
    if (text.isEmpty()) {
        report(lossless, true);
        return QByteArray();
    }
    if (!isAvailable(codePage) || text.size() > INT_MAX) {
        report(lossless, false);
        return QByteArray();
    }
    const UINT cp = UINT(codePage);
    DWORD error = 0;
    if (cp == CP_UTF8) {
        // UTF-8 takes no default character; only a lone surrogate is lost.
        QByteArray bytes = toBytes(cp, WC_ERR_INVALID_CHARS, text, nullptr, &error);
        if (error == 0) {
            report(lossless, true);
            return bytes;
        }
        report(lossless, false);
        return toBytes(cp, 0, text, nullptr, &error);
    }
    // Without WC_NO_BEST_FIT_CHARS the system writes a look-alike ("A" for
    // "Å") and calls that a success; the default character tells of a loss.
    BOOL usedDefault = FALSE;
    QByteArray bytes = toBytes(cp, WC_NO_BEST_FIT_CHARS, text, &usedDefault, &error);
    if (error == 0) {
        report(lossless, usedDefault == FALSE);
        return bytes;
    }
    // Code pages that accept neither flags nor a default-character report:
    // only a round trip tells whether everything arrived.
    bytes = toBytes(cp, 0, text, nullptr, &error);
    if (error != 0) {
        report(lossless, false);
        return QByteArray();
    }
    if (lossless != nullptr) {
        bool back = false;
        *lossless = decode(codePage, bytes, &back) == text && back;
    }
    return bytes;
}

int systemCodePage()
{
    return int(GetACP());
}

} // namespace vbfleet::codepage
