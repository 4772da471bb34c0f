// Projects the rule meets in real trees: missing, unreadable, oversize or
// binary files, old projects with native names, any current folder.
#include "EvaluationTree.h"

class TestAwkwardProjects : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void missingProjectFileIsMissing_data();
    void missingProjectFileIsMissing();
    void missingOutcomeClearsColumnsButKeepsText();
    void unreadableProjectKeepsEarlierColumns();
    void oversizeProjectIsNotRead();
    void binaryProjectIsEvaluatedWithoutCrash();
    void resultDoesNotDependOnCurrentDirectory();
    void legacyProjectWithNativeNamesResolves_data();
    void legacyProjectWithNativeNamesResolves();
};

void TestAwkwardProjects::cleanup()
{
    TextCodec::configure(QString());
}

void TestAwkwardProjects::missingProjectFileIsMissing_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("asFolder");

    QTest::newRow("no file") << "App/Gone.vbp" << false;
    QTest::newRow("folder named x.vbp") << "App/x.vbp" << true;
    QTest::newRow("empty key") << "" << false;
}

void TestAwkwardProjects::missingProjectFileIsMissing()
{
    QFETCH(QString, relative);
    QFETCH(bool, asFolder);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString path = relative.isEmpty() ? QString() : tree.path(relative);
    if (asFolder)
        QVERIFY(QDir().mkpath(path));

    const ProjectStatus status = evaluateProject(path, QStringLiteral("2001/01/01 00:00:00"));
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Missing);
    QCOMPARE(status.icon, EntryIcon::Missing);
    QVERIFY(!status.needsCompile());
}

void TestAwkwardProjects::missingOutcomeClearsColumnsButKeepsText()
{
    ProjectEntry entry;
    entry.key = QStringLiteral("/gone/App.vbp");
    entry.text = QStringLiteral("App.vbp");
    for (QString &column : entry.subItems)
        column = QStringLiteral("old");
    entry.icon = EntryIcon::NeedsCompile;

    ProjectStatus status;
    status.outcome = ProjectStatus::Outcome::Missing;
    status.icon = EntryIcon::Missing;
    status.applyTo(entry);

    QCOMPARE(entry.key, QStringLiteral("/gone/App.vbp"));
    QCOMPARE(entry.text, QStringLiteral("App.vbp"));
    QCOMPARE(entry.icon, EntryIcon::Missing);
    for (const QString &column : entry.subItems)
        QVERIFY(column.isEmpty());
}

void TestAwkwardProjects::unreadableProjectKeepsEarlierColumns()
{
#ifdef Q_OS_WIN
    QSKIP("file permissions are POSIX ones");
#endif
    if (runningAsRoot())
        QSKIP("root reads every file");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.write(kProject, {QStringLiteral("ExeName32=\"App.exe\"")});
    QVERIFY(QFile::setPermissions(project, QFileDevice::Permissions()));
    const auto restore
        = qScopeGuard([&] { QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });

    const ProjectStatus status = evaluateProject(project, QStringLiteral("2001/01/01 00:00:00"));
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Unreadable);
    QCOMPARE(status.icon, EntryIcon::Present);

    // Only the picture changes: the columns of the earlier evaluation stay.
    ProjectEntry entry;
    entry.subItem(StatusMark) = kNeedsCompileMark;
    entry.subItem(ExecutableTime) = QStringLiteral("2001/01/01 00:00:00");
    status.applyTo(entry);
    QCOMPARE(entry.icon, EntryIcon::Present);
    QCOMPARE(entry.subItem(StatusMark), kNeedsCompileMark);
    QCOMPARE(entry.subItem(ExecutableTime), QStringLiteral("2001/01/01 00:00:00"));
}

void TestAwkwardProjects::oversizeProjectIsNotRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.write(kProject, {QStringLiteral("ExeName32=\"App.exe\"")});
    {
        // Sparse: the size is there without writing 32 MiB.
        QFile file(project);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(kMaxProjectFileBytes + 1));
    }

    const ProjectStatus status = evaluateProject(project);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Unreadable);
    QCOMPARE(status.icon, EntryIcon::Present);
    QVERIFY(!readProjectFile(project).has_value());
}

void TestAwkwardProjects::binaryProjectIsEvaluatedWithoutCrash()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    tree.write(QStringLiteral("App/App.exe"), {QStringLiteral("x")}, ProjectTree::base() + 10);
    tree.write(QStringLiteral("App/frmMain.frm"), {QStringLiteral("x")}, ProjectTree::base() + 20);
    QByteArray bytes("\x00\x01\xff\xfe=\x00\r\n", 8);
    bytes += QByteArray("Form=frmMain.frm\x00junk\r\n", 23); // a NUL makes the value no file name
    bytes += QByteArray("ExeName32=App.exe\r\n");
    bytes += QByteArray(4096, '\0');
    bytes += "\x80\x81\x82=\xc3\x28\r\n";
    const QString project = tree.writeBytes(kProject, bytes, ProjectTree::base() - 60);

    const ProjectStatus status = evaluateProject(project);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(!status.needsCompile());
}

void TestAwkwardProjects::resultDoesNotDependOnCurrentDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.project(QStringLiteral("App"), ProjectTree::base() - 60);
    tree.executable(QStringLiteral("App"), ProjectTree::base() + 10);
    // Decoys that a lookup relative to the current directory would find.
    tree.write(QStringLiteral("one/bin/App.exe"), {QStringLiteral("x")}, ProjectTree::base() - 600);
    tree.write(QStringLiteral("two/frmMain.frm"), {QStringLiteral("x")}, ProjectTree::base() + 600);
    QDir().mkpath(tree.path(QStringLiteral("two/bin")));

    const QString saved = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });

    QVERIFY(QDir::setCurrent(tree.path(QStringLiteral("one"))));
    const ProjectStatus first = evaluateProject(project);
    QVERIFY(QDir::setCurrent(tree.path(QStringLiteral("two"))));
    const ProjectStatus second = evaluateProject(project);

    for (const ProjectStatus &status : {first, second}) {
        QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
        QCOMPARE(status.exePath, shown(QStringLiteral("bin/App.exe")));
        QCOMPARE(status.exeTime, at(15, 10));
        QVERIFY(!status.needsCompile());
    }
}

void TestAwkwardProjects::legacyProjectWithNativeNamesResolves_data()
{
    QTest::addColumn<QString>("setting"); // "CodePage"
    QTest::addColumn<int>("written"); // the code page the project file is in
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("output");

    const QString jaFolder = QStringLiteral("開発ツール");
    const QString jaForm = QStringLiteral("画面①.frm");
    const QString jaExe = QStringLiteral("ツール.exe");
    const QString jaOutput = QStringLiteral("出力");
    QTest::newRow("CP932, nothing set") << QString() << 932 << jaFolder << jaForm << jaExe << jaOutput;
    QTest::newRow("CP932 set") << QStringLiteral("CP932") << 932 << jaFolder << jaForm << jaExe << jaOutput;
    // A file in UTF-8 stays UTF-8 whatever the setting says.
    QTest::newRow("UTF-8, CP932 set") << QStringLiteral("CP932") << 65001 << jaFolder << jaForm << jaExe << jaOutput;
    QTest::newRow("Big5, CP950 set") << QStringLiteral("CP950") << 950 << QStringLiteral("開發工具")
                                     << QStringLiteral("許功蓋.frm") << QStringLiteral("工具.exe")
                                     << QStringLiteral("輸出");
}

void TestAwkwardProjects::legacyProjectWithNativeNamesResolves()
{
    QFETCH(QString, setting);
    QFETCH(int, written);
    QFETCH(QString, folder);
    QFETCH(QString, form);
    QFETCH(QString, exe);
    QFETCH(QString, output);
    QVERIFY(TextCodec::configure(setting));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString content
        = QStringLiteral("Type=Exe\r\nForm=%1\r\nExeName32=\"%2\"\r\nPath32=\"%3\"\r\n").arg(form, exe, output);
    bool lossless = false;
    const QByteArray bytes = written == 65001 ? content.toUtf8() : codepage::encode(written, content, &lossless);
    QVERIFY(written == 65001 || (lossless && bytes != content.toUtf8()));
    const QString project = tree.writeBytes(folder + QStringLiteral("/tool.vbp"), bytes, ProjectTree::base() - 60);
    tree.write(folder + u'/' + output + u'/' + exe, {QStringLiteral("x")}, ProjectTree::base() + 10);
    tree.write(folder + u'/' + form, {QStringLiteral("x")}, ProjectTree::base() + 11);

    const ProjectStatus status = evaluateProject(project);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.folder, tree.path(folder));
    QCOMPARE(status.exePath, QDir::toNativeSeparators(output + u'/' + exe));
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(status.needsCompile()); // the newer form was found by its own name
}

QTEST_GUILESS_MAIN(TestAwkwardProjects)
#include "tst_awkwardprojects.moc"
