// Reading what a compiler wrote: floods, endless lines, and things at the
// output path that are no file.
#include "compile/CompileRun.h"
#include "compile/CompilerCommand.h"
#include "compile/CompilerOutput.h"
#include "services/TempFileService.h"

#include "ProjectTree.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vbfleet;

namespace {

// Takes the reader over and uses it up. A test that wants to ask for the skipped bytes afterwards
// has to keep its reader and loop by itself.
QStringList linesOf(CompilerOutputReader reader)
{
    QStringList lines;
    QString line;
    while (reader.next(line))
        lines << line;
    return lines;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // qFatal ends the whole program. QVERIFY cannot be used here, as it returns without a value.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Follows the output from three sides: the reader with its limits, the removal of whatever lies at
// the output path, and a whole CompileRun whose compiler is a shell script that misbehaves.
class TestCompilerOutput : public QObject {
    Q_OBJECT

private slots:
    void capsCutLinesAndSkipTheRest_data();
    void capsCutLinesAndSkipTheRest();
    void fileReadInPiecesGivesTheSameLines();
    void defaultCapsHoldForAnEndlessLine();
    void notAFileIsNotRead_data();
    void notAFileIsNotRead();
    void fifoDoesNotBlock();
    void removeTakesWhateverIsThere_data();
    void removeTakesWhateverIsThere();
    void compilerThatLeavesNoFileAtItsOutput_data();
    void compilerThatLeavesNoFileAtItsOutput();
};

void TestCompilerOutput::capsCutLinesAndSkipTheRest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("maxLine");
    QTest::addColumn<qint64>("maxTotal");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("skipped");

    // Starts with a blank that separates the mark from the text before it. The 8 is the line cap
    // of these rows, so both have to change together.
    const QString cut8 = QStringLiteral(" …(8 バイト を超える行のため以降を省略)");
    const QString skip22 = QStringLiteral("(出力が 22 バイト を超えたため、残りの %1 バイトを読み飛ばしました)");

    QTest::newRow("within both caps") << QByteArray("short\r\nlines\r\n") << qsizetype(8) << qint64(100)
                                      << QStringList {"short", "lines"} << qint64(0);
    // The cap counts the text without its line end: eight bytes pass unmarked, and the ninth would
    // cut.
    QTest::newRow("line of exactly the cap")
        << QByteArray("12345678\r\nx") << qsizetype(8) << qint64(100) << QStringList {"12345678", "x"} << qint64(0);
    QTest::newRow("unended last line of exactly the cap")
        << QByteArray("x\r\n12345678") << qsizetype(8) << qint64(100) << QStringList {"x", "12345678"} << qint64(0);
    // Of sixteen bytes the first eight stay. The rest is dropped up to the line end, so the next
    // line starts clean.
    QTest::newRow("long line cut, the next one kept")
        << QByteArray("a\r\n0123456789abcdef\r\nnext\r\n") << qsizetype(8) << qint64(100)
        << QStringList {"a", "01234567" + cut8, "next"} << qint64(0);
    // The eight blanks that are kept are trimmed to nothing, which leaves the mark alone, without
    // its leading blank.
    QTest::newRow("long line of spaces is no message")
        << QByteArray("a\r\n" + QByteArray(30, ' ') + "\r\nb") << qsizetype(8) << qint64(100)
        << QStringList {"a", cut8.mid(1), "b"} << qint64(0);
    // The first eight bytes are two blanks, abc and three blanks. Trimming comes after the cut, so
    // abc stands directly before the mark.
    QTest::newRow("cut line trimmed before the mark") << QByteArray("  abc   defghijk\nz") << qsizetype(8)
                                                      << qint64(100) << QStringList {"abc" + cut8, "z"} << qint64(0);
    // Line ends count towards the total: 6 + 6 + 6 + 4 = 22 bytes, and the remaining two lines of
    // 6 bytes each give the 12 skipped. In the next row the cap falls after dddd, leaving 5 bytes
    // of that line and 6 of the last, 11 in all.
    QTest::newRow("total cap on a line end")
        << QByteArray("aaaa\r\nbbbb\r\ncccc\r\ndd\r\nrest\r\nmore\r\n") << qsizetype(8) << qint64(22)
        << QStringList {"aaaa", "bbbb", "cccc", "dd", skip22.arg(12)} << qint64(12);
    // The row after the piece of the last line says why it stops there.
    QTest::newRow("total cap inside a line")
        << QByteArray("aaaa\r\nbbbb\r\ncccc\r\nddddddd\r\nrest\r\n") << qsizetype(8) << qint64(22)
        << QStringList {"aaaa", "bbbb", "cccc", "dddd", skip22.arg(11)} << qint64(11);
    // All 22 bytes are used and nothing is left over, so no closing note appears.
    QTest::newRow("exactly the total cap") << QByteArray("aaaa\r\nbbbb\r\ncccc\r\ndd\r\n") << qsizetype(8) << qint64(22)
                                           << QStringList {"aaaa", "bbbb", "cccc", "dd"} << qint64(0);
}

void TestCompilerOutput::capsCutLinesAndSkipTheRest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, maxLine);
    QFETCH(qint64, maxTotal);
    QFETCH(QStringList, lines);
    QFETCH(qint64, skipped);

    const CompilerOutputLimits limits {maxLine, maxTotal};
    {
        // The same bytes are read once from memory and once from disk, because both ways in must
        // cut and skip alike.
        CompilerOutputReader reader(bytes, limits);
        QCOMPARE(linesOf(std::move(reader)), lines);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir.filePath(QStringLiteral("out.cmp")), bytes);
    CompilerOutputReader reader = CompilerOutputReader::fromFile(path, limits);
    QStringList read;
    QString line;
    while (reader.next(line))
        read << line;
    QCOMPARE(read, lines);
    // Asked only after the loop, when the reader has reached its end.
    QCOMPARE(reader.skippedBytes(), skipped);
}

void TestCompilerOutput::fileReadInPiecesGivesTheSameLines()
{
    // Lines of many lengths and all three line ends, so that line ends, CR LF
    // pairs and cut lines fall on the boundaries between reads.
    QByteArray bytes;
    QStringList expected;
    const char *ends[] = {"\r\n", "\r", "\n"};
    const qsizetype maxLine = 1000;
    const QString mark = QStringLiteral(" …(1000 バイト を超える行のため以降を省略)");
    for (int i = 0; i < 4000; ++i) {
        const qsizetype length = (i * 7919) % 1500;
        QByteArray text = QByteArray::number(i) + ':' + QByteArray(length, char('a' + i % 26));
        bytes += text + ends[i % 3];
        // Each line begins with its number, so a line that is lost, doubled or joined to its
        // neighbour shows in the comparison. It also keeps a lone CR from being followed by an LF.
        expected << (text.size() > maxLine ? QString::fromLatin1(text.left(maxLine)) + mark
                                           : QString::fromLatin1(text));
    }
    // Makes sure that the content is long enough to need many reads; with a short one the
    // boundaries would not be tested.
    QVERIFY(bytes.size() > 20 * 64 * 1024);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir.filePath(QStringLiteral("out.cmp")), bytes);
    // The total cap is set far above the size of the content, so that only the line cap is at
    // work.
    QCOMPARE(linesOf(CompilerOutputReader::fromFile(path, {maxLine, 1LL << 40})), expected);
}

void TestCompilerOutput::defaultCapsHoldForAnEndlessLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 total = 70LL * 1024 * 1024;
    const QString path = dir.filePath(QStringLiteral("out.cmp"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // No line end anywhere: the 70 chunks form a single line of 70 MB.
        const QByteArray chunk(1024 * 1024, 'z');
        for (qint64 done = 0; done < total; done += chunk.size())
            QCOMPARE(file.write(chunk), qint64(chunk.size()));
    }
    CompilerOutputReader reader = CompilerOutputReader::fromFile(path);
    QString line;
    QVERIFY(reader.next(line));
    // Only 64 KB of the line are handed out, although the reader has to go on looking for its end.
    QCOMPARE(line, QString(64 * 1024, u'z') + QStringLiteral(" …(64 KB を超える行のため以降を省略)"));
    QVERIFY(reader.next(line));
    // 70 MB less the 64 MB total cap leaves 6 MB, which is 6291456 bytes.
    QCOMPARE(line, QStringLiteral("(出力が 64 MB を超えたため、残りの 6291456 バイトを読み飛ばしました)"));
    QVERIFY(!reader.next(line));
    QCOMPARE(reader.skippedBytes(), 6LL * 1024 * 1024);
}

void TestCompilerOutput::notAFileIsNotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("lines");

    const QString refused = QStringLiteral("(出力ファイルは通常のファイルではないため読みません: %1)");
    QTest::newRow("missing") << "missing" << QStringList {};
    QTest::newRow("folder") << "folder" << QStringList {refused.arg(QStringLiteral("フォルダ"))};
#ifdef Q_OS_UNIX
    // The target of the link decides, not the link. Reading /dev/zero would never come to an end.
    QTest::newRow("link to a device") << "device" << QStringList {refused.arg(QStringLiteral("デバイス"))};
    QTest::newRow("link to a file is read") << "link" << QStringList {"linked"};
    // A link to nothing counts like no output at all: no lines, and no complaint.
    QTest::newRow("dangling link") << "dangling" << QStringList {};
    // Root could read it regardless of the permissions, so the row exists only for other users.
    if (::geteuid() != 0)
        QTest::newRow("unreadable") << "unreadable"
                                    << QStringList {QStringLiteral("(出力ファイルを読めません: Permission denied)")};
#endif
}

void TestCompilerOutput::notAFileIsNotRead()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, lines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // For the kind missing none of the branches below applies, and the path stays empty.
    const QString path = dir.filePath(QStringLiteral("out.cmp"));
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"device") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == u"link") {
        QVERIFY(QFile::link(writeFile(dir.filePath(QStringLiteral("real")), "linked\r\n"), path));
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    } else if (kind == u"unreadable") {
        writeFile(path, "secret\r\n");
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    QCOMPARE(linesOf(CompilerOutputReader::fromFile(path)), lines);
}

void TestCompilerOutput::fifoDoesNotBlock()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs in the file system are a Unix thing");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.cmp"));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);

    // Opening a FIFO for reading normally waits until someone opens it for writing. The reading
    // therefore runs on a thread of its own, with ten seconds to come back.
    auto reading = std::async(std::launch::async, [path] { return linesOf(CompilerOutputReader::fromFile(path)); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the stuck open() go before failing, or the test would hang.
        const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        reading.wait();
        if (writer >= 0)
            ::close(writer);
        QFAIL("reading a FIFO blocked");
    }
    QCOMPARE(reading.get(), QStringList {QStringLiteral("(出力ファイルは通常のファイルではないため読みません: FIFO)")});
#endif
}

void TestCompilerOutput::removeTakesWhateverIsThere_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("nothing") << "nothing";
    QTest::newRow("file") << "file";
    QTest::newRow("folder with files") << "folder";
#ifdef Q_OS_UNIX
    QTest::newRow("link to a folder") << "link";
    QTest::newRow("fifo") << "fifo";
#endif
}

void TestCompilerOutput::removeTakesWhateverIsThere()
{
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString path = tree.path(QStringLiteral("out.cmp"));
    const QString keep = tree.write(QStringLiteral("elsewhere/keep.txt"), {QStringLiteral("keep")});
    if (kind == u"file") {
        tree.write(QStringLiteral("out.cmp"), {QStringLiteral("x")});
    } else if (kind == u"folder") {
        // A folder within the folder, so removing only the top level would not be enough.
        tree.write(QStringLiteral("out.cmp/sub/deep.txt"), {QStringLiteral("x")});
        tree.write(QStringLiteral("out.cmp/top.txt"), {QStringLiteral("x")});
    } else if (kind == u"link") {
        // The link must go but not be followed, or the removal would empty elsewhere, where
        // keep.txt lies.
        QVERIFY(QFile::link(tree.path(QStringLiteral("elsewhere")), path));
    } else if (kind == u"fifo") {
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }

    QVERIFY(TempFileService::remove(path));
    QVERIFY(!QFileInfo::exists(path));
    // exists() looks through a link to its target, so it is false for a dangling link as well.
    // Only isSymLink shows that the link itself is gone.
    QVERIFY(!QFileInfo(path).isSymLink());
    // What a link pointed to is not ours to remove.
    QCOMPARE(contentOf(keep), QByteArray("keep\r\n"));
}

void TestCompilerOutput::compilerThatLeavesNoFileAtItsOutput_data()
{
    // The scripts find the path they should write to in $4, so the rows depend on the output path
    // being the fourth argument of the compiler call.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("messages");

    const QString refused = QStringLiteral("(出力ファイルは通常のファイルではないため読みません: %1)");
    QTest::newRow("folder") << R"(mkdir -p "$4/sub" && echo x > "$4/sub/file")"
                            << QStringList {refused.arg(QStringLiteral("フォルダ"))};
    QTest::newRow("fifo") << "mkfifo \"$4\"" << QStringList {refused.arg(QStringLiteral("FIFO"))};
    QTest::newRow("link to /dev/zero") << "ln -s /dev/zero \"$4\""
                                       << QStringList {refused.arg(QStringLiteral("デバイス"))};
}

void TestCompilerOutput::compilerThatLeavesNoFileAtItsOutput()
{
#ifndef Q_OS_UNIX
    QSKIP("the stand-in is a shell script");
#else
    QFETCH(QString, script);
    QFETCH(QStringList, messages);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString compiler = writeFile(dir.filePath(QStringLiteral("vb6")), "#!/bin/sh\n" + script.toUtf8() + "\n");
    // The script has to be executable to be started, and readable for the shell that interprets
    // it.
    QVERIFY(QFile::setPermissions(compiler, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A folder just for the run's temporary files, apart from the script, so that at the end it
    // must be completely empty.
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    TempFileService tempFiles(tmp);

    CompileRun run({dir.filePath(QStringLiteral("a.vbp"))}, compiler, 1, 0, tempFiles);
    QStringList lines;
    connect(&run, &CompileRun::messageLine, &run, [&](int, const QString &line) { lines << line; });
    // Set up before start, so that the signal cannot be missed. The wait runs the event loop and
    // gives up after ten seconds, in case the run hangs on the FIFO or the device.
    QSignalSpy finished(&run, &CompileRun::finished);
    run.start();
    QVERIFY(finished.wait(10000));
    // The refusal reaches the user as an ordinary message line, and it is the only one.
    QCOMPARE(lines, messages);
    // Whatever the compiler left at its output path, a link or a folder too, is gone.
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden), QStringList());
#endif
}

// CompileRun works through signals, so it needs an application object with an event loop, but no
// display.
QTEST_GUILESS_MAIN(TestCompilerOutput)
#include "tst_compileroutput.moc"
