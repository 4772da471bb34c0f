// --build and --status with references as inputs: a library's dependents are
// built in the same run, in build order, and skipped when it fails; the
// setting and the options that choose the rule; the IDE's options of a run.
#include "CommandLineRuns.h"

class TestCliReferences : public QObject {
    Q_OBJECT

private slots:
    void dependentsAreBuiltInTheSameRun_data();
    void dependentsAreBuiltInTheSameRun();
    void failedLibrarySkipsItsDependents();
    void buildOptionsReachTheCompiler();
};

namespace {

QString referenceTo(const QString &name)
{
    return QStringLiteral("Reference=*\\G{6B2E8A31-5D7C-4F0A-8E2B-1C9D3A4B5E6F}#1.0#0#..\\%1\\bin\\%1.exe#%1")
        .arg(name);
}

// Lib <- Mid <- App, and Other on its own, all built once; then Lib's class
// changes. The list has App first.
struct Chain {
    explicit Chain(Fixture &f, const QStringList &libLines = {})
    {
        const qint64 t = ProjectTree::base();
        f.tree.project(QStringLiteral("Lib"), t, libLines);
        f.tree.project(QStringLiteral("Mid"), t, {referenceTo(QStringLiteral("Lib"))});
        f.tree.project(QStringLiteral("App"), t, {referenceTo(QStringLiteral("Mid"))});
        f.tree.project(QStringLiteral("Other"), t);
        for (const char *name : {"Lib", "Mid", "App", "Other"})
            f.tree.executable(QString::fromLatin1(name), t + 120);
        ProjectTree::setTime(f.tree.path(QStringLiteral("Lib/clsWork.cls")), t + 200);
        list = f.listOf(QStringLiteral("shop.bset"),
                        {f.key(QStringLiteral("App")), f.key(QStringLiteral("Other")), f.key(QStringLiteral("Mid")),
                         f.key(QStringLiteral("Lib"))});
    }
    QString list;
};

} // namespace

void TestCliReferences::dependentsAreBuiltInTheSameRun_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("setting"); // "CheckReferences" stored, or empty
    QTest::addColumn<QStringList>("built"); // in the order they were built
    QTest::addColumn<int>("statusAfter"); // of --status --references

    const QStringList chain {"Lib", "Mid", "App"};
    QTest::newRow("references, one job") << QStringList {"--references", "--jobs", "1"} << "" << chain << 0;
    QTest::newRow("references, three jobs") << QStringList {"--references", "--jobs", "3"} << "" << chain << 0;
    QTest::newRow("the window's setting") << QStringList {} << "true" << chain << 0;
    QTest::newRow("plain rule") << QStringList {} << "" << QStringList {"Lib"} << 1;
    QTest::newRow("--no-references over the setting")
        << QStringList {"--no-references"} << "true" << QStringList {"Lib"} << 1;
}

void TestCliReferences::dependentsAreBuiltInTheSameRun()
{
    QFETCH(QStringList, options);
    QFETCH(QString, setting);
    QFETCH(QStringList, built);
    QFETCH(int, statusAfter);

    Fixture f;
    f.useStandInCompiler();
    if (!setting.isEmpty())
        f.storeSetting(QStringLiteral("CheckReferences"), setting == u"true");
    const Chain chain(f);

    const Run r = f.run(QStringList {QStringLiteral("--build"), chain.list} + options);
    VERIFY_RAN(r);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QStringList expected;
    for (const QString &name : std::as_const(built))
        expected << f.key(name);
    // Each waits for what it references, so even with three jobs they end in
    // this order.
    QCOMPARE(out.keys(), expected);
    QCOMPARE(out.count(QStringLiteral("skipped")), QStringLiteral("0"));

    const Run status = f.run({QStringLiteral("--status"), chain.list, QStringLiteral("--references")});
    VERIFY_RAN(status);
    QVERIFY2(status.exitCode == statusAfter, qPrintable(status.out));
}

void TestCliReferences::failedLibrarySkipsItsDependents()
{
    Fixture f;
    f.useStandInCompiler();
    const Chain chain(f, {QStringLiteral("'fakevb: fail")});

    const Run r = f.run({QStringLiteral("--build"), chain.list, QStringLiteral("--references")});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 1);
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QCOMPARE(out.keys(), QStringList {f.key(QStringLiteral("Lib"))});
    QCOMPARE(out.count(QStringLiteral("failed")), QStringLiteral("1"));
    QCOMPARE(out.count(QStringLiteral("skipped")), QStringLiteral("2"));
    // Why they were left out, naming what they wait for.
    for (const char *name : {"Mid", "App"}) {
        const QString why = pinned::skippedForReference(f.key(QString::fromLatin1(name)), f.key(QStringLiteral("Lib")));
        QVERIFY2(out.summary.contains(why), qPrintable(r.out));
    }
    // The library is still to be compiled; its users wait for it.
    QCOMPARE(out.stillMarked, QStringList {f.key(QStringLiteral("Lib"))});
}

void TestCliReferences::buildOptionsReachTheCompiler()
{
    Fixture f;
    f.useStandInCompiler();
    const QString key = f.staleProject(QStringLiteral("App"), {QStringLiteral("'fakevb: cmdline received.txt")});
    const QString list = f.listOf(QStringLiteral("a.bset"), {key});
    const QString outDir = f.path(QStringLiteral("Release Build"));
    QVERIFY(QDir().mkpath(outDir));

    const Run r = f.run({QStringLiteral("--build"), list, QStringLiteral("--define"), QStringLiteral("DEBUG=0"),
                         QStringLiteral("--define"), QStringLiteral("TRACE=True"), QStringLiteral("--outdir"), outDir});
    VERIFY_RAN(r);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(QFileInfo::exists(QDir(outDir).filePath(QStringLiteral("App.exe"))));
    QVERIFY(!QFileInfo::exists(f.tree.path(QStringLiteral("App/bin/App.exe"))));
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QVERIFY2(out.blocks.value(0).messages.contains(pinned::builtInto(outDir)), qPrintable(r.out));

    // The options follow the output file, in the IDE's order, and nothing else.
    QString received = QString::fromUtf8(contentOf(f.tree.path(QStringLiteral("App/received.txt"))));
#ifdef Q_OS_WIN
    const QString tail = QStringLiteral(" /outdir \"%1\" /d DEBUG=0:TRACE=True").arg(outDir);
#else
    const QString tail = QStringLiteral(" /outdir %1 /d DEBUG=0:TRACE=True").arg(outDir);
#endif
    QVERIFY2(received.endsWith(tail), qPrintable(received));
    QVERIFY2(received.contains(QStringLiteral(" /make /out ")), qPrintable(received));

    // The evaluation looks for the executable there too.
    const Run status = f.run({QStringLiteral("--status"), list, QStringLiteral("--outdir"), outDir});
    VERIFY_RAN(status);
    QVERIFY2(status.exitCode == 0, qPrintable(status.out));
    const Run plain = f.run({QStringLiteral("--status"), list});
    QCOMPARE(plain.exitCode, 1);

    // Bad options stop the run before any compiler starts.
    const Run refused = f.run({QStringLiteral("--build"), list, QStringLiteral("--define"), QStringLiteral("X=1.5")});
    VERIFY_RAN(refused);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("X=1.5")), qPrintable(refused.err));
    QCOMPARE(refused.out, QString());
}

QTEST_GUILESS_MAIN(TestCliReferences)
#include "tst_clireferences.moc"
