/*
 * Checks that compile lists, lines of a key, an equals sign and a text, survive parsing, decoding,
 * reading and writing. The parser cases run on plain strings; each file case works in its own
 * temporary folder, which goes away with the test. Where exact bytes matter they are written or
 * compared raw, so that the codec is not tested against itself. The configured code page is shared
 * by the whole process: a test that needs CP932 sets it before touching a file, and cleanup()
 * resets it afterwards.
 */
#include "ProjectTree.h"
#include "list/CompileListFile.h"
#include "services/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace vbfleet;

using Lines = QList<CompileListLine>;

namespace {

// A failed check here returns from this helper alone: the test is marked as failed, but its body
// carries on after the call.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The file closes when the helper returns, so the bytes are on disk before the code under test
    // opens the path.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

namespace QTest {
// Lets a failed comparison print the key and text of the first list element that differs. The
// caller owns the returned buffer. The specialization has to stand before the first comparison of
// such lines.
template<>
char *toString(const CompileListLine &line)
{
    return QTest::toString(line.key + QStringLiteral(" | ") + line.text);
}
} // namespace QTest

class TestCompileListFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void parseTakesKeyBeforeFirstEquals_data();
    void parseTakesKeyBeforeFirstEquals();
    void utf8ByteOrderMarkIsNotPartOfFirstKey_data();
    void utf8ByteOrderMarkIsNotPartOfFirstKey();
    void cp932FileWithJapanesePathsIsRead();
    void readingMissingFileGivesNothing();

    void roundTripKeepsKeysTextsAndOrder();
    void writesCrLfInConfiguredCodePage();
    void emptyListWritesEmptyFile();
    void writingIntoMissingFolderFails();
    void writingOverReadOnlyFileFailsAndKeepsIt();
    void unrepresentableCharacterFailsBeforeWriting();
};

// Qt Test calls this after each test function, once per data row, and also when the test failed.
// Without it a CP932 setting would leak into whichever test runs next.
void TestCompileListFile::cleanup()
{
    TextCodec::configure(QString());
}

void TestCompileListFile::parseTakesKeyBeforeFirstEquals_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<Lines>("lines");

    // The split is at the first equals sign, so "a=b" stays whole as the text. A text may
    // therefore hold equals signs, while a key cannot.
    QTest::newRow("text holds further equals")
        << "C:\\P\\a.vbp=a=b\r\n" << Lines{{"C:\\P\\a.vbp", "a=b"}};
    QTest::newRow("two lines, CR LF")
        << "C:\\Src\\Tool\\Tool.vbp=Tool.vbp\r\nC:\\Src\\Lib\\Lib.vbp=Lib.vbp\r\n"
        << Lines{{"C:\\Src\\Tool\\Tool.vbp", "Tool.vbp"}, {"C:\\Src\\Lib\\Lib.vbp", "Lib.vbp"}};
    QTest::newRow("LF only, no final line end")
        << "/p/a.vbp=a\n/p/b.vbp=b" << Lines{{"/p/a.vbp", "a"}, {"/p/b.vbp", "b"}};
    // The line of three spaces and "no key here" have no equals sign, so neither yields an entry
    // and the neighbours keep their order.
    QTest::newRow("blank and equals-less lines ignored")
        << "\r\n/p/a.vbp=a\r\n\r\nno key here\r\n   \r\n/p/b.vbp=b\r\n"
        << Lines{{"/p/a.vbp", "a"}, {"/p/b.vbp", "b"}};
    // An equals sign in first place would make an empty key, so the line is dropped.
    QTest::newRow("line starting with equals skipped")
        << "=orphan\r\n/p/a.vbp=a\r\n" << Lines{{"/p/a.vbp", "a"}};
    // An empty text is a valid entry, unlike a line without an equals sign.
    QTest::newRow("empty text kept") << "/p/a.vbp=\r\n" << Lines{{"/p/a.vbp", ""}};
    // Parsing does not merge duplicates: the keys a, b, a give three entries, and the second a
    // does not replace the first.
    QTest::newRow("repeated keys kept in order")
        << "/p/a.vbp=first\r\n/p/b.vbp=b\r\n/p/a.vbp=second\r\n"
        << Lines{{"/p/a.vbp", "first"}, {"/p/b.vbp", "b"}, {"/p/a.vbp", "second"}};
    QTest::newRow("nothing usable") << "\r\njust text\r\n" << Lines{};
    QTest::newRow("empty") << "" << Lines{};
}

void TestCompileListFile::parseTakesKeyBeforeFirstEquals()
{
    QFETCH(QString, content);
    QFETCH(Lines, lines);
    QCOMPARE(parseCompileList(content), lines);
}

void TestCompileListFile::utf8ByteOrderMarkIsNotPartOfFirstKey_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::newRow("system code page") << QString();
    QTest::newRow("CP932 configured") << QStringLiteral("CP932");
}

void TestCompileListFile::utf8ByteOrderMarkIsNotPartOfFirstKey()
{
    QFETCH(QString, codePage);
    QVERIFY(TextCodec::configure(codePage));
    // The mark says UTF-8 whatever code page is configured.
    const QString text = decodeCompileList("\xEF\xBB\xBF/p/\xE9\x96\x8B\xE7\x99\xBA.vbp=a\r\n/p/b.vbp=b\r\n");
    // A mark left in the text would become the first character of the first key and break this
    // comparison. The six escaped bytes are the UTF-8 form of the two Japanese characters, so
    // decoding them as CP932 would fail here too.
    QCOMPARE(parseCompileList(text), (Lines{{QStringLiteral("/p/開発.vbp"), "a"}, {"/p/b.vbp", "b"}}));
}

void TestCompileListFile::cp932FileWithJapanesePathsIsRead()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    // C:\開発\ツール.vbp=ツール.vbp in Shift-JIS.
    writeBytes(path, "C:\\\x8a\x4a\x94\xad\\\x83\x63\x81\x5b\x83\x8b.vbp=\x83\x63\x81\x5b\x83\x8b.vbp\r\n");

    const std::optional<QString> text = readCompileListFile(path);
    QVERIFY(text.has_value());
    // Some second bytes in the file, such as 4a and 5b, have the values of ASCII characters. The
    // keys come out right only if the bytes are decoded as pairs.
    QCOMPARE(parseCompileList(*text), (Lines{{QStringLiteral("C:\\開発\\ツール.vbp"), QStringLiteral("ツール.vbp")}}));
}

void TestCompileListFile::readingMissingFileGivesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A missing file gives no value at all, which a caller can tell apart from an empty text.
    QVERIFY(!readCompileListFile(dir.filePath(QStringLiteral("none.bset"))).has_value());
}

void TestCompileListFile::roundTripKeepsKeysTextsAndOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    // Zeta stands before Alpha, so a writer that sorted would fail. The other entries cover a
    // space in a key, an equals sign in a text, characters beyond ASCII and an empty text.
    const Lines lines = {
        {QStringLiteral("/src/z/Zeta.vbp"), QStringLiteral("Zeta.vbp")},
        {QStringLiteral("/src/a b/Alpha.vbp"), QStringLiteral("text = with equals")},
        {QStringLiteral("/src/日本/プロジェクト.vbp"), QStringLiteral("プロジェクト.vbp")},
        {QStringLiteral("/src/m/Mid.vbp"), QString()},
    };

    const Result written = writeCompileListFile(path, lines);
    QVERIFY2(written.isOk(), qPrintable(written.message()));
    const std::optional<QString> text = readCompileListFile(path);
    QVERIFY(text.has_value());
    QCOMPARE(parseCompileList(*text), lines);
}

void TestCompileListFile::writesCrLfInConfiguredCodePage()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));

    const Result written = writeCompileListFile(
        path, {{QStringLiteral("C:\\開発\\a.vbp"), QStringLiteral("a.vbp")}, {"C:\\b.vbp", "b"}});
    QVERIFY2(written.isOk(), qPrintable(written.message()));
    // The last line must end in CR LF too, and no byte order mark may come first.
    QCOMPARE(contentOf(path), QByteArray("C:\\\x8a\x4a\x94\xad\\a.vbp=a.vbp\r\nC:\\b.vbp=b\r\n"));
}

void TestCompileListFile::emptyListWritesEmptyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    // Old content is put there first, so that a writer which does nothing for an empty list is
    // caught.
    writeBytes(path, "/p/old.vbp=old\r\n");

    const Result written = writeCompileListFile(path, {});
    QVERIFY2(written.isOk(), qPrintable(written.message()));
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(contentOf(path), QByteArray());
}

void TestCompileListFile::writingIntoMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing/list.bset"));

    const Result written = writeCompileListFile(path, {{"/p/a.vbp", "a"}});
    QVERIFY(!written.isOk());
    QVERIFY(!written.message().isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    // The writer must not create the folder on its way to failing.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

void TestCompileListFile::writingOverReadOnlyFileFailsAndKeepsIt()
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        QSKIP("root writes every file");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    writeBytes(path, "/p/old.vbp=old\r\n");
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // Declared after the temporary folder, so it runs before the folder is removed. Windows
    // refuses to delete a read-only file, and the folder would stay behind.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });

    const Result written = writeCompileListFile(path, {{"/p/new.vbp", "new"}});
    // The folder itself is still writable, so on Unix replacing the file by a rename could succeed
    // despite its permissions. The writer has to refuse that as well.
    QVERIFY(!written.isOk());
    QVERIFY(!written.message().isEmpty());
    QCOMPARE(contentOf(path), QByteArray("/p/old.vbp=old\r\n"));
    // Hidden files are listed too, so a temporary file left by the failed write would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.bset"});
}

void TestCompileListFile::unrepresentableCharacterFailsBeforeWriting()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    writeBytes(path, "/p/old.vbp=old\r\n");

    // The first entry fits CP932 and the second does not. The old content can survive only if the
    // whole list is encoded before the file is replaced.
    const Result written = writeCompileListFile(
        path, {{"/p/a.vbp", "a"}, {QStringLiteral("/p/b.vbp"), QStringLiteral("b \U0001F600")}});
    QVERIFY(!written.isOk());
    QVERIFY(!written.message().isEmpty());
    QCOMPARE(contentOf(path), QByteArray("/p/old.vbp=old\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.bset"});
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestCompileListFile)
#include "tst_compilelistfile.moc"
