// The setting "Language" on the command line: messages to the user follow
// it, while everything scripts and files read stays byte for byte the same.
#include "CommandLineRuns.h"

class TestCliLanguage : public QObject {
    Q_OBJECT

private slots:
    void machineReadOutputIsTheSameInBothLanguages_data();
    void machineReadOutputIsTheSameInBothLanguages();
    void errorsFollowTheLanguage_data();
    void errorsFollowTheLanguage();
    void buildKeepsResultsAndLogButSaysItsEndInTheLanguage();
};

namespace {
// A list with a project of each state, a repeated one and a ..\ key.
QString mixedList(Fixture &f)
{
    const qint64 base = ProjectTree::base();
    const QString fresh = f.freshProject(QStringLiteral("Fresh"));
    const QString noExe = f.staleProject(QStringLiteral("NoExe"));
    f.tree.project(QStringLiteral("Newer"), base + 180);
    f.tree.executable(QStringLiteral("Newer"), base + 60);
    QDir().mkpath(f.tree.path(QStringLiteral("lists")));
    return f.writeList(QStringLiteral("lists/a.bset"),
                       {fresh + QStringLiteral("=Fresh"), noExe + QStringLiteral("=NoExe"),
                        QStringLiteral("..\\Newer\\NEWER.vbp=Newer"), fresh + QStringLiteral("=Again")});
}
} // namespace

void TestCliLanguage::machineReadOutputIsTheSameInBothLanguages_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("--status") << QStringList {"--status"};
    QTest::newRow("--status --why") << QStringList {"--status", "--why"};
    QTest::newRow("--status --json") << QStringList {"--status", "--json"};
    QTest::newRow("--status --json --why") << QStringList {"--status", "--json", "--why"};
    QTest::newRow("--order") << QStringList {"--order"};
    QTest::newRow("--plan") << QStringList {"--plan"};
    QTest::newRow("--plan --json") << QStringList {"--plan", "--json"};
}

void TestCliLanguage::machineReadOutputIsTheSameInBothLanguages()
{
    QFETCH(QStringList, options);
    Fixture f;
    const QString list = mixedList(f);

    f.storeSetting(QStringLiteral("Language"), QStringLiteral("ja"));
    const Run ja = f.run(options + QStringList {list});
    VERIFY_RAN(ja);
    f.storeSetting(QStringLiteral("Language"), QStringLiteral("en"));
    const Run en = f.run(options + QStringList {list});
    VERIFY_RAN(en);

    QVERIFY(!ja.out.isEmpty());
    QCOMPARE(en.out.toUtf8(), ja.out.toUtf8());
    QCOMPARE(en.exitCode, ja.exitCode);
    // The mark and the reasons as scripts match them.
    if (options.contains(QStringLiteral("--why")) && !options.contains(QStringLiteral("--json")))
        QVERIFY2(en.out.contains(pinned::kMarked) && en.out.contains(QStringLiteral("が実行ファイルより新しい")),
                 qPrintable(en.out));
}

void TestCliLanguage::errorsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ja") << "ja" << pinned::kNoSuchFile;
    QTest::newRow("en") << "en"
                        << "No such file (";
    QTest::newRow("nothing stored") << "" << pinned::kNoSuchFile;
}

void TestCliLanguage::errorsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);
    Fixture f;
    if (!language.isEmpty())
        f.storeSetting(QStringLiteral("Language"), language);
    const QString missing = f.path(QStringLiteral("none.bset"));
    const Run r = f.run({QStringLiteral("--status"), missing});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(expected + missing + u')'), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

void TestCliLanguage::buildKeepsResultsAndLogButSaysItsEndInTheLanguage()
{
    Fixture f;
    f.useStandInCompiler();
    const QString list = mixedList(f);
    const QStringList arguments = {QStringLiteral("--build"), QStringLiteral("--all"), list};

    struct Seen {
        QStringList results;
        QStringList summary;
        QByteArray log;
    };
    const auto build = [&](const QString &language) {
        f.storeSetting(QStringLiteral("Language"), language);
        QFile::remove(f.logFile());
        const Run r = f.run(arguments);
        Seen seen;
        [&] { VERIFY_RAN(r); }();
        const BuildOutput out = parseBuild(r.out);
        for (const Block &b : out.blocks)
            seen.results << b.key + u'\t' + b.result + u'\t' + b.messages.join(u'|');
        seen.results.sort();
        seen.summary = out.summary;
        QFile log(f.logFile());
        if (log.open(QIODevice::ReadOnly))
            seen.log = log.readAll();
        return seen;
    };
    const Seen ja = build(QStringLiteral("ja"));
    const Seen en = build(QStringLiteral("en"));

    QVERIFY(!ja.results.isEmpty());
    QVERIFY(!ja.log.isEmpty());
    // The result column and the message rows, as scripts and compile.log read them.
    QCOMPARE(en.results, ja.results);
    QVERIFY2(en.results.join(u'\n').contains(pinned::kBuilt), qPrintable(en.results.join(u'\n')));
    QCOMPARE(en.log, ja.log);
    // The summary's counts and 要 lines are for scripts; its final text for people.
    QVERIFY2(ja.summary.contains(pinned::kRunComplete), qPrintable(ja.summary.join(u'\n')));
    QVERIFY2(en.summary.contains(QStringLiteral("Compile finished")), qPrintable(en.summary.join(u'\n')));
    QStringList jaScripts = ja.summary;
    jaScripts.removeAll(pinned::kRunComplete);
    QStringList enScripts = en.summary;
    enScripts.removeAll(QStringLiteral("Compile finished"));
    QCOMPARE(enScripts, jaScripts);
}

QTEST_MAIN(TestCliLanguage)
#include "tst_clilanguage.moc"
