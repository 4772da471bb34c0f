#include "PinnedTexts.h"
#include "ProjectTree.h"

#include "evaluation/ProjectEvaluator.h"
#include "list/CompileListFile.h"
#include "text/CodePage.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

// A tree as it comes from a Japanese Windows machine: a Shift-JIS compile
// list with backslash keys in another letter case than the disk, Shift-JIS
// project files with "..\" parts, drive paths and mixed case. The Windows
// build reads it in the system's code page (932 on a Japanese system), the
// Linux build with CodePage=CP932; both must come to the same marks.
class TestWindowsTree : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void treeEvaluatesAsOnWindows_data();
    void treeEvaluatesAsOnWindows();

private:
    QTemporaryDir m_dir;
    QList<CompileListLine> m_lines;
};

namespace {

QByteArray sjis(const QString &text)
{
    bool lossless = false;
    const QByteArray bytes = codepage::encode(932, text, &lossless);
    return lossless ? bytes : QByteArray("<not CP932>");
}

// A project file in Shift-JIS with CR LF line ends.
QString writeProject(ProjectTree &tree, const QString &relative, const QStringList &lines, qint64 time)
{
    return tree.writeBytes(relative, sjis(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), time);
}

// The key as the user's list holds it: the system's separators (backslashes
// on Windows), and the letter case of whoever typed it.
QString windowsKey(const QString &root, const QString &relative)
{
    return QDir::toNativeSeparators(root + u'/' + relative);
}

// The executable column: backslashes on Windows, as the project writes
// them; "/" elsewhere.
QString shown(QString path)
{
#ifdef Q_OS_WIN
    path.replace(u'/', u'\\');
#endif
    return path;
}

} // namespace

void TestWindowsTree::initTestCase()
{
#ifdef Q_OS_WIN
    // The system's code page decides; the test runs on a Japanese system.
    QCOMPARE(codepage::systemCodePage(), 932);
    QVERIFY(TextCodec::configure(QString()));
#else
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
#endif
    QVERIFY(m_dir.isValid());
    ProjectTree tree(m_dir.path());
    const qint64 t = ProjectTree::base();

    // 開発/ツール: built into ..\BIN (on disk "bin"), a module in ..\共通\BAS
    // (on disk "bas") that is older than the executable.
    writeProject(tree, QStringLiteral("開発/ツール/ツール.vbp"),
                 {QStringLiteral("Type=Exe"), QStringLiteral("Form=画面.frm"),
                  QStringLiteral("Module=定数; ..\\共通\\BAS\\定数.bas"), QStringLiteral("ExeName32=\"ツール.exe\""),
                  QStringLiteral("Path32=\"..\\BIN\"")},
                 t - 60);
    tree.write(QStringLiteral("開発/ツール/画面.frm"), {QStringLiteral("VERSION 5.00")}, t - 60);
    tree.write(QStringLiteral("開発/共通/bas/定数.bas"), {QStringLiteral("x")}, t - 60);
    tree.write(QStringLiteral("開発/bin/ツール.exe"), {QStringLiteral("exe")}, t + 10);

    // 開発/帳票: the same module, through a longer "..\" path, and a form
    // newer than the executable, written in another case than on disk.
    writeProject(tree, QStringLiteral("開発/帳票/帳票.vbp"),
                 {QStringLiteral("Type=Exe"), QStringLiteral("Form=FRMMAIN.FRM"),
                  QStringLiteral("Module=定数; ..\\帳票\\..\\共通\\Bas\\定数.BAS"),
                  QStringLiteral("ExeName32=\"帳票.EXE\""), QStringLiteral("Path32=\"Bin\"")},
                 t - 60);
    tree.write(QStringLiteral("開発/帳票/frmMain.frm"), {QStringLiteral("VERSION 5.00")}, t + 30);
    tree.write(QStringLiteral("開発/帳票/bin/帳票.exe"), {QStringLiteral("exe")}, t + 10);

    // 開発/参照: absolute drive paths that name nothing here are passed over;
    // an output folder on a drive that is not there leaves no executable.
    writeProject(tree, QStringLiteral("開発/参照/参照.vbp"),
                 {QStringLiteral("Type=Exe"), QStringLiteral("Form=C:\\VB98\\Template\\無い.frm"),
                  QStringLiteral("Module=共有; Z:\\無い共有\\共有.bas"), QStringLiteral("ExeName32=\"参照.exe\""),
                  QStringLiteral("Path32=\"Q:\\出力\"")},
                 t - 60);

    // 開発/最新: up to date, its sources in the project's own folder.
    writeProject(tree, QStringLiteral("開発/最新/最新.vbp"),
                 {QStringLiteral("Type=Exe"), QStringLiteral("Module=Main; .\\Main.bas"),
                  QStringLiteral("ExeName32=\"最新.exe\""), QStringLiteral("Path32=\".\"")},
                 t - 60);
    tree.write(QStringLiteral("開発/最新/Main.bas"), {QStringLiteral("x")}, t - 60);
    tree.write(QStringLiteral("開発/最新/最新.exe"), {QStringLiteral("exe")}, t + 10);

    // The list, in Shift-JIS, names the projects in other letter cases.
    const QString root = m_dir.path();
    QByteArray list;
    for (const QString &relative : {QStringLiteral("開発/ツール/ツール.VBP"), QStringLiteral("開発/帳票/帳票.vbp"),
                                    QStringLiteral("開発/参照/参照.Vbp"), QStringLiteral("開発/最新/最新.vbp"),
                                    QStringLiteral("開発/無い/無い.vbp")})
        list += sjis(windowsKey(root, relative) + u'=' + QFileInfo(relative).fileName()) + "\r\n";
    const QString listPath = tree.writeBytes(QStringLiteral("一覧.bset"), list, t);

    QString error;
    const std::optional<DecodedText> decoded = readCompileList(listPath, &error);
    QVERIFY2(decoded.has_value(), qPrintable(error));
    m_lines = parseCompileList(decoded->text);
    QCOMPARE(m_lines.size(), 5);
    QCOMPARE(firstUndecodedLine(m_lines), -1);
}

void TestWindowsTree::cleanupTestCase()
{
    TextCodec::configure(QString());
}

void TestWindowsTree::treeEvaluatesAsOnWindows_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<bool>("exeFound");

    const QString mark = pinned::kMarked;
    QTest::newRow("..\\ output and module in other cases, all older")
        << 0 << "ツール.VBP" << int(EntryIcon::Present) << QString() << "../BIN/ツール.exe" << true;
    QTest::newRow("form in other case newer than the executable")
        << 1 << "帳票.vbp" << int(EntryIcon::NeedsCompile) << mark << "Bin/帳票.EXE" << true;
    QTest::newRow("drive paths that name nothing")
        << 2 << "参照.Vbp" << int(EntryIcon::NeedsCompile) << mark << "Q:/出力/参照.exe" << false;
    QTest::newRow(".\\ paths, up to date")
        << 3 << "最新.vbp" << int(EntryIcon::Present) << QString() << "./最新.exe" << true;
    QTest::newRow("project that is not there")
        << 4 << "無い.vbp" << int(EntryIcon::Missing) << QString() << QString() << false;
}

void TestWindowsTree::treeEvaluatesAsOnWindows()
{
    QFETCH(int, line);
    QFETCH(QString, name);
    QFETCH(int, icon);
    QFETCH(QString, mark);
    QFETCH(QString, exePath);
    QFETCH(bool, exeFound);

    const CompileListLine &entry = m_lines.at(line);
    QCOMPARE(entry.text, name);
    const ProjectStatus status = evaluateProject(entry.key);
    QCOMPARE(int(status.icon), icon);
    QCOMPARE(status.mark, mark);
    QCOMPARE(status.exePath, shown(exePath));
    QCOMPARE(!status.exeTime.isEmpty(), exeFound);
    if (icon != int(EntryIcon::Missing))
        QCOMPARE(
            status.projectTime,
            QDateTime::fromSecsSinceEpoch(ProjectTree::base() - 60).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

QTEST_GUILESS_MAIN(TestWindowsTree)
#include "tst_windowstree.moc"
