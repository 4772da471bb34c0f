#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Conversion to and from the legacy Windows code pages, by code page number
// (932, 950, 1252...). TextCodec decides which code page a file uses; this is
// only the converter under it: ICU on Linux, the Win32 API on Windows.
namespace vbfleet::codepage {

// True when the system can convert with that code page.
bool isAvailable(int codePage);

// Decodes bytes; sets *lossless to false when a byte sequence had no
// character and was replaced.
QString decode(int codePage, QByteArrayView bytes, bool *lossless = nullptr);

// Encodes text; sets *lossless to false when a character has no
// representation in the code page.
QByteArray encode(int codePage, QStringView text, bool *lossless = nullptr);

// The system's ANSI code page on Windows; 0 elsewhere, where there is none.
int systemCodePage();

} // namespace vbfleet::codepage
