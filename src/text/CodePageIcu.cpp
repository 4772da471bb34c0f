#include "text/CodePage.h"

#include <QHash>
#include <QMutex>
#include <QTextCodec>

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

QTextCodec *codecFor(int codePage)
{
    if (codePage <= 0 || codePage > 65535)
        return nullptr;
    static QMutex mutex;
    static QHash<int, QTextCodec *> known;
    QMutexLocker lock(&mutex);
    const auto found = known.constFind(codePage);
    if (found != known.constEnd())
        return *found;
    QTextCodec *codec = nullptr;
    for (const QByteArray &name : candidateNames(codePage)) {
        codec = QTextCodec::codecForName(name);
        if (codec != nullptr)
            break;
    }
    known.insert(codePage, codec);
    return codec;
}

} // namespace

bool isAvailable(int codePage)
{
    return codecFor(codePage) != nullptr;
}

QString decode(int codePage, QByteArrayView bytes, bool *lossless)
{
    QTextCodec *codec = codecFor(codePage);
    if (codec == nullptr) {
        if (lossless != nullptr)
            *lossless = bytes.isEmpty();
        return QString(bytes.size(), QChar::ReplacementCharacter);
    }
    // A state of its own per call: no shift state leaks between files, and
    // threads never share a converter.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const bool wide = codePage == 1200 || codePage == 1201;
    if (wide) {
        const QString text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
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
    QString text = codec->toUnicode(terminated.constData(), int(terminated.size()), &state);
    const bool closed = text.endsWith(u'\n');
    if (closed)
        text.chop(1);
    if (exchangesControls(codePage))
        text = windowsControlsFromIcu(std::move(text));
    if (lossless != nullptr) {
        // ICU replaces undecodable bytes without counting them.
        *lossless = closed && state.invalidChars == 0 && !text.contains(QChar::ReplacementCharacter);
    }
    return text;
}

QByteArray encode(int codePage, QStringView text, bool *lossless)
{
    QTextCodec *codec = codecFor(codePage);
    if (codec == nullptr) {
        if (lossless != nullptr)
            *lossless = text.isEmpty();
        return QByteArray();
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString icuText = exchangesControls(codePage) ? icuControlsFromWindows(text) : QString();
    const QStringView input = exchangesControls(codePage) ? QStringView(icuText) : text;
    const QByteArray bytes = codec->fromUnicode(input.constData(), int(input.size()), &state);
    if (lossless != nullptr) {
        // ICU writes a best-fit byte for some characters ("¥" as "\" in
        // 932) without counting it; only a round trip tells.
        bool back = true;
        *lossless = state.invalidChars == 0 && decode(codePage, bytes, &back) == text && back;
    }
    return bytes;
}

int systemCodePage()
{
    return 0;
}

} // namespace vbfleet::codepage
