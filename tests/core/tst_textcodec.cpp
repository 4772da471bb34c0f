/*
 * Checks how text becomes bytes and comes back: in a given code page, by a code page name that a
 * user writes, and for a whole file whose encoding is found from its bytes. Functions ending in
 * _data fill a table, and the test of the same name runs once per row of it. TextCodec::configure
 * sets a legacy code page that stays in force between calls and that decodeFile falls back to, so
 * the tests share that state and cleanup resets it. The last test follows unreadable bytes from
 * evaluateProject to the message built from them.
 */
#include "PinnedTexts.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/CompileListFile.h"
#include "text/CodePage.h"
#include "text/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

// Qt Test finds the private slots through the meta-object. It recognises cleanup and the _data
// suffix by name, so renaming a test means renaming its data function with it.
class TestTextCodec : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void codePageRoundTrips_data();
    void codePageRoundTrips();
    void unrepresentableCharacterIsNotLossless_data();
    void unrepresentableCharacterIsNotLossless();
    void undecodableBytesAreNotLossless_data();
    void undecodableBytesAreNotLossless();
    void shiftStateDoesNotCarryOver();

    void namesUsersWrite_data();
    void namesUsersWrite();
    void unknownOrUnavailableNameKeepsDefault();

    void fileEncodingIsDecidedPerFile_data();
    void fileEncodingIsDecidedPerFile();
    void fileIsWrittenBackAsRead_data();
    void fileIsWrittenBackAsRead();
    void undecodableProjectFileIsNotedOnce();
};

// Runs after each test function, and after each row of one with data, so that a code page
// configured by one row cannot decide the next. An empty name selects the default.
void TestTextCodec::cleanup()
{
    TextCodec::configure(QString());
}

// QFETCH finds a column by name and type, so both must match the fetches in codePageRoundTrips.
// Each row is converted in both directions, so its text and bytes must determine each other.
void TestTextCodec::codePageRoundTrips_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // The characters that tell a code page's Windows table from its look-alikes.
    QTest::newRow("932 NEC circled digit") << 932 << QStringLiteral("①プロジェクト")
                                           << QByteArray("\x87\x40\x83\x76\x83\x8d\x83\x57\x83\x46\x83\x4e\x83\x67");
    // Each control character must keep its own value both ways: 1A stays 1A, 1C stays 1C and 7F
    // stays 7F.
    QTest::newRow("932 control codes as Windows maps them")
        << 932 << QStringLiteral("a\x1A\x1C\x7F\u3042") << QByteArray("a\x1A\x1C\x7F\x82\xA0");
    QTest::newRow("932 IBM extension") << 932 << QStringLiteral("ⅰ") << QByteArray("\xFA\x40");
    // Other Shift_JIS tables read 81 60 as the wave dash U+301C; here it must be the fullwidth
    // tilde U+FF5E.
    QTest::newRow("932 fullwidth backslash, tilde") << 932 << QStringLiteral("＼～") << QByteArray("\x81\x5F\x81\x60");
    // Three bytes here are 5C, but just the middle one is a backslash: the first is the second
    // half of 83 5C, the last that of 95 5C. A search for path separators has to look at decoded
    // text, not at bytes.
    QTest::newRow("932 trail byte 0x5C") << 932 << QStringLiteral("ソース\\表")
                                         << QByteArray("\x83\x5C\x81\x5B\x83\x58\\\x95\x5C");
    QTest::newRow("950 trail byte 0x5C") << 950 << QStringLiteral("許功") << QByteArray("\xB3\x5C\xA5\x5C");
    QTest::newRow("936") << 936 << QStringLiteral("中文") << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("949") << 949 << QStringLiteral("한국") << QByteArray("\xC7\xD1\xB1\xB9");
    QTest::newRow("1252 euro") << 1252 << QStringLiteral("€é") << QByteArray("\x80\xE9");
    QTest::newRow("874 euro") << 874 << QStringLiteral("€ก") << QByteArray("\x80\xA1");
    QTest::newRow("1251") << 1251 << QStringLiteral("Ж") << QByteArray("\xC6");
    QTest::newRow("437") << 437 << QStringLiteral("é") << QByteArray("\x82");
    QTest::newRow("28591") << 28591 << QStringLiteral("é\u00A0") << QByteArray("\xE9\xA0");
#ifndef Q_OS_WIN
    // A table of our own where ICU's data has none; Wine's system has none either.
    QTest::newRow("28606 comma below, euro") << 28606 << QStringLiteral("ȘțĂ€") << QByteArray("\xAA\xFE\xC3\xA4");
#endif
}

void TestTextCodec::codePageRoundTrips()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    // Asked first, so that a missing converter fails here and not as a puzzling difference in
    // bytes.
    QVERIFY(codepage::isAvailable(codePage));
    bool lossless = false;
    QCOMPARE(codepage::encode(codePage, text, &lossless), bytes);
    QVERIFY(lossless);
    // Set back to false, or the true left by encode would hide a decode that never sets the flag.
    lossless = false;
    QCOMPARE(codepage::decode(codePage, bytes, &lossless), text);
    QVERIFY(lossless);
}

void TestTextCodec::unrepresentableCharacterIsNotLossless_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");

    // The emoji lies outside the 16-bit range and takes two QChars; the letter before it converts,
    // so one lost character has to be enough to clear the flag.
    QTest::newRow("932 emoji") << 932 << QStringLiteral("a\U0001F600");
    // Written as "\" by a best-fit table: a different name when read back.
    QTest::newRow("932 yen sign") << 932 << QStringLiteral("¥");
    QTest::newRow("1252 kanji") << 1252 << QStringLiteral("中");
#ifndef Q_OS_WIN
    QTest::newRow("28606 Greek") << 28606 << QStringLiteral("Ω");
#endif
    // With no converter at all, even plain ASCII counts as lost.
    QTest::newRow("unknown code page") << 1 << QStringLiteral("a");
}

void TestTextCodec::unrepresentableCharacterIsNotLossless()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    // Starts as true, the opposite of the round trip test, so that a call that leaves the flag
    // alone fails.
    bool lossless = true;
    codepage::encode(codePage, text, &lossless);
    QVERIFY(!lossless);
}

void TestTextCodec::undecodableBytesAreNotLossless_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("932 unassigned") << 932 << QByteArray("a\x85\x40");
    // 83 begins a two-byte character and the input ends there; the half character must be
    // reported, not dropped.
    QTest::newRow("932 lead byte at the end") << 932 << QByteArray("a\x83");
    QTest::newRow("unknown code page") << 1 << QByteArray("a");
}

void TestTextCodec::undecodableBytesAreNotLossless()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    bool lossless = true;
    const QString text = codepage::decode(codePage, bytes, &lossless);
    QVERIFY(!lossless);
    QVERIFY(text.contains(QChar::ReplacementCharacter));
}

// Every call converts with a converter of its own: a shift state left by
// one file would change how the next one is written and read.
void TestTextCodec::shiftStateDoesNotCarryOver()
{
#ifdef Q_OS_WIN
    // Elsewhere there is no skip: a missing converter fails the checks below.
    if (!codepage::isAvailable(50220))
        QSKIP("no ISO-2022-JP converter on this system");
#endif
    const QString japanese = QStringLiteral("受注");
    bool lossless = false;
    const QByteArray shifted = codepage::encode(50220, japanese, &lossless);
    QVERIFY(lossless);
    QVERIFY(shifted.startsWith("\x1B$B"));
    // The second result must open with the escape sequence again. A converter still in two-byte
    // mode would leave it out.
    QCOMPARE(codepage::encode(50220, japanese), shifted);
    // This input ends in two-byte mode, with no sequence that returns to ASCII.
    QCOMPARE(codepage::decode(50220, QByteArray("\x1B$B\x3C\x75")), QStringLiteral("受"));
    // If that mode carried over, the four letters would be read as two two-byte characters, 46 6F
    // and 72 6D.
    QCOMPARE(codepage::decode(50220, QByteArray("Form")), QStringLiteral("Form"));
}

void TestTextCodec::namesUsersWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("codePage");

    QTest::newRow("CP932") << "CP932" << 932;
    QTest::newRow("932") << "932" << 932;
    QTest::newRow("Shift_JIS") << "Shift_JIS" << 932;
    QTest::newRow("shift-jis") << "shift-jis" << 932;
    QTest::newRow("MS932") << "MS932" << 932;
    QTest::newRow("windows-31j") << "windows-31j" << 932;
    QTest::newRow("spaces around") << " cp932 " << 932;
    QTest::newRow("CP950") << "CP950" << 950;
    QTest::newRow("Big5") << "Big5" << 950;
    QTest::newRow("windows-1252") << "windows-1252" << 1252;
    QTest::newRow("1252") << "1252" << 1252;
    QTest::newRow("UTF-8") << "utf-8" << 65001;
    QTest::newRow("CP65001") << "CP65001" << 65001;
    QTest::newRow("ISO-8859-2") << "ISO-8859-2" << 28592;
    // From here on the expected 0 means that the name is not understood; namesUsersWrite does not
    // pass such names to configure.
    QTest::newRow("nonsense") << "nonsense" << 0;
    QTest::newRow("CP") << "CP" << 0;
    QTest::newRow("too large") << "CP99999" << 0;
    QTest::newRow("sign") << "-932" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestTextCodec::namesUsersWrite()
{
    QFETCH(QString, name);
    QFETCH(int, codePage);
    QCOMPARE(TextCodec::codePageFromName(name), codePage);
    if (codePage != 0) {
        // Understanding a name is not enough: configure must also accept it and make it the page
        // in force.
        QVERIFY(TextCodec::configure(name));
        QCOMPARE(TextCodec::legacyCodePage(), codePage);
    }
}

void TestTextCodec::unknownOrUnavailableNameKeepsDefault()
{
    QVERIFY(TextCodec::configure(QString()));
    // Read and not written as a number, because the value is pinned to 932 only outside Windows.
    const int fallback = TextCodec::legacyCodePage();
#ifndef Q_OS_WIN
    QCOMPARE(fallback, 932);
    QCOMPARE(TextCodec::name(), QStringLiteral("CP932"));
#endif
    // CP950 comes before a refused name both times, so a refusal that merely left the setting
    // alone would show 950 and fail. It must go back to the default. CP1 and CP2 have the form of
    // a good name and are refused all the same.
    for (const QString &name : {QStringLiteral("CP950"), QStringLiteral("nonsense"), QStringLiteral("CP1"),
                                QStringLiteral("CP950"), QStringLiteral("CP2")}) {
        const bool known = name == QStringLiteral("CP950");
        QCOMPARE(TextCodec::configure(name), known);
        QCOMPARE(TextCodec::legacyCodePage(), known ? 950 : fallback);
    }
}

void TestTextCodec::fileEncodingIsDecidedPerFile_data()
{
    QTest::addColumn<QString>("codePage"); // the "CodePage" setting
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::addColumn<bool>("lossless");

    // One text in two encodings, so that the rows below differ by their bytes and the setting
    // alone.
    const QByteArray utf8 = QStringLiteral("開発\\ツール.vbp=ツール").toUtf8();
    const QByteArray sjis = codepage::encode(932, QStringLiteral("開発\\ツール.vbp=ツール"));
    // ASCII is taken for the legacy code page, so that a name added later
    // is saved as Windows tools read it.
    QTest::newRow("ASCII") << "" << QByteArray("C:\\a.vbp=a") << "C:\\a.vbp=a"
                           << "CP932" << false << true;
    QTest::newRow("ASCII, CP950 set") << "CP950" << QByteArray("C:\\a.vbp=a") << "C:\\a.vbp=a"
                                      << "CP950" << false << true;
    QTest::newRow("empty") << "" << QByteArray() << ""
                           << "CP932" << false << true;
    QTest::newRow("UTF-8 without mark") << "" << utf8 << "開発\\ツール.vbp=ツール"
                                        << "UTF-8" << false << true;
    // Bytes that are valid UTF-8 win over a code page the user has set.
    QTest::newRow("UTF-8 without mark, CP932 set") << "CP932" << utf8 << "開発\\ツール.vbp=ツール"
                                                   << "UTF-8" << false << true;
    QTest::newRow("UTF-8 with mark") << ""
                                     << "\xEF\xBB\xBF" + utf8 << "開発\\ツール.vbp=ツール"
                                     << "UTF-8" << true << true;
    // The mark alone settles the encoding. Without it the same bytes are read as CP932 with no
    // loss, as the next row shows; with it they stay UTF-8 and are reported as lossy.
    QTest::newRow("mark, then bytes that are not UTF-8")
        << ""
        << "\xEF\xBB\xBF" + sjis << QString() << "UTF-8" << true << false;
    QTest::newRow("CP932 by default") << "" << sjis << "開発\\ツール.vbp=ツール"
                                      << "CP932" << false << true;
    QTest::newRow("Big5 with CP950 set") << "CP950" << QByteArray("\xB3\x5C\xA5\x5C.vbp") << "許功.vbp"
                                         << "CP950" << false << true;
    // EB would begin a three-byte character in UTF-8, but 40 cannot continue it, so the legacy
    // code page is tried, which has no character there either. The expected text stays null
    // because a lossy row does not compare it.
    QTest::newRow("unassigned in CP932") << "" << QByteArray("C:\\\xEB\x40.vbp") << QString() << "CP932" << false
                                         << false;
}

void TestTextCodec::fileEncodingIsDecidedPerFile()
{
    QFETCH(QString, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    QFETCH(bool, byteOrderMark);
    QFETCH(bool, lossless);

    QVERIFY(TextCodec::configure(codePage));
    const DecodedText decoded = TextCodec::decodeFile(bytes);
    QCOMPARE(decoded.encoding.name(), encoding);
    QCOMPARE(decoded.encoding.byteOrderMark, byteOrderMark);
    QCOMPARE(decoded.lossless, lossless);
    if (lossless)
        QCOMPARE(decoded.text, text);
    else
        QVERIFY(decoded.text.contains(QChar::ReplacementCharacter));
}

void TestTextCodec::fileIsWrittenBackAsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("UTF-8") << QStringLiteral("/p/開発/a.vbp=a\r\n").toUtf8();
    QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" + QStringLiteral("/p/開発/a.vbp=a\r\n").toUtf8();
    // A zero-width no-break space that begins the text is text, not a second mark.
    QTest::newRow("UTF-8, mark, then U+FEFF") << "\xEF\xBB\xBF\xEF\xBB\xBF" + QStringLiteral("/p/a.vbp=a\r\n").toUtf8();
    QTest::newRow("CP932") << codepage::encode(932, QStringLiteral("C:\\開発\\①.vbp=①\r\n"));
}

void TestTextCodec::fileIsWrittenBackAsRead()
{
    QFETCH(QByteArray, bytes);
    // No code page is configured here, so the CP932 row is read with the default.
    const DecodedText decoded = TextCodec::decodeFile(bytes);
    QVERIFY(decoded.lossless);
    bool lossless = false;
    // The encoding found by decodeFile carries the byte order mark along; passing it on is what
    // brings the mark back.
    QCOMPARE(TextCodec::encodeFile(decoded.text, decoded.encoding, &lossless), bytes);
    QVERIFY(lossless);
}

void TestTextCodec::undecodableProjectFileIsNotedOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Returns an empty path when the file cannot be opened or is written short; the callers' check
    // below turns that into a failure.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    };
    // Two projects whose forms CP932 has no character for, one that is fine.
    const QString bad1 = write(QStringLiteral("bad1.vbp"), "Type=Exe\r\nForm=\xEB\x40.frm\r\nExeName32=\"a.exe\"\r\n");
    const QString bad2 = write(QStringLiteral("bad2.vbp"), "Type=Exe\r\nForm=\xEC\x40.frm\r\nExeName32=\"b.exe\"\r\n");
    const QString good = write(QStringLiteral("good.vbp"), codepage::encode(932, u"Form=画面.frm\r\n"));
    QVERIFY(!bad1.isEmpty() && !bad2.isEmpty() && !good.isEmpty());

    QList<UndecodedFile> files;
    // bad1 is evaluated twice on purpose: the list gets bad1, bad2 and bad1 again, while good adds
    // nothing. That makes three entries for two files.
    for (const QString &project : {bad1, good, bad2, bad1}) {
        // The project is evaluated all the same, and says what it could not read.
        const ProjectStatus status = evaluateProject(project);
        QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
        if (status.undecoded)
            files.append(*status.undecoded);
    }
    QCOMPARE(files.size(), 3);
    QCOMPARE(files[0].path, bad1);
    QCOMPARE(files[0].encoding.name(), QStringLiteral("CP932"));
    QCOMPARE(files[1].path, bad2);
    // Nothing stays behind for a later evaluation to report.
    QVERIFY(!evaluateProject(good).undecoded.has_value());

    // Named once each, the first by name, pointing at the setting.
    const QString text = undecodedFilesMessage(files, false);
    // The count of others is 1, not 2: the repeated bad1 must not be counted beside bad2.
    QVERIFY2(text.contains(bad1) && text.contains(QStringLiteral("CP932"))
                 && text.contains(QStringLiteral("「CodePage」")) && text.contains(pinned::others(1)),
             qPrintable(text));
    QVERIFY(undecodedFilesMessage({}, false).isEmpty());
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
