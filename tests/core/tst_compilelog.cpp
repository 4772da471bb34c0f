// The compile log: where it goes, and a disk that is full or fills up
// during a write.
#include "compile/CompileLogWriter.h"

#include "ProjectTree.h"
#include "TinyDisk.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

// The writer is always tested against a real log that is compared byte for byte, since the point
// is what remains on disk: a write either appends whole lines or leaves the log exactly as it was.
class TestCompileLog : public QObject {
    Q_OBJECT

private slots:
    void folderComesFromTheEnvironment_data();
    void folderComesFromTheEnvironment();
    void lineAfterHalfLineStartsOnItsOwn_data();
    void lineAfterHalfLineStartsOnItsOwn();
    void fullDiskLeavesLogAsItWas_data();
    void fullDiskLeavesLogAsItWas();
    void roomAgainAfterFailureAppendsWholeLines();
};

void TestCompileLog::folderComesFromTheEnvironment_data()
{
    QTest::addColumn<QString>("variable"); // "{dir}" is a fresh folder
    QTest::addColumn<QString>("expected"); // "{program}" is the program's folder
    // The temporary folder does not exist yet while the table is built, so the rows use
    // placeholders that the test fills in.
    QTest::newRow("not set") << QString() << "{program}";
    QTest::newRow("a folder still to make") << "{dir}/logs/nightly"
                                            << "{dir}/logs/nightly";
    // A relative folder counts from the current directory, not from the program's folder.
    QTest::newRow("relative") << "logs"
                              << "{dir}/logs";
}

void TestCompileLog::folderComesFromTheEnvironment()
{
    // Both front ends take the folder from here: the window and a script's
    // vbfleet --build must not write two different logs.
    QFETCH(QString, variable);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only a path, never created. That is why the test asks for an existing folder only when the
    // variable is set.
    const QString program = dir.filePath(QStringLiteral("bin"));
    variable.replace(QStringLiteral("{dir}"), dir.path());
    expected.replace(QStringLiteral("{dir}"), dir.path()).replace(QStringLiteral("{program}"), program);

    // The environment and the current directory belong to the whole process. Both are put back
    // before the first comparison, because a failing QCOMPARE returns at once and would leave them
    // changed for later tests.
    const QByteArray saved = qgetenv("VBFLEET_LOG_DIR");
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    if (variable.isEmpty())
        qunsetenv("VBFLEET_LOG_DIR");
    else
        qputenv("VBFLEET_LOG_DIR", variable.toUtf8());
    const QString folder = compileLogFolder(program);
    QDir::setCurrent(savedCurrent);
    // qgetenv gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing, so each state is restored as it was.
    if (saved.isNull())
        qunsetenv("VBFLEET_LOG_DIR");
    else
        qputenv("VBFLEET_LOG_DIR", saved);

    QCOMPARE(folder, expected);
    if (!variable.isEmpty())
        QVERIFY(QFileInfo(folder).isDir());
}

void TestCompileLog::lineAfterHalfLineStartsOnItsOwn_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << QByteArray("/p/a.vbp,m\r\n");
    QTest::newRow("whole CR LF lines") << QByteArray("x,1\r\n") << QByteArray("x,1\r\n/p/a.vbp,m\r\n");
    // The old LF ends are left alone; only the new line gets CR LF.
    QTest::newRow("edited with LF ends") << QByteArray("x,1\n") << QByteArray("x,1\n/p/a.vbp,m\r\n");
    QTest::newRow("half line") << QByteArray("x,1\r\nx,Compile err")
                               << QByteArray("x,1\r\nx,Compile err\r\n/p/a.vbp,m\r\n");
    // The CR is already there, so just the LF is added. A full CR LF would give x,1 CR CR LF.
    QTest::newRow("line end cut after CR") << QByteArray("x,1\r") << QByteArray("x,1\r\n/p/a.vbp,m\r\n");
}

void TestCompileLog::lineAfterHalfLineStartsOnItsOwn()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    // With nothing before, the log is not even created, and the writer has to make it.
    const QString path = before.isEmpty() ? tree.path(QStringLiteral("compile.log"))
                                          : tree.writeBytes(QStringLiteral("compile.log"), before);
    CompileLogWriter writer;
    writer.setFile(path);
    QVERIFY(writer.writeLine(QStringLiteral("/p/a.vbp,m")));
    QCOMPARE(contentOf(path), after);
    QVERIFY(writer.errorString().isEmpty());
}

void TestCompileLog::fullDiskLeavesLogAsItWas_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("lineLength");

    // tmpfs hands out whole pages: a log that ends inside its last page still
    // has room there, so a long line gets in partly before the disk is full.
    QTest::newRow("no room at all") << QByteArray(4094, 'o') + "\r\n" << 10;
    QTest::newRow("line fits partly") << QByteArray("/p/a.vbp,old\r\n") << 20000;
    // The writer first has to end the half line. That added line end must be taken back too when
    // the rest fails.
    QTest::newRow("line after a half line") << QByteArray("/p/a.vbp,half") << 20000;
}

void TestCompileLog::fullDiskLeavesLogAsItWas()
{
    QFETCH(QByteArray, before);
    QFETCH(int, lineLength);

    TinyDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    ProjectTree tree(disk.path());
    const QString path = tree.writeBytes(QStringLiteral("compile.log"), before);
    QVERIFY(disk.fill() > 0);

    CompileLogWriter writer;
    writer.setFile(path);
    const QString line = QStringLiteral("/p/a.vbp,") + QString(lineLength, u'm');
    QVERIFY(!writer.writeLine(line));
    QVERIFY(!writer.errorString().isEmpty());
    QCOMPARE(contentOf(path), before);
    // Tried again on the same writer, now with two lines at once: the earlier failure must not
    // have left it in a state that changes the log.
    QVERIFY(!writer.writeLines({line, line}));
    QCOMPARE(contentOf(path), before);
}

void TestCompileLog::roomAgainAfterFailureAppendsWholeLines()
{
    TinyDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    ProjectTree tree(disk.path());
    const QByteArray before("/p/a.vbp,first\r\n");
    const QString path = tree.writeBytes(QStringLiteral("compile.log"), before);
    QVERIFY(disk.fill() > 0);

    CompileLogWriter writer;
    writer.setFile(path);
    // About 20 KB on a full disk: the start may fit into the last page and must be removed again,
    // or the next line would follow half a line.
    QVERIFY(!writer.writeLine(QStringLiteral("/p/a.vbp,") + QString(20000, u'x')));
    QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));

    // The next run's first line is a line of its own, not the tail of a half one.
    QVERIFY2(writer.writeLine(QStringLiteral("/p/b.vbp,next")), qPrintable(writer.errorString()));
    // A success clears the error of the failed write before it.
    QVERIFY(writer.errorString().isEmpty());
    QCOMPARE(contentOf(path), before + "/p/b.vbp,next\r\n");
}

QTEST_GUILESS_MAIN(TestCompileLog)
#include "tst_compilelog.moc"
