// Names in another letter case resolve as they do on Windows, in project
// values, list keys and a code page 932 tree.
#include "EvaluationTree.h"

class TestLetterCase : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void letterCaseResolvesAsOnWindows_data();
    void letterCaseResolvesAsOnWindows();
    void keyInAnotherCaseIsFound();
    void cp932TreeWithMixedCaseEvaluatesAsOnWindows();
};

void TestLetterCase::cleanup()
{
    TextCodec::configure(QString());
}

void TestLetterCase::letterCaseResolvesAsOnWindows_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TreeFiles>("files");
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<bool>("marked");

    const QString exe = QStringLiteral("ExeName32=\"App.exe\"");
    const QString deep = QStringLiteral("Proyectos/App/App.vbp");
    const TreeFile deepExe {"Proyectos/App/App.exe", 10};
    const TreeFile appExe {"App/App.exe", 10};

    QTest::newRow("folder in another case, newer module")
        << deep << QStringList {QStringLiteral("Module=mConstantes; ..\\..\\CSOAPI\\codigo\\mConstantes.bas"), exe}
        << TreeFiles {deepExe, {"CSOAPI/Codigo/mConstantes.bas", 20}} << "./App.exe" << true;
    QTest::newRow("folder bas/ named BAS, newer module")
        << kProject << QStringList {QStringLiteral("Module=WINDOWS_API; ..\\BAS\\WINDOWS_API.bas"), exe}
        << TreeFiles {appExe, {"bas/WINDOWS_API.bas", 20}} << "./App.exe" << true;
    QTest::newRow("folder in another case, older module")
        << kProject << QStringList {QStringLiteral("Module=WINDOWS_API; ..\\BAS\\WINDOWS_API.bas"), exe}
        << TreeFiles {appExe, {"bas/WINDOWS_API.bas", 0}} << "./App.exe" << false;
    QTest::newRow("file name in another case") << kProject << QStringList {QStringLiteral("Form=FRMMAIN.FRM"), exe}
                                               << TreeFiles {appExe, {"App/frmMain.frm", 20}} << "./App.exe" << true;
    QTest::newRow("output folder and executable in another case")
        << kProject
        << QStringList {QStringLiteral("Form=frmMain.frm"), QStringLiteral("ExeName32=\"APP.EXE\""),
                        QStringLiteral("Path32=\"..\\BIN\"")}
        << TreeFiles {{"bin/App.exe", 10}, {"App/frmMain.frm", 20}} << "../BIN/APP.EXE" << true;
    QTest::newRow("Unicode letters fold") << kProject << QStringList {QStringLiteral("Form=ÉCRAN.frm"), exe}
                                          << TreeFiles {appExe, {"App/écran.frm", 20}} << "./App.exe" << true;
    QTest::newRow("full-width letters fold") << kProject << QStringList {QStringLiteral("Form=ＦＲＭ画面.frm"), exe}
                                             << TreeFiles {appExe, {"App/ｆｒｍ画面.frm", 20}} << "./App.exe" << true;
    QTest::newRow("file name in another case, crowded folder")
        << kProject << QStringList {QStringLiteral("Module=m; ..\\Shared\\WINDOWS_API.BAS"), exe}
        << crowded({appExe, {"Shared/windows_api.bas", 20}}, QStringLiteral("Shared")) << "./App.exe" << true;
    QTest::newRow("Unicode letters fold, crowded folder")
        << kProject << QStringList {QStringLiteral("Module=m; ..\\Shared\\ÉCRAN.bas"), exe}
        << crowded({appExe, {"Shared/écran.bas", 20}}, QStringLiteral("Shared")) << "./App.exe" << true;
    QTest::newRow("no file in any case, crowded folder")
        << kProject << QStringList {QStringLiteral("Module=Nada; ..\\Shared\\Nada.bas"), exe}
        << crowded({appExe, {"Shared/WINDOWS_API.bas", 20}}, QStringLiteral("Shared")) << "./App.exe" << false;
    QTest::newRow("no file in any case") << kProject
                                         << QStringList {QStringLiteral("Module=Nada; ..\\BAS\\Nada.bas"), exe}
                                         << TreeFiles {appExe, {"bas/WINDOWS_API.bas", 20}} << "./App.exe" << false;
#ifndef Q_OS_WIN // names that differ only in case cannot stand side by side there
    QTest::newRow("exact spelling wins") << kProject
                                         << QStringList {QStringLiteral("Module=u; ..\\Shared\\util.bas"), exe}
                                         << TreeFiles {appExe, {"Shared/util.bas", 0}, {"Shared/UTIL.bas", 20}}
                                         << "./App.exe" << false;
    QTest::newRow("of two others the first in code-point order, newer")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\Util.bas"), exe}
        << TreeFiles {appExe, {"Shared/util.bas", 0}, {"Shared/UTIL.bas", 20}} << "./App.exe" << true;
    QTest::newRow("of two others the first in code-point order, older")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\Util.bas"), exe}
        << TreeFiles {appExe, {"Shared/util.bas", 20}, {"Shared/UTIL.bas", 0}} << "./App.exe" << false;
    QTest::newRow("exact spelling wins, crowded folder")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\util.bas"), exe}
        << crowded({appExe, {"Shared/util.bas", 0}, {"Shared/UTIL.bas", 20}}, QStringLiteral("Shared")) << "./App.exe"
        << false;
    QTest::newRow("of two others the first in code-point order, crowded folder, newer")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\Util.bas"), exe}
        << crowded({appExe, {"Shared/util.bas", 0}, {"Shared/UTIL.bas", 20}}, QStringLiteral("Shared")) << "./App.exe"
        << true;
    QTest::newRow("of two others the first in code-point order, crowded folder, older")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\Util.bas"), exe}
        << crowded({appExe, {"Shared/util.bas", 20}, {"Shared/UTIL.bas", 0}}, QStringLiteral("Shared")) << "./App.exe"
        << false;
    QTest::newRow("exact folder wins over a file in its place")
        << kProject << QStringList {QStringLiteral("Module=m; ..\\lib\\m.bas"), exe}
        << TreeFiles {appExe, {"lib/m.bas", 0}, {"LIB/m.bas", 20}} << "./App.exe" << false;
#endif
}

void TestLetterCase::letterCaseResolvesAsOnWindows()
{
    QFETCH(QString, project);
    QFETCH(QStringList, lines);
    QFETCH(TreeFiles, files);
    QFETCH(QString, exePath);
    QFETCH(bool, marked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    for (const TreeFile &file : files)
        tree.write(file.path, {QStringLiteral("x")}, ProjectTree::base() + file.offset);
    lines.prepend(QStringLiteral("Type=Exe"));
    const QString path = tree.write(project, lines, ProjectTree::base() - 60);

    const ProjectStatus status = evaluateProject(path);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.exePath, shown(exePath));
    QCOMPARE(status.exeTime, at(15, 10));
    QCOMPARE(status.needsCompile(), marked);
}

void TestLetterCase::keyInAnotherCaseIsFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    tree.project(QStringLiteral("App"), ProjectTree::base() - 60);
    tree.executable(QStringLiteral("App"), ProjectTree::base() + 10);

    const QString key = tree.path(QStringLiteral("APP/app.VBP"));
    const ProjectStatus status = evaluateProject(key);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.folder, tree.path(QStringLiteral("APP"))); // the key as the list holds it
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(!status.needsCompile());
}

void TestLetterCase::cp932TreeWithMixedCaseEvaluatesAsOnWindows()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    // Type=Exe, Form=画面.frm, Module=定数; ..\共通\BAS\定数.bas,
    // ExeName32="ツール.EXE", Path32="出力" in Shift-JIS, CR LF.
    const QByteArray bytes = QByteArray::fromHex("547970653d4578650d0a"
                                                 "466f726d3d89e696ca2e66726d0d0a"
                                                 "4d6f64756c653d92e89094"
                                                 "3b202e2e5c8ba492ca5c4241535c92e890942e6261730d0a"
                                                 "4578654e616d6533323d228363815b838b2e455845220d0a"
                                                 "5061746833323d228f6f97cd220d0a");
    const QString project = tree.writeBytes(QStringLiteral("開発/ツール/ツール.vbp"), bytes, ProjectTree::base() - 60);
    tree.write(QStringLiteral("開発/ツール/出力/ツール.exe"), {QStringLiteral("x")}, ProjectTree::base() + 10);
    tree.write(QStringLiteral("開発/ツール/画面.frm"), {QStringLiteral("x")}, ProjectTree::base());
    const QString shared
        = tree.write(QStringLiteral("開発/共通/bas/定数.bas"), {QStringLiteral("x")}, ProjectTree::base());

    ProjectStatus status = evaluateProject(project);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.exePath, shown(QStringLiteral("出力/ツール.EXE")));
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(!status.needsCompile());

    // Touching the shared module marks the project, as on Windows.
    ProjectTree::setTime(shared, ProjectTree::base() + 20);
    status = evaluateProject(project);
    QVERIFY(status.needsCompile());
}

// A refresh of many projects that share modules and an output folder asks
// the file system once per distinct path and lists each folder at most once.

QTEST_GUILESS_MAIN(TestLetterCase)
#include "tst_lettercase.moc"
