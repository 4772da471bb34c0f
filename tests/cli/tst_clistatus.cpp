// --status and --order on generated trees: columns, JSON, why a project is
// marked, references, group files, code pages, lists that cannot be read.
#include "CommandLineRuns.h"

// Each test builds its own Fixture, writes projects with chosen file times and a list or group
// naming them, runs the tool through f.run and compares exit code, standard output and standard
// error. Times are offsets from ProjectTree::base(), so which file is newer is decided by the
// numbers in the test and not by the clock. For --status the expected code is 1 when an entry is
// marked and 0 otherwise; 2 stands for a list that cannot be opened, or an order that a cycle
// rules out. Table rows are split at tabs and checked by position, so a new or moved column
// affects many tests here.
class TestCliStatus : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the one of the same name without _data: it runs first and
    // supplies the rows, and the test then runs once for each row.
    void statusColumns_data();
    void statusColumns();
    void statusFollowsTheListFile();
    void jsonMatchesTable();
    void statusTellsWhy();
    void statusWithReferences();
    void orderPutsReferencedProjectsFirst();
    void orderReportsACycle();
    void groupFileStandsForItsProjects();
    void configuredCodePage();
    void listThatCannotBeReadOrDecodedIsReported_data();
    void listThatCannotBeReadOrDecodedIsReported();
    void entriesComeOutInListOrder_data();
    void entriesComeOutInListOrder();
};

void TestCliStatus::statusColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("icon");
    // Follows the mark: 1 in the two marked rows, 0 in the others. A missing project file is shown
    // by its icon alone and does not raise the code.
    QTest::addColumn<int>("exitCode");

    QTest::newRow("up to date") << "fresh"
                                << ""
                                << "Present" << 0;
    QTest::newRow("never built") << "stale" << pinned::kMarked << "NeedsCompile" << 1;
    QTest::newRow("source newer than executable") << "newer source" << pinned::kMarked << "NeedsCompile" << 1;
    QTest::newRow("project file missing") << "missing"
                                          << ""
                                          << "Missing" << 0;
}

// Builds one project in the state the row names and compares the whole line of output, so an
// added, dropped or swapped column fails here even if each value is right.
void TestCliStatus::statusColumns()
{
    QFETCH(QString, kind);
    QFETCH(QString, mark);
    QFETCH(QString, icon);
    QFETCH(int, exitCode);

    Fixture f;
    const qint64 base = ProjectTree::base();
    const QString name = QStringLiteral("App");
    // The key is only the path the project would have; it can be asked for before, or without,
    // writing the project, which the missing row relies on.
    const QString key = f.key(name);
    // Stays empty for the stale row, where no executable is written: the time column is then blank
    // although the executable column still shows bin/App.exe.
    QString exeTime;
    if (kind != u"missing")
        f.tree.project(name, base);
    if (kind == u"fresh" || kind == u"newer source") {
        f.tree.executable(name, base + 120);
        exeTime = timeText(base + 120);
    }
    // The form gets 121 against the executable's 120, the smallest difference these times can
    // express. The project file itself stays at base, so only the source can cause the mark.
    if (kind == u"newer source")
        ProjectTree::setTime(f.tree.path(QStringLiteral("App/frmMain.frm")), base + 121);
    const QString list = f.writeList(QStringLiteral("a.bset"), {key + QStringLiteral("=Shown name")});

    const Run r = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.err, QString());

    // Eight fields in all: key, name and mark, four about the folder, project time, executable and
    // its time, then the icon. A missing project leaves the middle four empty but present, so the
    // icon keeps its position.
    QStringList expected = {key, QStringLiteral("Shown name"), mark};
    if (kind == u"missing")
        expected << QString() << QString() << QString() << QString();
    else
        expected << native(f.tree.path(name)) << timeText(base) << native(QStringLiteral("bin/App.exe")) << exeTime;
    expected << icon;
    QCOMPARE(splitLines(r.out), QStringList {expected.join(u'\t')});
}

void TestCliStatus::statusFollowsTheListFile()
{
    Fixture f;
    const QString a = f.freshProject(QStringLiteral("A"));
    const QString b = f.staleProject(QStringLiteral("B"));
    // Six lines give two entries. The empty line, the one without a sign and the one with nothing
    // before the sign are dropped, and the second B line adds no entry. In a + "=a=b" the first
    // sign ends the key, so the name is a=b.
    const QString list = f.writeList(QStringLiteral("a.bset"),
                                     {
                                         b + QStringLiteral("=first B"),
                                         QString(),
                                         QStringLiteral("a line without the sign"),
                                         a + QStringLiteral("=a=b"),
                                         b + QStringLiteral("=second B"),
                                         QStringLiteral("=no key"),
                                     });

    const Run r = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 1);
    const QStringList lines = splitLines(r.out);
    // Checked before lines[0] and lines[1] are read: a failed QCOMPARE returns from the test, so
    // neither index can run past the end.
    QCOMPARE(lines.size(), 2);
    // List order, the first line of a repeated key gives the name, and the
    // text runs to the end of the line.
    QCOMPARE(lines[0].split(u'\t').mid(0, 3), (QStringList {b, QStringLiteral("first B"), pinned::kMarked}));
    QCOMPARE(lines[1].split(u'\t').mid(0, 3), (QStringList {a, QStringLiteral("a=b"), QString()}));
}

void TestCliStatus::jsonMatchesTable()
{
    Fixture f;
    // One entry up to date, one without an executable and one whose project was not written, so
    // blank and filled fields are both compared. The stale one makes both runs end with 1.
    const QString list = f.listOf(QStringLiteral("a.bset"),
                                  {
                                      f.freshProject(QStringLiteral("Fresh")),
                                      f.staleProject(QStringLiteral("Stale")),
                                      f.key(QStringLiteral("Gone")),
                                  });

    const Run table = f.run({QStringLiteral("--status"), list});
    const Run json = f.run({QStringLiteral("--status"), list, QStringLiteral("--json")});
    VERIFY_RAN(table);
    VERIFY_RAN(json);
    QCOMPARE(json.exitCode, table.exitCode);
    QCOMPARE(json.exitCode, 1);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isArray());
    const QJsonArray entries = doc.array();
    const QStringList rows = splitLines(table.out);
    QCOMPARE(entries.size(), rows.size());
    QCOMPARE(rows.size(), 3);

    // In the order of the table's columns, because the values are joined with tabs below and
    // compared with the table's row. The order matters here, unlike in the sorted copy.
    const QStringList fields = {"key", "name", "mark", "folder", "projectTime", "executable", "executableTime", "icon"};
    // The reason is an extra member of the JSON entry. It is part of the expected key set but not
    // of the joined values, since the table has no such column without --why.
    QStringList sortedFields = fields + QStringList {"reason"};
    sortedFields.sort();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVERIFY(entries[i].isObject());
        const QJsonObject entry = entries[i].toObject();
        QStringList keys = entry.keys();
        keys.sort();
        QCOMPARE(keys, sortedFields);
        QStringList values;
        for (const QString &field : fields) {
            // toString() gives an empty string for a value of another type, which would look just
            // like a blank column; the type is therefore checked first.
            QVERIFY2(entry[field].isString(), qPrintable(field));
            values << entry[field].toString();
        }
        QCOMPARE(values.join(u'\t'), rows[i]);
    }
}

// Each kind of reason, from the table's --why field and from --json; of two
// newer files --json names the one the evaluation met first, --why the newest.

void TestCliStatus::statusTellsWhy()
{
    Fixture f;
    const qint64 base = ProjectTree::base();
    const QString fresh = f.freshProject(QStringLiteral("Fresh"));
    const QString noExe = f.staleProject(QStringLiteral("NoExe"));
    // Project file at 180, executable at 60: the project file is reported as the newer one.
    f.tree.project(QStringLiteral("Newer"), base + 180);
    f.tree.executable(QStringLiteral("Newer"), base + 60);
    f.tree.project(QStringLiteral("Sources"), base);
    f.tree.executable(QStringLiteral("Sources"), base + 60);
    // Both sources are newer than the executable at 60, the module at 70 and the class at 90. That
    // gives the two rules different answers: the newest is clsWork.cls, the first met is
    // modMain.bas.
    ProjectTree::setTime(f.tree.path(QStringLiteral("Sources/modMain.bas")), base + 70);
    ProjectTree::setTime(f.tree.path(QStringLiteral("Sources/clsWork.cls")), base + 90);
    const QString list = f.listOf(QStringLiteral("a.bset"),
                                  {fresh, noExe, f.key(QStringLiteral("Newer")), f.key(QStringLiteral("Sources"))});

    const Run table = f.run({QStringLiteral("--status"), QStringLiteral("--why"), list});
    VERIFY_RAN(table);
    QCOMPARE(table.exitCode, 1);
    QStringList why;
    for (const QString &row : splitLines(table.out)) {
        const QStringList fields = row.split(u'\t');
        // --why adds a ninth field after the icon, empty for a project that is up to date. The
        // size check keeps fields[8] in range.
        QCOMPARE(fields.size(), 9);
        why << fields[8];
    }
    QCOMPARE(why,
             (QStringList {QString(),
                           pinned::kExecutableNotFound.arg(QDir::toNativeSeparators(QStringLiteral("bin/NoExe.exe"))),
                           QStringLiteral("Newer.vbp (%1) が実行ファイルより新しい").arg(timeText(base + 180)),
                           QStringLiteral("clsWork.cls (%1) が実行ファイルより新しい").arg(timeText(base + 90))}));

    // Stands for two things below: the whole reason of an up-to-date entry, and the time of a
    // missing executable, which has none.
    const QJsonValue null(QJsonValue::Null);
    // Runs the tool and collects the reason of each entry in list order. Output that is not valid
    // JSON parses to an empty array, so a broken run shows up as a mismatch with the four expected
    // values.
    const auto reasons = [&](const QStringList &arguments) {
        const Run json = f.run(arguments);
        QList<QJsonValue> result;
        for (const auto &entry : QJsonDocument::fromJson(json.out.toUtf8()).array())
            result << entry.toObject().value(QStringLiteral("reason"));
        return result;
    };
    // Builds the expected object. QJsonObject compares by member, so the order in which kind, path
    // and time are written here does not matter.
    const auto reason = [](const char *kind, const QJsonValue &path, const QJsonValue &time) {
        return QJsonValue(QJsonObject {{"kind", kind}, {"path", path}, {"time", time}});
    };
    // JSON gives the full cleaned path, while the table's text above has bin/NoExe.exe relative to
    // the project and with native separators.
    const QJsonValue noExeReason
        = reason("missing-exe", QDir::cleanPath(f.tree.path(QStringLiteral("NoExe/bin/NoExe.exe"))), null);
    // The project file as the list names it.
    const QJsonValue newerReason = reason("project-newer", f.key(QStringLiteral("Newer")), timeText(base + 180));
    QCOMPARE(reasons({QStringLiteral("--status"), QStringLiteral("--json"), list}),
             (QList<QJsonValue> {
                 null, noExeReason, newerReason,
                 reason("source-newer", f.tree.path(QStringLiteral("Sources/modMain.bas")), timeText(base + 70))}));
    // With --why the last entry changes from modMain.bas at 70 to clsWork.cls at 90; the other
    // three reasons stay the same.
    QCOMPARE(reasons({QStringLiteral("--status"), QStringLiteral("--json"), QStringLiteral("--why"), list}),
             (QList<QJsonValue> {
                 null, noExeReason, newerReason,
                 reason("source-newer", f.tree.path(QStringLiteral("Sources/clsWork.cls")), timeText(base + 90))}));
}

namespace {
// A library, a control that uses it and an application that uses both, as
// project files from Windows write them; listed users first.
QStringList writeShop(Fixture &f, qint64 dllAt)
{
    // The project files get base and the two users' outputs base + 10. dllAt places the library's
    // output against those: 20 makes it newer than both users, 5 older. Either way it is newer
    // than its own project file.
    const qint64 base = ProjectTree::base();
    const QString reference
        = QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\BIN\\Comun.dll#Comun");
    // The reference spells the folder BIN while the outputs go to bin, and the Object line gives
    // only a file name. Both forms have to lead to the project that produces the file.
    f.tree.write(QStringLiteral("App/App.vbp"),
                 {QStringLiteral("Type=Exe"), reference,
                  QStringLiteral("Object={22222222-0000-0000-0000-000000000002}#1.0#0; Rejilla.ocx"),
                  QStringLiteral("ExeName32=\"App.exe\""), QStringLiteral("Path32=\"..\\bin\"")},
                 base);
    f.tree.write(QStringLiteral("Rejilla/Rejilla.vbp"),
                 {QStringLiteral("Type=Control"), reference, QStringLiteral("ExeName32=\"Rejilla.ocx\""),
                  QStringLiteral("Path32=\"..\\bin\"")},
                 base);
    f.tree.write(QStringLiteral("Comun/Comun.vbp"),
                 {QStringLiteral("Type=OleDll"), QStringLiteral("ExeName32=\"Comun.dll\""),
                  QStringLiteral("Path32=\"..\\bin\"")},
                 base);
    f.tree.write(QStringLiteral("bin/App.exe"), {QStringLiteral("x")}, base + 10);
    f.tree.write(QStringLiteral("bin/Rejilla.ocx"), {QStringLiteral("x")}, base + 10);
    f.tree.write(QStringLiteral("bin/Comun.dll"), {QStringLiteral("x")}, base + dllAt);
    // Callers index this list: 0 is the application, 1 the control, 2 the library. Changing the
    // order changes what the tests below expect.
    return {f.key(QStringLiteral("App")), f.key(QStringLiteral("Rejilla")), f.key(QStringLiteral("Comun"))};
}
} // namespace

void TestCliStatus::statusWithReferences()
{
    Fixture f;
    const QString list = f.listOf(QStringLiteral("a.bset"), writeShop(f, 20));

    // Without --references the library at 20 is not held against its users at 10. Each output is
    // newer than its own project file, so nothing is marked.
    const Run plain = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(plain);
    QCOMPARE(plain.exitCode, 0);
    const Run checked
        = f.run({QStringLiteral("--status"), QStringLiteral("--references"), QStringLiteral("--why"), list});
    VERIFY_RAN(checked);
    QCOMPARE(checked.exitCode, 1);
    QStringList marks, why;
    for (const QString &row : splitLines(checked.out)) {
        // Field 2 is the mark and field 8 the reason that --why adds.
        marks << row.section(u'\t', 2, 2);
        why << row.section(u'\t', 8, 8);
    }
    // The newer library marks both of its users, the library itself stays.
    QCOMPARE(marks, (QStringList {pinned::kMarked, pinned::kMarked, ""}));
    // The text repeats the folder as the Reference line spells it, BIN, with native separators,
    // and gives the library's time, base + 20.
    QCOMPARE(why[0],
             pinned::kNewerThanExecutable.arg(QDir::toNativeSeparators(QStringLiteral("../BIN/Comun.dll")),
                                              timeText(ProjectTree::base() + 20)));
}

void TestCliStatus::orderPutsReferencedProjectsFirst()
{
    Fixture f;
    // With the library at 5 and its users at 10 nothing needs compiling; --order still prints all
    // three.
    const QStringList keys = writeShop(f, 5);
    const Run r = f.run({QStringLiteral("--order"), f.listOf(QStringLiteral("a.bset"), keys)});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 0);
    // Exact reverse of the list: the library has no references, the control needs the library, the
    // application needs both. No other order satisfies this.
    QCOMPARE(splitLines(r.out), (QStringList {keys[2], keys[1], keys[0]}));
    QCOMPARE(r.err, QString());
}

void TestCliStatus::orderReportsACycle()
{
    Fixture f;
    const QStringList keys = writeShop(f, 5);
    // The library now uses the application: a cycle of all three.
    f.tree.write(QStringLiteral("Comun/Comun.vbp"),
                 {QStringLiteral("Type=OleDll"),
                  QStringLiteral("Reference=*\\G{33333333-0000-0000-0000-000000000003}#1.0#0#..\\bin\\App.exe#App"),
                  QStringLiteral("ExeName32=\"Comun.dll\""), QStringLiteral("Path32=\"..\\bin\"")});
    // A project outside the cycle. It must not be named in the message, which would otherwise
    // point the user at a project that has no part in the problem.
    const QString free = f.freshProject(QStringLiteral("Suelto"));
    const Run r = f.run({QStringLiteral("--order"), f.listOf(QStringLiteral("a.bset"), keys + QStringList {free})});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 2);
    // No partial order is printed: a script reading standard output gets nothing it could mistake
    // for a usable sequence.
    QCOMPARE(r.out, QString());
    for (const QString &key : keys)
        QVERIFY2(r.err.contains(key), qPrintable(r.err));
    QVERIFY(!r.err.contains(free));
}

void TestCliStatus::groupFileStandsForItsProjects()
{
    // A group as the IDE writes it, naming its projects in another letter
    // case than the disk has them: the entries are its projects, not its lines.
    Fixture f;
    const QStringList keys = writeShop(f, 5);
    // The application appears only under StartupProject, the other two under Project. All three
    // count as entries, in the order of the lines.
    const QString group = native(
        f.tree.write(QStringLiteral("Tienda.vbg"),
                     {QStringLiteral("VBGROUP 5.0"), QStringLiteral("StartupProject=app\\app.vbp"),
                      QStringLiteral("Project=Rejilla\\Rejilla.vbp"), QStringLiteral("Project=COMUN\\Comun.vbp")}));

    const Run status = f.run({QStringLiteral("--status"), group});
    VERIFY_RAN(status);
    QCOMPARE(status.exitCode, 0);
    QStringList statusKeys;
    for (const QString &line : splitLines(status.out))
        statusKeys << line.section(u'\t', 0, 0);
    // Windows keeps the group's spelling: its file system finds any case.
    const auto cased = [](QStringList paths) {
#ifdef Q_OS_WIN
        for (QString &path : paths)
            path = path.toCaseFolded();
#endif
        return paths;
    };
    // Elsewhere than on Windows cased() returns its input unchanged, so this demands the spelling
    // on disk, App/App.vbp, and not the group's app\app.vbp.
    QCOMPARE(cased(statusKeys), cased(keys));

    const Run order = f.run({QStringLiteral("--order"), group});
    VERIFY_RAN(order);
    QCOMPARE(order.exitCode, 0);
    QCOMPARE(cased(splitLines(order.out)), cased({keys[2], keys[1], keys[0]}));
}

void TestCliStatus::configuredCodePage()
{
    Fixture f;
    // Has to be stored before the run, since the tool is told of the encoding only by this
    // setting; no option on the command line names it.
    f.storeSetting(QStringLiteral("CodePage"), QStringLiteral("Shift_JIS"));
    const QString key = f.freshProject(QStringLiteral("App"));
    const QString name = QStringLiteral("業務アプリ");
    // Written as raw bytes, so that the file holds exactly what encode() gives for code page 932.
    const QString list = native(
        f.tree.writeBytes(QStringLiteral("sjis.bset"),
                          vbfleet::codepage::encode(932, QString(key + u'=' + name + QStringLiteral("\r\n")))));

    const Run r = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.err, QString());
    const QStringList lines = splitLines(r.out);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].split(u'\t').value(1), name);
}

void TestCliStatus::listThatCannotBeReadOrDecodedIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("entries");
    // Only the folder stops the run. A name that cannot be decoded gives a message, yet both
    // entries are still printed and the code stays 0: one project is up to date and the other does
    // not exist, so neither is marked.
    QTest::newRow("a folder") << "folder" << 2 << 0;
    QTest::newRow("undecodable name") << "undecodable" << 0 << 2;
}

void TestCliStatus::listThatCannotBeReadOrDecodedIsReported()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(int, entries);
    Fixture f;
    // For the folder row this path is itself passed as the list; the other row replaces it with a
    // file inside the folder.
    QString list = f.path(QStringLiteral("lists"));
    QDir().mkpath(list);
    if (kind == u"undecodable") {
        // Bytes that CP932 has no character for, in a key.
        const QByteArray bytes = QFile::encodeName(f.freshProject(QStringLiteral("App"))) + "=App\r\n"
            + QFile::encodeName(f.path(QStringLiteral("lists"))) + "/\xEB\x40/X.vbp=X\r\n";
        list = native(f.tree.writeBytes(QStringLiteral("lists/odd.bset"), bytes));
    }

    const Run r = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(splitLines(r.out).size(), entries);
    const QStringList err = splitLines(r.err);
    // The emptiness test comes first because err[0] on an empty list is out of range.
    QVERIFY2(!err.isEmpty() && err[0].contains(list), qPrintable(r.err));
    if (kind == u"folder")
        QVERIFY2(r.err.contains(pinned::kReasonFolder), qPrintable(r.err));
    else
        QVERIFY2(r.err.contains(QStringLiteral("CP932")) && r.err.contains(QStringLiteral("CodePage"))
                     && r.err.count(list) == 1,
                 qPrintable(r.err));
}

// Each entry is printed by the thread that evaluated it once those before it
// are out: whatever order the results come in, the output is the list's, and
// the same as that of a run that holds the whole list first (--references,
// where the list names none of its own projects).
void TestCliStatus::entriesComeOutInListOrder_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("empty list") << 0;
    QTest::newRow("one entry") << 1;
    // Several threads, and projects that fail in different ways among them.
    QTest::newRow("many entries, some failing") << 500;
}

void TestCliStatus::entriesComeOutInListOrder()
{
    QFETCH(int, entries);
    Fixture f;
    const QString listFolder = f.path(QStringLiteral("lists"));
    QStringList lines;
    // keys and marks grow together, one pair for each expected entry, while lines also holds the
    // repeats. The checks below depend on index i meaning the same entry in both.
    QStringList keys; // as printed: each once, in the order first listed
    QStringList marks;
    for (int i = 0; i < entries; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        QString key;
        QString mark;
        switch (i % 6) {
        case 0:
            key = f.freshProject(name);
            break;
        case 1:
            key = f.staleProject(name);
            mark = pinned::kMarked;
            break;
        case 2: // not there
            key = f.key(name);
            break;
        // Expected without a mark, just like a project that is not there.
        case 3: // a folder where the project file should be
            key = f.key(name);
            QDir().mkpath(key);
            break;
        case 4: // relative to the list, in letter case the disk does not have
            f.freshProject(name);
            // For i = 4 this gives ../p4/p4.VBP with the platform's separator, taken from the
            // lists folder. The key is printed as the list has it, but the project must still be
            // found: an unmarked entry is expected.
            key = QStringLiteral("..%1%2%1%2.VBP").arg(QDir::separator()).arg(name.toLower());
            break;
        default: // a key listed again: the first line makes the entry
            // Reached at i % 6 == 5, so at least five keys exist. For i = 5 the keys are those of
            // P0 to P4 and the one taken is P3, the folder. The continue then skips the three
            // appends below, as no new entry is expected.
            key = keys[keys.size() - 2];
            lines << key + QStringLiteral("=again");
            continue;
        }
        lines << key + QStringLiteral("=") + name;
        keys << key;
        marks << mark;
    }
    QDir().mkpath(listFolder);
    const QString list = f.writeList(QStringLiteral("lists/many.bset"), lines);

    // Run once without and once with --why. The extra field comes last, so positions 0 and 2 hold
    // the same values in both rounds.
    for (const QStringList &extra : {QStringList(), QStringList {QStringLiteral("--why")}}) {
        const Run r = f.run(QStringList {QStringLiteral("--status"), list} + extra);
        VERIFY_RAN(r);
        QCOMPARE(r.err, QString());
        // A single marked entry is enough for 1. The empty list and the single up-to-date project
        // both give 0.
        QCOMPARE(r.exitCode, marks.contains(pinned::kMarked) ? 1 : 0);
        const QStringList printed = splitLines(r.out);
        // The sizes must agree before the loop, which indexes keys and marks by the printed line.
        QCOMPARE(printed.size(), keys.size());
        for (qsizetype i = 0; i < printed.size(); ++i) {
            const QStringList fields = printed[i].split(u'\t');
            QCOMPARE(fields.value(0), keys[i]);
            QCOMPARE(fields.value(2), marks[i]);
        }
        const Run whole = f.run(QStringList {QStringLiteral("--status"), list, QStringLiteral("--references")} + extra);
        VERIFY_RAN(whole);
        // Compares the complete text, so names, times and icons are covered too, not only the two
        // fields checked above.
        QCOMPARE(r.out, whole.out);
    }

    const Run json = f.run({QStringLiteral("--status"), list, QStringLiteral("--json")});
    const Run wholeJson
        = f.run({QStringLiteral("--status"), list, QStringLiteral("--json"), QStringLiteral("--references")});
    VERIFY_RAN(json);
    VERIFY_RAN(wholeJson);
    QCOMPARE(json.out, wholeJson.out);
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
    // An empty list must still produce a valid document. Without this check, unparsable output
    // would also yield an empty array and pass the size test for 0 entries.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(array.size(), keys.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        QCOMPARE(array[i].toObject().value(QStringLiteral("key")).toString(), keys[i]);
}

// Creates a QCoreApplication without a GUI and runs the slots of the class. The moc file is
// included after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCliStatus)
#include "tst_clistatus.moc"
