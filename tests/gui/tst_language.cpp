// The setting "Language": the window in English with "en", in the pinned
// Japanese texts otherwise, and the Help menu's choice kept for the next start.
#include "WindowCommands.h"

#include "config/Config.h"
#include "text/Translation.h"

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
    void cleanup() { installTranslation(QStringLiteral("ja")); }
    void windowSpeaksTheStoredLanguage_data();
    void windowSpeaksTheStoredLanguage();
    void helpMenuKeepsTheChoiceForTheNextStart_data();
    void helpMenuKeepsTheChoiceForTheNextStart();
};

namespace {
// The language as the program's start installs it, from the settings file.
QString startIn(WindowFixture &f, const QVariant &language)
{
    if (language.isValid())
        f.storeSetting(QStringLiteral("Language"), language);
    SettingsStore store(f.context.settingsFile);
    openSettingsSection(store);
    return installLanguage(store);
}

QString menuTitle(frmComp &w, const char *name)
{
    auto *menu = w.findChild<QMenu *>(QString::fromLatin1(name));
    return menu != nullptr ? menu->title() : QString();
}
} // namespace

void TestLanguage::windowSpeaksTheStoredLanguage_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("captions");
    // File menu, its first item, Compile menu, the Help menu's language item,
    // toolbar "New", list column 1 and 3, log column 3, the "Count" panel,
    // the first start's message (a text both front ends share) and the Edit
    // menu's clear-log question.
    const QStringList japanese
        = {"ファイル(&F)", "新規作成(&N)",       "コンパイル(&C)",    "Language / 言語",   "新規", "名前", "バス",
           "コメント",     pinned::fileCount(0), pinned::kNoCompiler, "ログをクリアします"};
    const QStringList english
        = {"&File",         "&New", "&Compile", "Language / 言語", "New",
           "Name",          "Path", "Comment",  "0 files",         "The VB path is not set or not valid",
           "Clear the log."};
    QTest::newRow("nothing stored") << QVariant() << "ja" << japanese;
    QTest::newRow("ja") << QVariant("ja") << "ja" << japanese;
    QTest::newRow("en") << QVariant("en") << "en" << english;
    QTest::newRow("EN, as typed by hand") << QVariant(" EN") << "en" << english;
    QTest::newRow("a language without translation") << QVariant("fr") << "ja" << japanese;
}

void TestLanguage::windowSpeaksTheStoredLanguage()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, language);
    QFETCH(QStringList, captions);
    WindowFixture f;
    QCOMPARE(startIn(f, stored), language);
    frmComp &w = f.load();

    auto *details = w.findChild<QTreeView *>(QStringLiteral("lsvProjectDetails"));
    QVERIFY(details);
    auto *log = w.findChild<QTreeView *>(QStringLiteral("lsvlog"));
    QVERIFY(log);
    w.menuItem(MenuItem::EditClearLog)->trigger();
    const QStringList shown = {
        menuTitle(w, "mnuFile"),
        w.menuItem(MenuItem::FileNew)->text(),
        menuTitle(w, "mnuCompile"),
        w.menuItem(MenuItem::HelpLanguage)->text(),
        w.toolButton(QStringLiteral("New"))->text(),
        details->model()->headerData(0, Qt::Horizontal).toString(),
        details->model()->headerData(2, Qt::Horizontal).toString(),
        log->model()->headerData(2, Qt::Horizontal).toString(),
        w.panel(QStringLiteral("Count"))->text(),
        f.dialogs.prompts().value(0),
        f.dialogs.prompts().value(1),
    };
    QCOMPARE(shown, captions);
}

void TestLanguage::helpMenuKeepsTheChoiceForTheNextStart_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("shownFirst");
    QTest::addColumn<QString>("nextStart");
    QTest::newRow("English chosen") << QVariant() << 1 << 0 << "en";
    QTest::newRow("Japanese chosen") << QVariant("en") << 0 << 1 << "ja";
    QTest::newRow("cancelled") << QVariant("en") << -1 << 1 << "en";
}

void TestLanguage::helpMenuKeepsTheChoiceForTheNextStart()
{
    QFETCH(QVariant, stored);
    QFETCH(int, answer);
    QFETCH(int, shownFirst);
    QFETCH(QString, nextStart);
    WindowFixture f;
    const QString running = startIn(f, stored);
    frmComp &w = f.load();
    f.dialogs.itemAnswers = {answer};
    w.menuItem(MenuItem::HelpLanguage)->trigger();

    QCOMPARE(f.dialogs.choices.size(), 1);
    const ScriptedDialogService::Choice &choice = f.dialogs.choices.first();
    QCOMPARE(choice.title, QStringLiteral("Language / 言語"));
    // Each language in its own words, whatever the window speaks.
    QCOMPARE(choice.items, (QStringList {"日本語", "English"}));
    QCOMPARE(choice.current, shownFirst);
    // It applies at the next start: the running window keeps its texts.
    QCOMPARE(menuTitle(w, "mnuFile"), running == u"en" ? QStringLiteral("&File") : QStringLiteral("ファイル(&F)"));
    // Kept at once, and the window's own settings written at its close do
    // not put back the language it runs in.
    const auto kept = [&f] {
        SettingsStore store(f.context.settingsFile);
        openSettingsSection(store);
        return readConfig(store).language;
    };
    QCOMPARE(kept(), nextStart);
    f.exitWindow();
    QCOMPARE(kept(), nextStart);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
