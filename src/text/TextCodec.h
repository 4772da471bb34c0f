#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace vbfleet {

// How one file's text is stored on disk.
struct TextEncoding {
    static constexpr int kUtf8 = 65001;

    int codePage = kUtf8; // a Windows code page number; 65001 is UTF-8
    bool byteOrderMark = false; // UTF-8 that starts with a byte-order mark

    bool isUtf8() const { return codePage == kUtf8; }
    // "UTF-8", "CP932"...
    QString name() const;
    bool operator==(const TextEncoding &) const = default;
};

struct DecodedText {
    QString text;
    TextEncoding encoding;
    // False when some bytes had no character and were replaced by U+FFFD.
    bool lossless = true;
};

// The one place that decides how text files are encoded. Files written on
// Windows come in the legacy code page of their system, newer ones in UTF-8;
// each file is decoded by what its bytes are, so a list and the projects it
// names may differ.
class TextCodec {
public:
    // The code page number of a name as users write it ("CP932", "932",
    // "Shift_JIS", "MS932", "windows-31j", "Big5", "UTF-8"...); 0 when the
    // name is none.
    static int codePageFromName(QStringView name);
    static QString codePageName(int codePage);

    // Sets the legacy code page from the "CodePage" setting; an empty name
    // restores the default. Returns false when the name is unknown or the
    // system cannot convert it; the default is used then.
    static bool configure(const QString &name);
    // Used for files that are not UTF-8 and for new files: the configured
    // one, else the system's ANSI code page on Windows, else 932.
    static int legacyCodePage();
    static TextEncoding legacyEncoding() { return TextEncoding {legacyCodePage(), false}; }
    // The name of the legacy code page.
    static QString name();

    // A whole file: a byte-order mark means UTF-8 (the mark is dropped),
    // bytes that are valid UTF-8 are UTF-8, anything else is in the legacy
    // code page.
    static DecodedText decodeFile(QByteArrayView bytes);
    static QString decode(QByteArrayView bytes) { return decodeFile(bytes).text; }
    // A whole file in the given encoding, its byte-order mark first; sets
    // *lossless to false when a character cannot be stored in it.
    static QByteArray encodeFile(QStringView text, const TextEncoding &encoding, bool *lossless = nullptr);

    // Text the program writes for itself (the compile log): the configured
    // code page, else the system's own (UTF-8 outside Windows).
    static QByteArray encode(QStringView text, bool *lossless = nullptr);
};

// A file that decoded only with replacement characters, for the one report
// of a load.
struct UndecodedFile {
    QString path;
    TextEncoding encoding;
};

} // namespace vbfleet
