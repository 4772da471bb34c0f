/*
 * Puts lists of key=text lines through parsing, reading and writing and checks both the lines that
 * come out and the bytes left on disk. The reading tests write raw bytes into a temporary folder,
 * read and decode them, and compare the parsed lines. The writing tests save lines and compare
 * bytes, and where a save must fail they also check that the old list is untouched and nothing
 * else is left in the folder. The code page set through TextCodec::configure outlives a single
 * test, so it is reset after each one.
 */
#include "PinnedTexts.h"
#include "ProjectTree.h"
#include "TinyDisk.h"
#include "list/CompileListFile.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vbfleet;

using Lines = QList<CompileListLine>;

namespace {

// A failed check in here only leaves this helper: the test is marked as failed, but its caller
// runs on. The QFile is closed when the helper returns, so the bytes are out before the caller
// opens the same path.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

namespace QTest {
// QCOMPARE picks this up to print the first pair of lines that differ. It has to stand before the
// first comparison of such lines, and the text it returns belongs to the caller, which frees it.
template<> char *toString(const CompileListLine &line)
{
    return QTest::toString(line.key + QStringLiteral(" | ") + line.text);
}
} // namespace QTest

class TestCompileListFile : public QObject {
    Q_OBJECT

private slots:
    // QTest knows this name and runs the slot after every test and every data row, also when a
    // check ended the test early. It is not a test itself.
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

    void unreadableListSaysWhy_data();
    void unreadableListSaysWhy();
    void unreadableForTheUserSaysWhy();
    void listIsWrittenBackInItsEncoding_data();
    void listIsWrittenBackInItsEncoding();
    void nameThatWasNotDecodedIsNeverWritten();
    void fullDiskKeepsOldListByteForByte_data();
    void fullDiskKeepsOldListByteForByte();
};

void TestCompileListFile::cleanup()
{
    // Some tests set CP932 or CP950. Without this reset their choice would decide how the next
    // test encodes its list.
    TextCodec::configure(QString());
}

void TestCompileListFile::parseTakesKeyBeforeFirstEquals_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<Lines>("lines");

    // Only the first equals sign separates: the key is C:\P\a.vbp and the text is a=b, with its
    // own equals sign kept.
    QTest::newRow("text holds further equals") << "C:\\P\\a.vbp=a=b\r\n" << Lines {{"C:\\P\\a.vbp", "a=b"}};
    QTest::newRow("two lines, CR LF") << "C:\\Src\\Tool\\Tool.vbp=Tool.vbp\r\nC:\\Src\\Lib\\Lib.vbp=Lib.vbp\r\n"
                                      << Lines {{R"(C:\Src\Tool\Tool.vbp)", "Tool.vbp"},
                                                {R"(C:\Src\Lib\Lib.vbp)", "Lib.vbp"}};
    // The last line counts even though no line end closes it.
    QTest::newRow("LF only, no final line end")
        << "/p/a.vbp=a\n/p/b.vbp=b" << Lines {{"/p/a.vbp", "a"}, {"/p/b.vbp", "b"}};
    QTest::newRow("CR only") << "C:\\a.vbp=a\rC:\\b.vbp=b\r" << Lines {{"C:\\a.vbp", "a"}, {"C:\\b.vbp", "b"}};
    // Three CRs in a row are one line end and two blank lines, and the blank ones give no entry.
    QTest::newRow("CR only, blank lines between")
        << "C:\\a.vbp=a\r\r\rC:\\b.vbp=b" << Lines {{"C:\\a.vbp", "a"}, {"C:\\b.vbp", "b"}};
    // CR LF, CR, LF and a blank line stand in one text. Four entries come out, so the parser may
    // not settle on one kind of line end for the whole content.
    QTest::newRow("mixed line ends") << "/p/a.vbp=a\r\n/p/b.vbp=b\r/p/c.vbp=c\n\r\n/p/d.vbp=d"
                                     << Lines {
                                            {"/p/a.vbp", "a"}, {"/p/b.vbp", "b"}, {"/p/c.vbp", "c"}, {"/p/d.vbp", "d"}};
    // A line without an equals sign is dropped, and so is one of spaces only. Neither ends the
    // parsing, as b.vbp after them is still found.
    QTest::newRow("blank and equals-less lines ignored") << "\r\n/p/a.vbp=a\r\n\r\nno key here\r\n   \r\n/p/b.vbp=b\r\n"
                                                         << Lines {{"/p/a.vbp", "a"}, {"/p/b.vbp", "b"}};
    // An empty key names no project, so the line goes. The opposite case in the next row, a key
    // with an empty text, stays an entry.
    QTest::newRow("line starting with equals skipped") << "=orphan\r\n/p/a.vbp=a\r\n" << Lines {{"/p/a.vbp", "a"}};
    QTest::newRow("empty text kept") << "/p/a.vbp=\r\n" << Lines {{"/p/a.vbp", ""}};
    // The parser does not merge: a.vbp comes out twice, each time with its own text and at its own
    // place.
    QTest::newRow("repeated keys kept in order")
        << "/p/a.vbp=first\r\n/p/b.vbp=b\r\n/p/a.vbp=second\r\n"
        << Lines {{"/p/a.vbp", "first"}, {"/p/b.vbp", "b"}, {"/p/a.vbp", "second"}};
    QTest::newRow("nothing usable") << "\r\njust text\r\n" << Lines {};
    QTest::newRow("empty") << "" << Lines {};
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

// The expected key starts with /p/ directly. If the mark were decoded as a character it would
// stand invisibly in front of the first key, and the path would match no project.
void TestCompileListFile::utf8ByteOrderMarkIsNotPartOfFirstKey()
{
    QFETCH(QString, codePage);
    // Checked, because with a refused code page the row would pass or fail under a setting it does
    // not name.
    QVERIFY(TextCodec::configure(codePage));
    // The mark says UTF-8 whatever code page is configured.
    const QString text = decodeCompileList("\xEF\xBB\xBF/p/\xE9\x96\x8B\xE7\x99\xBA.vbp=a\r\n/p/b.vbp=b\r\n").text;
    // The parentheses around the expected list are needed: the preprocessor would take the commas
    // between the braces for further macro arguments.
    QCOMPARE(parseCompileList(text), (Lines {{QStringLiteral("/p/開発.vbp"), "a"}, {"/p/b.vbp", "b"}}));
}

void TestCompileListFile::cp932FileWithJapanesePathsIsRead()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    // C:\開発\ツール.vbp=ツール.vbp in Shift-JIS.
    writeBytes(path, "C:\\\x8a\x4a\x94\xad\\\x83\x63\x81\x5b\x83\x8b.vbp=\x83\x63\x81\x5b\x83\x8b.vbp\r\n");

    // This variant hands back the text alone. The tests that need the encoding or the lossless
    // flag call readCompileList instead.
    const std::optional<QString> text = readCompileListFile(path);
    QVERIFY(text.has_value());
    QCOMPARE(parseCompileList(*text), (Lines {{QStringLiteral("C:\\開発\\ツール.vbp"), QStringLiteral("ツール.vbp")}}));
}

// No value, rather than an empty text, lets a caller tell a list that is not there from a list
// without entries.
void TestCompileListFile::readingMissingFileGivesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!readCompileListFile(dir.filePath(QStringLiteral("none.bset"))).has_value());
}

void TestCompileListFile::roundTripKeepsKeysTextsAndOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    // The list is out of alphabetical order on purpose, so sorting on the way would show. It also
    // holds a blank in a path, an equals sign in a text, Japanese names, and a null text, which
    // comes back empty and compares equal, since QString treats null and empty as the same.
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
    // Pins the exact bytes: two bytes for each Japanese character and CR LF after every line, the
    // last one included.
    QCOMPARE(contentOf(path), QByteArray("C:\\\x8a\x4a\x94\xad\\a.vbp=a.vbp\r\nC:\\b.vbp=b\r\n"));
}

void TestCompileListFile::emptyListWritesEmptyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    // Old content first, so that an empty result shows the save really replaced it.
    writeBytes(path, "/p/old.vbp=old\r\n");

    const Result written = writeCompileListFile(path, {});
    QVERIFY2(written.isOk(), qPrintable(written.message()));
    // Saving no entries leaves a file of zero bytes; it does not delete the list.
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
    // The save must not create the folder on its own account either.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

void TestCompileListFile::writingOverReadOnlyFileFailsAndKeepsIt()
{
#ifdef Q_OS_UNIX
    // Root is not held back by the permission bits, so the save would succeed and the test would
    // fail for no reason.
    if (::geteuid() == 0)
        QSKIP("root writes every file");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    writeBytes(path, "/p/old.vbp=old\r\n");
    // Only the file is write-protected, the folder is not. On Unix a save that renames a new file
    // over the old one needs rights on the folder alone, so it would get through unless the writer
    // looks at the file itself.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // Runs when the test is left by any route, a failed check included. Being declared after dir,
    // it gives the write permission back before the folder is deleted.
    const auto restore
        = qScopeGuard([&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });

    const Result written = writeCompileListFile(path, {{"/p/new.vbp", "new"}});
    QVERIFY(!written.isOk());
    QVERIFY(!written.message().isEmpty());
    QCOMPARE(contentOf(path), QByteArray("/p/old.vbp=old\r\n"));
    // Hidden files are listed too, so a leftover temporary file would show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"list.bset"});
}

void TestCompileListFile::unrepresentableCharacterFailsBeforeWriting()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    writeBytes(path, "/p/old.vbp=old\r\n");

    // The first line can be encoded in CP932 and the second cannot, because of the emoji. A writer
    // that encoded and saved line by line would already have overwritten the old list when it met
    // the second one.
    const Result written
        = writeCompileListFile(path, {{"/p/a.vbp", "a"}, {QStringLiteral("/p/b.vbp"), QStringLiteral("b \U0001F600")}});
    QVERIFY(!written.isOk());
    QVERIFY(!written.message().isEmpty());
    QCOMPARE(contentOf(path), QByteArray("/p/old.vbp=old\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"list.bset"});
}

void TestCompileListFile::unreadableListSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder") << "folder" << pinned::kReasonFolder;
    QTest::newRow("device") << "device" << pinned::kReasonNotAFile;
    // A pipe would block the reader until someone writes to it.
    QTest::newRow("pipe") << "pipe" << pinned::kReasonNotAFile;
    // No branch of the test creates anything for this kind, so the path stays free.
    QTest::newRow("missing") << "missing" << pinned::kReasonMissing;
}

void TestCompileListFile::unreadableListSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("list.bset"));
    // The chain runs on across the preprocessor branches. Elsewhere than on Unix only the folder
    // and missing rows are tested, and the others are skipped.
    if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
#ifdef Q_OS_UNIX
    else if (kind == u"device")
        path = QStringLiteral("/dev/null");
    else if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
    else if (kind != u"missing")
        QSKIP("no device or pipe files in a folder here");
#endif

    QString error;
    QVERIFY(!readCompileList(path, &error).has_value());
    QCOMPARE(error, reason);
}

void TestCompileListFile::unreadableForTheUserSaysWhy()
{
#ifndef Q_OS_UNIX
    QSKIP("file permissions are POSIX ones");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QTemporaryDir lets only its owner in. Group and others get the right to pass through, so
    // that the child below, running as another user, fails on the file and not already on the
    // folder.
    QVERIFY(QFile::setPermissions(dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    writeBytes(path, "/p/a.vbp=a\r\n");
    // Even the owner loses the right to read, which is enough for the test when it does not run as
    // root.
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));

    if (::geteuid() != 0) {
        QString error;
        QVERIFY(!readCompileList(path, &error).has_value());
        QVERIFY(!error.isEmpty());
        return;
    }
    // Root reads every file: the reading is done by a child that has given
    // up root for an unprivileged user.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves through _exit on every path. A normal return would run the destructor of
    // its copy of dir, deleting the folder under the parent, and then go on with the remaining
    // tests a second time.
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        QString error;
        // The exit status carries the verdict to the parent: 0 for refused with a reason, 1 for a
        // list that was read after all, 2 for refused without a reason, 3 for root that could not
        // be given up.
        const bool read = readCompileList(path, &error).has_value();
        ::_exit(read ? 1 : error.isEmpty() ? 2 : 0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself and not through a signal.
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        QSKIP("cannot give up root here");
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

void TestCompileListFile::listIsWrittenBackInItsEncoding_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");

    // Written on Linux: Japanese folders, no byte-order mark.
    QTest::newRow("UTF-8 without mark")
        << QString()
        << QStringLiteral(
               "/home/dev/業務/受注管理/受注.vbp=受注.vbp\r\n/home/dev/業務/共通/共通部品.vbp=共通部品.vbp\r\n")
               .toUtf8()
        << "UTF-8";
    // Bytes that are valid UTF-8 win over the configured code page, so the list is not saved back
    // as CP932.
    QTest::newRow("UTF-8 without mark, CP932 set")
        << QStringLiteral("CP932") << QStringLiteral("/home/dev/業務/受注.vbp=受注.vbp\r\n").toUtf8() << "UTF-8";
    // The encoding has the same name with and without the mark. Only the byte comparison at the
    // end of the test shows that the mark was remembered and written again.
    QTest::newRow("UTF-8 with mark") << QString()
                                     << "\xEF\xBB\xBF" + QStringLiteral("C:\\開発\\ツール.vbp=ツール.vbp\r\n").toUtf8()
                                     << "UTF-8";
    // No code page is configured here, yet CP932 must be recognised, since the bytes are not valid
    // UTF-8.
    QTest::newRow("CP932") << QString()
                           << "C:\\\x8a\x4a\x94\xad\\\x83\x63\x81\x5b\x83\x8b.vbp=\x83\x63\x81\x5b\x83\x8b.vbp\r\n"
                              "C:\\\x87\x40.vbp=\x87\x40\r\n"_qba
                           << "CP932";
    // Both double-byte characters end in 0x5C, the code of the backslash. Taken byte by byte, they
    // would add path separators that are not there.
    QTest::newRow("Big5, CP950 set") << QStringLiteral("CP950") << QByteArray("C:\\\xB3\x5C\xA5\x5C\\a.vbp=a\r\n")
                                     << "CP950";
}

void TestCompileListFile::listIsWrittenBackInItsEncoding()
{
    QFETCH(QString, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QVERIFY(TextCodec::configure(codePage));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    writeBytes(path, bytes);

    const std::optional<DecodedText> read = readCompileList(path);
    QVERIFY(read.has_value());
    QVERIFY(read->lossless);
    QCOMPARE(read->encoding.name(), encoding);
    const Lines lines = parseCompileList(read->text);
    QVERIFY(!lines.isEmpty());
    QVERIFY(!lines[0].key.contains(QChar::ReplacementCharacter));

    // A fresh path, so the encoding can come only from the argument and not from a list already
    // lying there.
    const QString copy = dir.filePath(QStringLiteral("copy.bset"));
    const Result written = writeCompileListFile(copy, lines, read->encoding);
    QVERIFY2(written.isOk(), qPrintable(written.message()));
    QCOMPARE(contentOf(copy), bytes);
}

void TestCompileListFile::nameThatWasNotDecodedIsNeverWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.bset"));
    // The second key holds bytes that CP932 has no character for.
    const QByteArray bytes = "C:\\a.vbp=a\r\nC:\\\xEB\x40\\b.vbp=b\r\nC:\\\xEC\x40.vbp=c\r\n";
    writeBytes(path, bytes);

    const std::optional<DecodedText> read = readCompileList(path);
    QVERIFY(read.has_value());
    QVERIFY(!read->lossless);
    const Lines lines = parseCompileList(read->text);
    QCOMPARE(lines.size(), 3); // the entries stay
    // Counted from zero: C:\a.vbp at 0 is fine, and the entries at 1 and 2 both hold undecodable
    // bytes. The first of them is reported.
    QCOMPARE(firstUndecodedLine(lines), 1);

    // Refused for the list's own path and for a new one alike, because a save elsewhere would
    // spread the damaged names too.
    for (const QString &target : {path, dir.filePath(QStringLiteral("other.bset"))}) {
        const Result written = writeCompileListFile(target, lines, read->encoding);
        QVERIFY(!written.isOk());
        // The message names the first bad key, so the user knows which entry to look for, and
        // stops there.
        QVERIFY2(written.message().contains(lines[1].key), qPrintable(written.message()));
        QVERIFY(!written.message().contains(lines[2].key));
    }
    QCOMPARE(contentOf(path), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"list.bset"});
}

void TestCompileListFile::fullDiskKeepsOldListByteForByte_data()
{
    QTest::addColumn<int>("entries");
    // Below the size that a buffered write keeps in memory until the commit,
    // and above it.
    QTest::newRow("small list") << 3;
    // Three entries make 111 bytes, 800 about 34 KB. That still fits on the 64 KB disk beside the
    // old list, which the second save below relies on.
    QTest::newRow("list larger than a write buffer") << 800;
}

void TestCompileListFile::fullDiskKeepsOldListByteForByte()
{
    QFETCH(int, entries);
    TinyDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));

    const QString path = disk.filePath(QStringLiteral("list.bset"));
    const QByteArray old = "C:\\Src\\Tool\\Tool.vbp=Tool.vbp\r\nC:\\Src\\Lib\\Lib.vbp=Lib.vbp\r\n";
    // The old list has to be in place before the disk is filled, as there would be no room for it
    // afterwards.
    writeBytes(path, old);
    QVERIFY(disk.fill() > 0);

    Lines lines;
    // arg replaces both places of %1 in the path, so entry 7 is C:\Src\P7\Project7.vbp.
    for (int i = 0; i < entries; ++i)
        lines.append({QStringLiteral("C:\\Src\\P%1\\Project%1.vbp").arg(i), QStringLiteral("Project%1.vbp").arg(i)});
    const Result written = writeCompileListFile(path, lines);
    QVERIFY(!written.isOk());
    QVERIFY(!written.message().isEmpty());
    QCOMPARE(contentOf(path), old);
    // Sorted by name, with nothing besides the two known files: a half-written temporary file
    // would keep taking up room on a disk that is already full.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList {"filler", "list.bset"}));

    // With room again the same save goes through.
    QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
    // The same lines and path as before, so only the lack of room can have made the first save
    // fail.
    const Result again = writeCompileListFile(path, lines);
    QVERIFY2(again.isOk(), qPrintable(again.message()));
    QCOMPARE(parseCompileList(*readCompileListFile(path)), lines);
}

// The list code needs no window, so the tests run with a plain QCoreApplication and no display.
// The moc include after it is needed because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestCompileListFile)
#include "tst_compilelistfile.moc"
