// A compile run as the window shows it: rows and keys in the log, results,
// compilers that cannot start, parallel jobs.
#include "WindowLog.h"

class TestWindowRun : public QObject {
    Q_OBJECT

private slots:
    void twoRunsOfOneProjectGetTheirOwnKeys();
    void messagesAreTrimmedNumberedAndLogged();
    void compilerThatCannotStartIsReportedPerProject();
    void compilerWithoutOutputFileEndsQuietly();
    void windowsCompilerWithoutWineSaysWhy();
    void resultsShowInTheLog_data();
    void resultsShowInTheLog();
    void parallelJobsKeepEachProjectsRowsTogether();
};

void TestWindowRun::twoRunsOfOneProjectGetTheirOwnKeys()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app = tree.project(QStringLiteral("App"), ProjectTree::base(), {QStringLiteral("'fakevb: lines 2")});
    frmComp &w = f.load();
    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok, mb::Ok, mb::Ok};

    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(w.runNumber(), 2);
    QCOMPARE(headerKeys(*w.logModel()), (QStringList {app + QStringLiteral(":1"), app + QStringLiteral(":2")}));
    const QStringList keys = rowsOf(*w.logModel(), LogRow::Kind::Message, 0);
    QVERIFY(keys.contains(app + QStringLiteral(":1:1")));
    QVERIFY(keys.contains(app + QStringLiteral(":1:2")));
    QVERIFY(keys.contains(app + QStringLiteral(":2:1")));
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header), (QStringList {pinned::kBuilt, pinned::kBuilt}));
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunComplete);
    // The final message: an OK box over everything, with the information icon.
    QCOMPARE(f.dialogs.messages.last().flags, mb::SystemModal | mb::Information);
    // Built now, so the re-evaluation after the run took the mark away.
    QVERIFY(w.projectModel()->entryAt(0).subItem(StatusMark).isEmpty());
}

void TestWindowRun::messagesAreTrimmedNumberedAndLogged()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app
        = tree.project(QStringLiteral("App"), ProjectTree::base(),
                       {QStringLiteral("'fakevb: lines 3"), QStringLiteral("'fakevb: say   padded, text  ")});
    frmComp &w = f.load();
    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    const QStringList messages = rowsOf(*w.logModel(), LogRow::Kind::Message);
    QCOMPARE(messages.mid(0, 4),
             (QStringList {QStringLiteral("Message 1 of 3"), QStringLiteral("Message 2 of 3"),
                           QStringLiteral("\tMessage 3 of 3"), QStringLiteral("padded, text")}));
    QStringList expectedKeys;
    for (int n = 1; n <= messages.size(); ++n)
        expectedKeys.append(app + QStringLiteral(":1:") + QString::number(n));
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Message, 0), expectedKeys);

    // One log line per message row: the project path, a comma, the message.
    QStringList logLines = f.logFileText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList expectedLines;
    for (const QString &m : messages)
        expectedLines.append(app + u',' + m);
    QCOMPARE(logLines, expectedLines);

    // The last message row is the selected one.
    const QModelIndex current = w.logList()->selectionModel()->currentIndex();
    QCOMPARE(current.row(), w.logModel()->count() - 1);
}

void TestWindowRun::compilerThatCannotStartIsReportedPerProject()
{
    WindowFixture f;
    f.storeSetting(QStringLiteral("VBPath"), f.path(QStringLiteral("program/VB6.EXE")));
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"));
    const QString b = tree.project(QStringLiteral("B"));
    frmComp &w = f.load();
    f.loadProjects({a, b});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    // Reached through the entry's context menu, which stays enabled.
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), (QStringList {a, b}));
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header), (QStringList {pinned::kNotStarted, pinned::kNotStarted}));
    QVERIFY(w.logModel()->rowAt(1).failed);
    QVERIFY(rowsOf(*w.logModel(), LogRow::Kind::Message).isEmpty());
    QVERIFY(f.logFileText().isEmpty());
    // Not one was built: the end says so, with the exclamation icon.
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::runCompleteWithFailures(2));
    QCOMPARE(f.dialogs.messages.last().flags, mb::SystemModal | mb::Exclamation);
    QVERIFY(QDir(f.path(QStringLiteral("tmp"))).isEmpty());
}

void TestWindowRun::compilerWithoutOutputFileEndsQuietly()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app = tree.project(QStringLiteral("App"), ProjectTree::base(), {QStringLiteral("'fakevb: nooutput")});
    frmComp &w = f.load();
    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header), QStringList {pinned::kBuilt});
    QVERIFY(rowsOf(*w.logModel(), LogRow::Kind::Message).isEmpty());
    QCOMPARE(w.logList()->selectionModel()->currentIndex().row(), 1); // the header
}

void TestWindowRun::windowsCompilerWithoutWineSaysWhy()
{
#ifdef Q_OS_WIN
    QSKIP("Windows programs start without Wine here");
#endif
    WindowFixture f;
    // Wine is never reached, so any file that passes for a Windows program will do.
    QByteArray image(0x80, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3c] = char(0x80);
    image += QByteArray("PE\0\0", 4) + QByteArray(64, '\0');
    const QString compiler
        = ProjectTree(f.path(QStringLiteral("prefix"))).writeBytes(QStringLiteral("drive_c/VB98/VB6.EXE"), image);
    f.storeSetting(QStringLiteral("VBPath"), compiler);
    f.storeSetting(QStringLiteral("Wine"), f.path(QStringLiteral("no-such-wine")));
    const QString app = ProjectTree(f.path(QStringLiteral("src"))).project(QStringLiteral("App"));
    // Asked at start-up, the user insists on the compiler.
    f.dialogs.fileAnswers = {compiler};
    frmComp &w = f.load();
    QCOMPARE(f.dialogs.prompts(), QStringList {pinned::kNoCompiler + u'\n' + pinned::kNoWine});
    QCOMPARE(w.compilerPath(), compiler);

    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header), QStringList {pinned::kNotStarted});
    QVERIFY(rowsOf(*w.logModel(), LogRow::Kind::Message).isEmpty());
    QVERIFY(f.logFileText().isEmpty());
    QVERIFY2(w.panel(QStringLiteral("Info"))->text().endsWith(pinned::kNoWine),
             qPrintable(w.panel(QStringLiteral("Info"))->text()));
    QCOMPARE(f.dialogs.prompts().last(), w.panel(QStringLiteral("Info"))->text());
}

void TestWindowRun::resultsShowInTheLog_data()
{
    QTest::addColumn<QStringList>("directives");
    QTest::addColumn<int>("timeout"); // the stored "CompileTimeout"
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("lastMessage");

    QTest::newRow("built") << QStringList {"'fakevb: lines 1"} << 0 << pinned::kBuilt << "succeeded.";
    QTest::newRow("compile error") << QStringList {"'fakevb: fail"} << 0 << pinned::kFailed << "failed.";
    QTest::newRow("ran, exit code not 0")
        << QStringList {"'fakevb: exitcode 3"} << 0 << pinned::kFailed << "succeeded.";
    // The limit holds for the next project too, which must still finish in
    // time: a start of the stand-in under Wine can take seconds on a busy machine.
#ifdef Q_OS_WIN
    const int limit = 15;
#else
    const int limit = 1;
#endif
    QTest::newRow("never ends") << QStringList {"'fakevb: sleep 60000"} << limit << pinned::kTimedOut
                                << QStringLiteral("%1秒以内に終わらなかったため、コンパイラを終了しました").arg(limit);
}

void TestWindowRun::resultsShowInTheLog()
{
    QFETCH(QStringList, directives);
    QFETCH(int, timeout);
    QFETCH(QString, result);
    QFETCH(QString, lastMessage);

    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(QStringLiteral("CompileTimeout"), timeout);
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app = tree.project(QStringLiteral("App"), ProjectTree::base(), directives);
    // The run goes on after the project, whatever became of it.
    const QString next = tree.project(QStringLiteral("Next"));
    frmComp &w = f.load();
    f.loadProjects({app, next});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    const LogModel &log = *w.logModel();
    const int header = log.find(app + QStringLiteral(":1"));
    QVERIFY(header >= 0);
    QCOMPARE(log.rowAt(header).comment, result);
    QCOMPARE(log.rowAt(log.find(next + QStringLiteral(":1"))).comment, pinned::kBuilt);
    const bool built = result == u"実行終了";
    // A project that was not built is drawn in red, its header and its messages.
    int row = header;
    for (; row < log.count() && (row == header || log.rowAt(row).kind == LogRow::Kind::Message); ++row)
        QCOMPARE(log.rowAt(row).failed, !built);
    QVERIFY(log.rowAt(row - 1).comment.endsWith(lastMessage));
    QVERIFY(row - header >= 2);
    QVERIFY(!log.rowAt(row).failed);

    const QString info = built ? pinned::kRunComplete : pinned::runCompleteWithFailures(1);
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), info);
    QCOMPARE(f.dialogs.messages.last().prompt, info);
    QCOMPARE(f.dialogs.messages.last().flags, mb::SystemModal | (built ? mb::Information : mb::Exclamation));
    // compile.log has a line for each message row, the time limit's included.
    // The log is in the system's code page: decoded as the program decodes files.
    const QString logText = TextCodec::decode(contentOf(f.path(QStringLiteral("program/compile.log"))));
    QVERIFY(logText.contains(app + u',' + log.rowAt(row - 1).comment + QStringLiteral("\r\n")));
    QVERIFY(QDir(f.path(QStringLiteral("tmp"))).isEmpty());
}

void TestWindowRun::parallelJobsKeepEachProjectsRowsTogether()
{
    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(QStringLiteral("Jobs"), 4);
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList projects;
    for (int i = 0; i < 8; ++i) {
        // Different lengths, so that they end out of order.
        projects << tree.project(QStringLiteral("P%1").arg(i), ProjectTree::base(),
                                 {QStringLiteral("'fakevb: sleep %1").arg((7 - i) % 4 * 80),
                                  QStringLiteral("'fakevb: lines %1").arg(2 + i % 3)});
    }
    frmComp &w = f.load();
    QCOMPARE(w.jobs(), 4);
    f.loadProjects(projects);
    f.dialogs.answers = {mb::Ok, mb::Ok};
    QStringList finishOrder;
    QStringList infoTexts;
    connect(w.logModel(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first) {
        if (w.logModel()->rowAt(first).kind == LogRow::Kind::Header)
            finishOrder << w.logModel()->rowAt(first).name;
        infoTexts << w.panel(QStringLiteral("Info"))->text();
    });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    // Each header is followed by its own messages, numbered from 1.
    const LogModel &log = *w.logModel();
    QString key;
    int n = 0;
    for (int row = 1; row < log.count(); ++row) {
        const LogRow &r = log.rowAt(row);
        if (r.kind == LogRow::Kind::Header) {
            key = r.key;
            n = 0;
            QCOMPARE(r.comment, pinned::kBuilt);
        } else {
            QCOMPARE(r.key, key + u':' + QString::number(++n));
        }
    }
    QStringList sorted = finishOrder;
    sorted.sort();
    QStringList expected = projects;
    expected.sort();
    QCOMPARE(sorted, expected);
    QVERIFY2(finishOrder != projects, "the projects should have ended out of list order");
    // The "Info" panel counts and names the projects in hand.
    QVERIFY(std::any_of(infoTexts.begin(), infoTexts.end(), [](const QString &text) {
        return QRegularExpression(QStringLiteral("^\\d / 8 P\\d\\.vbp(, P\\d\\.vbp)*をコンパイル中・・・$"))
            .match(text)
            .hasMatch();
    }));
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunComplete);
    // compile.log: each project's lines in one piece.
    QStringList seen;
    QString current;
    for (const QString &line : f.logFileText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString project = line.section(u',', 0, 0);
        if (project != current) {
            QVERIFY2(!seen.contains(project), qPrintable(project));
            seen << project;
            current = project;
        }
    }
    QCOMPARE(seen, finishOrder);
}

QTEST_MAIN(TestWindowRun)
#include "tst_windowrun.moc"
