// --plan and --build --only on a shop tree from Windows: two chains of
// libraries, loose projects, references in another letter case than the
// disk, a relative key; the units, a cycle, exactly the named entries built.
#include "CommandLineRuns.h"

class TestCliPlan : public QObject {
    Q_OBJECT

private slots:
    void planSplitsIntoUnits_data();
    void planSplitsIntoUnits();
    void planReportsACycle();
    void onlyBuildsTheNamedEntries_data();
    void onlyBuildsTheNamedEntries();
    void onlyRefusesWhatIsNotAnEntry_data();
    void onlyRefusesWhatIsNotAnEntry();
    void optionsThatDoNotGo_data();
    void optionsThatDoNotGo();
};

namespace {

// The names of the shop's projects in list order.
const QStringList kShop {"AppA", "AppB", "Solo", "MidA", "Fresh", "LibA", "LibB"};

// Chain A: AppA uses MidA, which uses LibA; chain B: AppB uses LibB; Solo and
// Fresh use nothing. MidA and Fresh are up to date, the rest never built.
// Each project builds into its own bin folder; the references spell the
// folders in capitals. MidA stands in the list as a key relative to it.
QString writeShop(Fixture &f, const QStringList &extraOfLibB = {})
{
    const qint64 base = ProjectTree::base();
    const auto reference = [](const QString &project, const QString &file) {
        return QStringLiteral("Reference=*\\G{44444444-0000-0000-0000-000000000001}#1.0#0#..\\%1\\BIN\\%2#%1")
            .arg(project.toUpper(), file);
    };
    const auto project = [&](const QString &name, const QString &type, const QString &exe, const QStringList &more) {
        QStringList lines {QStringLiteral("Type=") + type, QStringLiteral("Module=modMain; modMain.bas")};
        lines += more;
        lines << QStringLiteral("ExeName32=\"%1\"").arg(exe) << QStringLiteral("Path32=\"bin\"")
              << QStringLiteral("Name=\"%1\"").arg(name);
        f.tree.write(name + QStringLiteral("/modMain.bas"), {QStringLiteral("Attribute VB_Name = \"modMain\"")}, base);
        f.tree.write(name + u'/' + name + QStringLiteral(".vbp"), lines, base);
    };
    project(QStringLiteral("LibA"), QStringLiteral("OleDll"), QStringLiteral("LibA.dll"), {});
    project(QStringLiteral("MidA"), QStringLiteral("OleDll"), QStringLiteral("MidA.dll"),
            {reference(QStringLiteral("LibA"), QStringLiteral("LibA.dll"))});
    project(QStringLiteral("AppA"), QStringLiteral("Exe"), QStringLiteral("AppA.exe"),
            {reference(QStringLiteral("MidA"), QStringLiteral("MidA.dll"))});
    project(QStringLiteral("LibB"), QStringLiteral("OleDll"), QStringLiteral("LibB.dll"), extraOfLibB);
    project(QStringLiteral("AppB"), QStringLiteral("Exe"), QStringLiteral("AppB.exe"),
            {reference(QStringLiteral("LibB"), QStringLiteral("LibB.dll"))});
    project(QStringLiteral("Solo"), QStringLiteral("Exe"), QStringLiteral("Solo.exe"), {});
    project(QStringLiteral("Fresh"), QStringLiteral("Exe"), QStringLiteral("Fresh.exe"), {});
    f.tree.write(QStringLiteral("MidA/bin/MidA.dll"), {QStringLiteral("dll")}, base + 120);
    f.tree.write(QStringLiteral("Fresh/bin/Fresh.exe"), {QStringLiteral("exe")}, base + 120);

    QStringList lines;
    for (const QString &name : kShop) {
        const QString key = name == QStringLiteral("MidA") ? QStringLiteral("MidA\\MidA.vbp") : f.key(name);
        lines << key + u'=' + name;
    }
    return f.writeList(QStringLiteral("shop.bset"), lines);
}

// A unit of names as the list holds their keys.
QString keyOf(const Fixture &f, const QString &name)
{
    return name == QStringLiteral("MidA") ? QStringLiteral("MidA\\MidA.vbp") : f.key(name);
}

QList<QStringList> unitsOfPlain(const QString &out)
{
    QList<QStringList> units;
    for (const QString &line : splitLines(out))
        units << line.split(u'\t');
    return units;
}

} // namespace

void TestCliPlan::planSplitsIntoUnits_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<QStringList>>("units"); // project names

    const QList<QStringList> needed {{"LibA", "AppA"}, {"LibB", "AppB"}, {"Solo"}};
    // The up-to-date middle of chain A is in no unit, but still ties its ends.
    QTest::newRow("default") << QStringList {} << needed;
    QTest::newRow("--needed") << QStringList {"--needed"} << needed;
    QTest::newRow("--all") << QStringList {"--all"}
                           << QList<QStringList> {{"LibA", "MidA", "AppA"}, {"LibB", "AppB"}, {"Solo"}, {"Fresh"}};
    // The users of a library to rebuild are rebuilt after it.
    QTest::newRow("--references") << QStringList {"--references"}
                                  << QList<QStringList> {{"LibA", "MidA", "AppA"}, {"LibB", "AppB"}, {"Solo"}};
}

void TestCliPlan::planSplitsIntoUnits()
{
    QFETCH(QStringList, options);
    QFETCH(QList<QStringList>, units);

    Fixture f;
    const QString list = writeShop(f);
    QList<QStringList> expected;
    for (const QStringList &unit : std::as_const(units)) {
        QStringList keys;
        for (const QString &name : unit)
            keys << keyOf(f, name);
        expected << keys;
    }

    const Run plain = f.run(QStringList {QStringLiteral("--plan"), list} + options);
    VERIFY_RAN(plain);
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.err, QString());
    QCOMPARE(unitsOfPlain(plain.out), expected);

    const Run json = f.run(QStringList {QStringLiteral("--plan"), list, QStringLiteral("--json")} + options);
    VERIFY_RAN(json);
    QCOMPARE(json.exitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(root.value(QStringLiteral("cycles")).toArray(), QJsonArray());
    const QJsonArray jsonUnits = root.value(QStringLiteral("units")).toArray();
    QCOMPARE(jsonUnits.size(), units.size());
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QJsonObject unit = jsonUnits[i].toObject();
        QCOMPARE(unit.value(QStringLiteral("keys")).toVariant().toStringList(), expected[i]);
        QCOMPARE(unit.value(QStringLiteral("names")).toVariant().toStringList(), units[i]);
    }
}

void TestCliPlan::planReportsACycle()
{
    // LibB now uses AppB, which uses LibB.
    Fixture f;
    const QString list = writeShop(
        f, {QStringLiteral("Reference=*\\G{44444444-0000-0000-0000-000000000002}#1.0#0#..\\appb\\bin\\AppB.exe#AppB")});

    const Run plain = f.run({QStringLiteral("--plan"), list});
    VERIFY_RAN(plain);
    QCOMPARE(plain.exitCode, 2);
    QCOMPARE(unitsOfPlain(plain.out),
             (QList<QStringList> {{f.key(QStringLiteral("LibA")), f.key(QStringLiteral("AppA"))},
                                  {f.key(QStringLiteral("Solo"))}}));
    for (const QString &name : {QStringLiteral("AppB"), QStringLiteral("LibB")})
        QVERIFY2(plain.err.contains(f.key(name)), qPrintable(plain.err));
    QVERIFY2(!plain.err.contains(f.key(QStringLiteral("Solo"))), qPrintable(plain.err));

    const Run json = f.run({QStringLiteral("--plan"), list, QStringLiteral("--json")});
    VERIFY_RAN(json);
    QCOMPARE(json.exitCode, 2);
    const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(root.value(QStringLiteral("units")).toArray().size(), 2);
    const QJsonArray cycles = root.value(QStringLiteral("cycles")).toArray();
    QCOMPARE(cycles.size(), 1);
    QCOMPARE(cycles[0].toVariant().toStringList(),
             (QStringList {f.key(QStringLiteral("AppB")), f.key(QStringLiteral("LibB"))}));
}

void TestCliPlan::onlyBuildsTheNamedEntries_data()
{
    QTest::addColumn<QStringList>("only"); // names: --only NAME, or @NAME for a line of the --only-from file
    QTest::addColumn<QStringList>("built"); // names, in the order built
    QTest::addColumn<int>("exitCode");

    // Given after its user, the library is still built first.
    QTest::newRow("--only, dependent first") << QStringList {"AppA", "LibA"} << QStringList {"LibA", "AppA"} << 0;
    QTest::newRow("--only, up-to-date entry") << QStringList {"Fresh"} << QStringList {"Fresh"} << 0;
    QTest::newRow("--only twice the same") << QStringList {"Solo", "Solo"} << QStringList {"Solo"} << 0;
    QTest::newRow("--only-from") << QStringList {"@AppB", "@MidA", "@LibB"} << QStringList {"LibB", "AppB", "MidA"}
                                 << 0;
    QTest::newRow("--only and --only-from")
        << QStringList {"AppB", "@LibB", "@Solo"} << QStringList {"LibB", "AppB", "Solo"} << 0;
    // Every other behaviour of --build: a failed project fails the run.
    QTest::newRow("--only, one fails") << QStringList {"Solo", "LibB"} << QStringList {"Solo", "LibB"} << 1;
}

void TestCliPlan::onlyBuildsTheNamedEntries()
{
    QFETCH(QStringList, only);
    QFETCH(QStringList, built);
    QFETCH(int, exitCode);

    Fixture f;
    f.useStandInCompiler();
    const bool libBFails = QString::fromLatin1(QTest::currentDataTag()).contains(QStringLiteral("fails"));
    const QString list = writeShop(f, libBFails ? QStringList {QStringLiteral("'fakevb: fail")} : QStringList {});
    QStringList arguments {QStringLiteral("--build"), list};
    // As a farm's master writes it: a byte-order mark, CR LF, blank lines,
    // spaces around a key.
    QByteArray keyFile = "\xEF\xBB\xBF\r\n";
    bool fromFile = false;
    for (const QString &name : only) {
        if (name.startsWith(u'@')) {
            keyFile += "  " + keyOf(f, name.mid(1)).toUtf8() + " \r\n\r\n";
            fromFile = true;
        } else {
            arguments << QStringLiteral("--only") << keyOf(f, name);
        }
    }
    if (fromFile)
        arguments << QStringLiteral("--only-from") << native(f.tree.writeBytes(QStringLiteral("unit.txt"), keyFile));

    const Run r = f.run(arguments);
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, exitCode);
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QStringList expected;
    for (const QString &name : built)
        expected << f.key(name);
    QCOMPARE(out.keys(), expected);
    // The rest of the list is left as it was, and still marked.
    for (const QString &name : kShop) {
        const bool marked = out.stillMarked.contains(keyOf(f, name));
        const bool stale = name != QStringLiteral("MidA") && name != QStringLiteral("Fresh");
        const bool builtNow = built.contains(name) && !(libBFails && name == QStringLiteral("LibB"));
        QVERIFY2(marked == (stale && !builtNow), qPrintable(name));
    }
    QStringList logged;
    for (const QString &line : f.logLines())
        logged << line.section(u',', 0, 0);
    logged.removeDuplicates();
    QCOMPARE(logged, expected);
}

void TestCliPlan::onlyRefusesWhatIsNotAnEntry_data()
{
    QTest::addColumn<QStringList>("arguments"); // {dir}: the fixture's folder, {key}: a key of the list
    QTest::addColumn<QString>("named"); // what stderr must name

    QTest::newRow("--only, key not in the list")
        << QStringList {"--only", "{key}", "--only", "{dir}/Nope/Nope.vbp"} << QString("{dir}/Nope/Nope.vbp");
    QTest::newRow("--only, the project's name") << QStringList {"--only", "{key}", "--only", "Solo"} << QString("Solo");
    QTest::newRow("--only-from, key not in the list")
        << QStringList {"--only-from", "{dir}/keys.txt"} << QString("{dir}/Otra/Otra.vbp");
    QTest::newRow("--only-from, no such file")
        << QStringList {"--only", "{key}", "--only-from", "{dir}/none.txt"} << QString("{dir}/none.txt");
}

void TestCliPlan::onlyRefusesWhatIsNotAnEntry()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);

    Fixture f;
    f.useStandInCompiler();
    const QString list = writeShop(f);
    const QString dir = native(f.dir.path());
    const QString key = f.key(QStringLiteral("Solo"));
    f.tree.write(QStringLiteral("keys.txt"), {key, native(dir + QStringLiteral("/Otra/Otra.vbp"))});
    for (QString &a : arguments)
        a = native(QString(a).replace(QStringLiteral("{dir}"), dir).replace(QStringLiteral("{key}"), key));
    named = native(named.replace(QStringLiteral("{dir}"), dir));

    const Run r = f.run(QStringList {QStringLiteral("--build"), list} + arguments);
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(named), qPrintable(r.err));
    // Nothing compiled, not even the entries that were there.
    QCOMPARE(r.out, QString());
    QVERIFY(!QFile::exists(f.logFile()));
    QVERIFY(!QFile::exists(f.tree.path(QStringLiteral("Solo/bin/Solo.exe"))));
}

void TestCliPlan::optionsThatDoNotGo_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("plan: compiler") << QStringList {"--plan", "{list}", "--compiler", "{dir}/vb6.exe"};
    QTest::newRow("plan: jobs") << QStringList {"--plan", "{list}", "--jobs", "2"};
    QTest::newRow("plan: why") << QStringList {"--plan", "{list}", "--why"};
    QTest::newRow("plan: only") << QStringList {"--plan", "{list}", "--only", "{list}"};
    QTest::newRow("plan: all and needed") << QStringList {"--plan", "{list}", "--all", "--needed"};
    QTest::newRow("plan and order") << QStringList {"--plan", "{list}", "--order"};
    QTest::newRow("plan: no list") << QStringList {"--plan"};
    QTest::newRow("build: only and all") << QStringList {"--build", "{list}", "--only", "{list}", "--all"};
    QTest::newRow("build: only-from and needed")
        << QStringList {"--build", "{list}", "--only-from", "{list}", "--needed"};
    QTest::newRow("build: only without key") << QStringList {"--build", "{list}", "--only"};
    QTest::newRow("build: only empty") << QStringList {"--build", "{list}", "--only="};
    QTest::newRow("status: only") << QStringList {"--status", "{list}", "--only", "{list}"};
    QTest::newRow("order: only-from") << QStringList {"--order", "{list}", "--only-from", "{list}"};
}

void TestCliPlan::optionsThatDoNotGo()
{
    QFETCH(QStringList, arguments);

    Fixture f;
    f.useStandInCompiler();
    const QString list = writeShop(f);
    for (QString &a : arguments)
        a.replace(QStringLiteral("{list}"), list).replace(QStringLiteral("{dir}"), native(f.dir.path()));

    const Run r = f.run(arguments);
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(QStringLiteral("--help")), qPrintable(r.err));
    QVERIFY(!QFile::exists(f.logFile()));
}

QTEST_GUILESS_MAIN(TestCliPlan)
#include "tst_cliplan.moc"
