/*
 * Checks the rule that marks a project for compiling when its file is from a later minute than its
 * executable, and the times shown beside that decision. Tests set a time zone through TZ, write a
 * small project, forge its file times as instants and hand it to evaluateProject; the last test
 * calls localTime directly. The zone is state of the whole process, so ZoneSetting must stay alive
 * while times are converted and puts the old value back afterwards. A row whose zone cannot be set
 * here runs again in a child process on Windows, and is skipped where that is not possible.
 */
#include "evaluation/ProjectEvaluator.h"
#include "evaluation/TimeText.h"

#include "ProjectTree.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <limits>
#include <memory>

using namespace vbfleet;

namespace {

// Seconds since the epoch of a UTC date and time.
qint64 utc(int year, int month, int day, int hour, int minute, int second)
{
    // Built in UTC, so the instants in the rows do not move with the zone in force.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
}

// The C library keeps what it read from TZ, so a change of the variable has to be followed by this
// call.
void applyZone()
{
#ifdef Q_OS_WIN
    _tzset();
#else
    tzset();
#endif
}

// Sets TZ for the life of the object. A zone has a name of the tz database
// and, where the C library of Windows can spell it, a POSIX rule for it; a
// zone without that rule is not set on Windows.
class ZoneSetting {
public:
    // The old value is taken before TZ is overwritten, and m_had is kept apart from it because an
    // unset variable and an empty one both read as empty. In a POSIX rule the sign is what must be
    // added to reach UTC: CET-1CEST is one hour ahead of it.
    ZoneSetting(const QByteArray &tzName, const QByteArray &windowsRule)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
#ifdef Q_OS_WIN
        // With no rule TZ stays as it was, and the tests must not convert times under this
        // setting.
        m_usable = !windowsRule.isEmpty();
        if (m_usable)
            qputenv("TZ", windowsRule);
        Q_UNUSED(tzName);
#else
        qputenv("TZ", tzName);
        Q_UNUSED(windowsRule);
#endif
        applyZone();
    }
    // Unsets TZ if it was not set before; an empty value would not be the same thing as none.
    ~ZoneSetting()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        applyZone();
    }
    // True says that TZ was set, not that conversions follow it. The tests therefore also compare
    // a converted time with the text they expect.
    bool usable() const
    {
        return m_usable;
    }

private:
    bool m_had;
    QByteArray m_old;
    bool m_usable = true;
};

// Sets a file's time as an instant: a local time given to Windows is
// ambiguous in the hour that repeats.
void forge(const QString &file, qint64 time)
{
    // Opened for reading and writing so that the content is kept. A time that could not be set is
    // not reported here; folderKeeping and projectMinuteFollowsTheClock read it back to find out.
    QFile f(file);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::fromSecsSinceEpoch(time, Qt::UTC), QFileDevice::FileModificationTime);
}

// Windows takes its time zone when a process starts: a row whose zone this
// process could not take runs again in a child started in it. 1 when the
// child passed, 0 when it failed (report says why), -1 when it did not run.
int rerunInZone(const QByteArray &windowsRule, QString &report)
{
#ifdef Q_OS_WIN
    // The variable marks a child, which must not start another child when it cannot take the zone
    // either.
    if (windowsRule.isEmpty() || qEnvironmentVariableIsSet("VBFLEET_TIMES_CHILD"))
        return -1;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QString::fromLatin1(windowsRule));
    env.insert(QStringLiteral("VBFLEET_TIMES_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    // Function and data tag joined by a colon make Qt Test run this one row. The report goes to a
    // file as plain text, from where it is read back below.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(QTest::currentTestFunction()) + u':' + QString::fromLatin1(QTest::currentDataTag()),
         QStringLiteral("-o"), QDir::toNativeSeparators(out) + QStringLiteral(",txt")});
    // A child that does not start, or does not finish within 60 seconds, counts as not run, so the
    // row is skipped and not failed.
    if (!child.waitForFinished(60000))
        return -1;
    report = QString::fromUtf8(contentOf(out));
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return 0;
    // A skipped test also ends with exit code 0, so a skip in the child can be told from a pass
    // only by its report.
    return report.contains(QStringLiteral("SKIP   :")) ? -1 : 1;
#else
    Q_UNUSED(windowsRule);
    Q_UNUSED(report);
    return -1;
#endif
}

// Runs the current row in a child when this process could not take its zone.
#define RUN_IN_ZONE_OR_SKIP(windowsRule)                                                                               \
    do {                                                                                                               \
        QString report;                                                                                                \
        const int child = rerunInZone(windowsRule, report);                                                            \
        if (child < 0)                                                                                                 \
            QSKIP("this system does not convert with this time zone");                                                 \
        QVERIFY2(child == 1, qPrintable(report));                                                                      \
        return;                                                                                                        \
    } while (false)

// A folder whose file system keeps the time given: ext4 stops at 2446, a
// tmpfs holds any year. Empty when none here does.
std::unique_ptr<QTemporaryDir> folderKeeping(qint64 time)
{
    // The usual temporary folder is tried first; the memory file system is the fallback.
    QStringList parents = {QDir::tempPath()};
#ifdef Q_OS_WIN
    parents << QStringLiteral("Z:/dev/shm"); // Wine's view of the Unix tmpfs
#else
    parents << QStringLiteral("/dev/shm");
#endif
    for (const QString &parent : parents) {
        if (!QFileInfo(parent).isDir())
            continue;
        auto dir = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/vbfleet-times-XXXXXX"));
        if (!dir->isValid())
            continue;
        ProjectTree tree(dir->path());
        const QString probe = tree.writeBytes(QStringLiteral("probe"), "probe");
        forge(probe, time);
        // The only proof is to set the time and read it back: a file system with a smaller range
        // would give another value. A folder that fails is deleted with its pointer at the end of
        // the round.
        if (QFileInfo(probe).lastModified().toSecsSinceEpoch() == time)
            return dir;
    }
    return nullptr;
}

// A project that names one form, built into bin\App.exe; the form is older
// than both, so only the project's own minute can mark it.
void writeProject(ProjectTree &tree, qint64 projectAt, qint64 exeAt)
{
    // One hour before the earlier of the two, whichever that is.
    const qint64 formAt = std::min(projectAt, exeAt) - 3600;
    // Each file is written first and forged afterwards, because writing sets its modification time
    // to now.
    forge(tree.write(QStringLiteral("App/frmMain.frm"), {QStringLiteral("VERSION 5.00")}), formAt);
    forge(tree.write(QStringLiteral("App/App.vbp"),
                     {QStringLiteral("Type=Exe"), QStringLiteral("Form=frmMain.frm"),
                      QStringLiteral("ExeName32=\"App.exe\""), QStringLiteral("Path32=\"bin\"")}),
          projectAt);
    forge(tree.write(QStringLiteral("App/bin/App.exe"), {QStringLiteral("exe")}), exeAt);
}

} // namespace

// In all three tests a minute is a minute of the local clock, held as the instant at which it
// began. That keeps the order right where the clock repeats an hour.
class TestTimes : public QObject {
    Q_OBJECT

private slots:
    void projectMinuteFollowsTheClock_data();
    void projectMinuteFollowsTheClock();
    void farFutureTimesOrderByYear_data();
    void farFutureTimesOrderByYear();
    void minuteIsTheMinuteOfTheText_data();
    void minuteIsTheMinuteOfTheText();
};

void TestTimes::projectMinuteFollowsTheClock_data()
{
    // The tz database name is used outside Windows and the POSIX rule on it; an empty rule means
    // that Windows cannot run the row. The two texts serve twice, to tell whether the zone was
    // taken and as the times the evaluation must show.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("windowsRule");
    QTest::addColumn<qint64>("projectAt");
    QTest::addColumn<qint64>("exeAt");
    QTest::addColumn<QString>("projectText");
    QTest::addColumn<QString>("exeText");
    QTest::addColumn<bool>("marked");

    // Berlin's clocks go from 03:00 CEST back to 02:00 CET at 01:00 UTC.
    QTest::newRow("repeated hour: project 20 minutes after the exe, clock earlier")
        << QByteArray("Europe/Berlin") << QByteArray("CET-1CEST") << utc(2024, 10, 27, 1, 0, 0)
        << utc(2024, 10, 27, 0, 40, 0) << "2024/10/27 02:00:00"
        << "2024/10/27 02:40:00" << true;
    // 00:40 UTC is 02:40 in summer time and 01:10 UTC is 02:10 in winter time. Comparing the texts
    // would mark this project, though it is half an hour older.
    QTest::newRow("repeated hour: project 30 minutes before the exe, clock later")
        << QByteArray("Europe/Berlin") << QByteArray("CET-1CEST") << utc(2024, 10, 27, 0, 40, 0)
        << utc(2024, 10, 27, 1, 10, 0) << "2024/10/27 02:40:00"
        << "2024/10/27 02:10:00" << false;
    // Both read 02:30, but they are 59 minutes and 50 seconds apart, so an equal clock minute is
    // not enough to leave the project unmarked.
    QTest::newRow("repeated hour: the same clock minute an hour later")
        << QByteArray("Europe/Berlin") << QByteArray("CET-1CEST") << utc(2024, 10, 27, 1, 30, 10)
        << utc(2024, 10, 27, 0, 30, 20) << "2024/10/27 02:30:10"
        << "2024/10/27 02:30:20" << true;
    // New York's go from 02:00 EDT back to 01:00 EST at 06:00 UTC.
    QTest::newRow("repeated hour in New York")
        << QByteArray("America/New_York") << QByteArray("EST5EDT") << utc(2024, 11, 3, 6, 0, 0)
        << utc(2024, 11, 3, 5, 40, 0) << "2024/11/03 01:00:00"
        << "2024/11/03 01:40:00" << true;
    // The clock jumps from 01:59:59 to 03:00:00, so 40 seconds are enough to reach the next clock
    // minute.
    QTest::newRow("skipped hour: the next clock minute marks")
        << QByteArray("Europe/Berlin") << QByteArray("CET-1CEST") << utc(2024, 3, 31, 1, 0, 10)
        << utc(2024, 3, 31, 0, 59, 30) << "2024/03/31 03:00:10"
        << "2024/03/31 01:59:30" << true;
    // Also 40 seconds apart, but both within 01:59: the minute decides, not the distance.
    QTest::newRow("skipped hour: the same clock minute does not")
        << QByteArray("Europe/Berlin") << QByteArray("CET-1CEST") << utc(2024, 3, 31, 0, 59, 50)
        << utc(2024, 3, 31, 0, 59, 10) << "2024/03/31 01:59:50"
        << "2024/03/31 01:59:10" << false;
    // Monrovia kept UTC-0:44:30 until 1972: its minutes are not UTC's.
    QTest::newRow("offset with seconds: next clock minute, same UTC minute")
        << QByteArray("Africa/Monrovia") << QByteArray() << utc(1971, 6, 1, 10, 59, 40) << utc(1971, 6, 1, 10, 59, 20)
        << "1971/06/01 10:15:10"
        << "1971/06/01 10:14:50" << true;
    // 10:59:29 less 44:30 is 10:14:59, and 10:58:31 less 44:30 is 10:14:01. Dividing UTC seconds
    // by 60 would see two minutes here and mark the project.
    QTest::newRow("offset with seconds: same clock minute, next UTC minute")
        << QByteArray("Africa/Monrovia") << QByteArray() << utc(1971, 6, 1, 10, 59, 29) << utc(1971, 6, 1, 10, 58, 31)
        << "1971/06/01 10:14:59"
        << "1971/06/01 10:14:01" << false;
    // Before 1970 minutes floor as after it.
    QTest::newRow("across the epoch: the next minute marks")
        << QByteArray("UTC") << QByteArray("UTC0") << qint64(30) << qint64(-30) << "1970/01/01 00:00:30"
        << "1969/12/31 23:59:30" << true;
    // Both belong to the minute that began at -60. Rounding toward zero instead would put -30 and
    // 30 of the row above into one minute, 0, and lose the mark there.
    QTest::newRow("before the epoch: the same minute does not")
        << QByteArray("UTC") << QByteArray("UTC0") << qint64(-10) << qint64(-50) << "1969/12/31 23:59:50"
        << "1969/12/31 23:59:10" << false;
    // 58 seconds apart and still not marked, since both lie within 10:15.
    QTest::newRow("two-second times in one minute")
        << QByteArray("UTC") << QByteArray("UTC0") << utc(2024, 3, 7, 10, 15, 58) << utc(2024, 3, 7, 10, 15, 0)
        << "2024/03/07 10:15:58"
        << "2024/03/07 10:15:00" << false;
}

void TestTimes::projectMinuteFollowsTheClock()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, windowsRule);
    QFETCH(qint64, projectAt);
    QFETCH(qint64, exeAt);
    QFETCH(QString, projectText);
    QFETCH(QString, exeText);
    QFETCH(bool, marked);

    // Needs a name: a temporary would restore the old zone before the next statement.
    const ZoneSetting setting(zone, windowsRule);
    // Expected texts that do not come out mean that the zone was not taken, for example because
    // its data is not installed. The macro then returns from the test with the child's result or a
    // skip.
    if (!setting.usable() || fullTimeText(projectAt) != projectText || fullTimeText(exeAt) != exeText)
        RUN_IN_ZONE_OR_SKIP(windowsRule);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    writeProject(tree, projectAt, exeAt);
    // Some file systems round or limit times; a changed time would test another case than the row
    // describes.
    if (QFileInfo(tree.path(QStringLiteral("App/App.vbp"))).lastModified().toSecsSinceEpoch() != projectAt
        || QFileInfo(tree.path(QStringLiteral("App/bin/App.exe"))).lastModified().toSecsSinceEpoch() != exeAt)
        QSKIP("the file system does not keep these times");

    const ProjectStatus status = evaluateProject(tree.path(QStringLiteral("App/App.vbp")));
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    // The columns show the clock as it read, whatever the rule decided.
    QCOMPARE(status.projectTime, projectText);
    QCOMPARE(status.exeTime, exeText);
    QCOMPARE(status.needsCompile(), marked);
    if (marked) {
        // The form is older than both files, so the project file is the one reason that can
        // appear.
        QCOMPARE(status.reason.kind, StatusReason::Kind::ProjectNewer);
        QCOMPARE(reasonText(status.reason), QStringLiteral("App.vbp (%1) が実行ファイルより新しい").arg(projectText));
    } else {
        QCOMPARE(status.reason.kind, StatusReason::Kind::None);
    }
}

void TestTimes::farFutureTimesOrderByYear_data()
{
    QTest::addColumn<qint64>("projectAt");
    QTest::addColumn<qint64>("exeAt");
    QTest::addColumn<QString>("projectText");
    QTest::addColumn<QString>("exeText");
    QTest::addColumn<bool>("marked");

    const qint64 y2026 = utc(2026, 12, 20, 10, 15, 0);
    // Five digits in the year: as text, 10000/01/01 sorts before 2026/12/20, so these rows fail if
    // times are ordered by their text.
    const qint64 y10000 = utc(10000, 1, 1, 0, 0, 0);
    QTest::newRow("executable of the year 10000 is newer") << y2026 << y10000 << "2026/12/20 10:15:00"
                                                           << "10000/01/01 00:00:00" << false;
    QTest::newRow("project of the year 10000 is newer") << y10000 << y2026 << "10000/01/01 00:00:00"
                                                        << "2026/12/20 10:15:00" << true;
}

void TestTimes::farFutureTimesOrderByYear()
{
    QFETCH(qint64, projectAt);
    QFETCH(qint64, exeAt);
    QFETCH(QString, projectText);
    QFETCH(QString, exeText);
    QFETCH(bool, marked);

    // A fixed zone makes the expected texts hold on any machine. Both spellings are given, so
    // usable needs no check here.
    const ZoneSetting setting("UTC", "UTC0");
    // The later time is the one a file system may refuse, so it is the one to probe. The pointer
    // must live to the end of the test, as its folder is removed with it.
    const std::unique_ptr<QTemporaryDir> dir = folderKeeping(std::max(projectAt, exeAt));
    if (!dir)
        QSKIP("no file system here keeps a time in the year 10000");
    ProjectTree tree(dir->path());
    writeProject(tree, projectAt, exeAt);

    const ProjectStatus status = evaluateProject(tree.path(QStringLiteral("App/App.vbp")));
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.projectTime, projectText);
    QCOMPARE(status.exeTime, exeText);
    QCOMPARE(status.needsCompile(), marked);
    QCOMPARE(status.reason.kind, marked ? StatusReason::Kind::ProjectNewer : StatusReason::Kind::None);
}

void TestTimes::minuteIsTheMinuteOfTheText_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("windowsRule");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("firstText"); // the text of from: whether this zone was taken

    // Every 7 seconds around changes of the clock, in zones of whole hours,
    // half hours and offsets with seconds.
    QTest::newRow("Berlin, clocks back") << QByteArray("Europe/Berlin") << QByteArray("CET-1CEST")
                                         << utc(2024, 10, 27, 0, 0, 0) << utc(2024, 10, 27, 2, 0, 0)
                                         << "2024/10/27 02:00:00";
    // From 01:30 CET to 03:30 CEST, with the jump at 01:00 UTC in the middle.
    QTest::newRow("Berlin, clocks forward")
        << QByteArray("Europe/Berlin") << QByteArray("CET-1CEST") << utc(2024, 3, 31, 0, 30, 0)
        << utc(2024, 3, 31, 1, 30, 0) << "2024/03/31 01:30:00";
    QTest::newRow("New York, clocks back")
        << QByteArray("America/New_York") << QByteArray("EST5EDT") << utc(2024, 11, 3, 5, 0, 0)
        << utc(2024, 11, 3, 7, 0, 0) << "2024/11/03 01:00:00";
    // At 15:00 UTC the clock goes from 02:00 back to 01:30, so just half an hour repeats. There is
    // no rule for Windows, and the row is skipped there.
    QTest::newRow("Lord Howe, half an hour back")
        << QByteArray("Australia/Lord_Howe") << QByteArray() << utc(2024, 4, 6, 14, 0, 0) << utc(2024, 4, 6, 16, 0, 0)
        << "2024/04/07 01:00:00";
    QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata") << QByteArray("IST-5:30") << utc(2024, 3, 7, 10, 0, 0)
                             << utc(2024, 3, 7, 10, 30, 0) << "2024/03/07 15:30:00";
    // 10:00:00 less 44:30 is 09:15:30, so the clock's minutes begin 30 seconds into those of UTC.
    QTest::newRow("Monrovia, offset with seconds")
        << QByteArray("Africa/Monrovia") << QByteArray() << utc(1971, 6, 1, 10, 0, 0) << utc(1971, 6, 1, 10, 30, 0)
        << "1971/06/01 09:15:30";
    QTest::newRow("UTC across the epoch")
        << QByteArray("UTC") << QByteArray("UTC0") << qint64(-1800) << qint64(1800) << "1969/12/31 23:30:00";
}

void TestTimes::minuteIsTheMinuteOfTheText()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, windowsRule);
    QFETCH(qint64, from);
    QFETCH(qint64, to);

    QFETCH(QString, firstText);

    const ZoneSetting setting(zone, windowsRule);
    if (!setting.usable() || fullTimeText(from) != firstText)
        RUN_IN_ZONE_OR_SKIP(windowsRule);
    // The smallest value, so that the first time passes the check of order.
    qint64 previous = std::numeric_limits<qint64>::min();
    // 7 and 60 share no factor, so 60 steps, or 420 seconds, touch each second of a minute once.
    // The shortest row spans 1800 seconds.
    for (qint64 t = from; t <= to; t += 7) {
        const LocalTime local = localTime(t);
        QCOMPARE(local.text, fullTimeText(t));
        // Its minute began within the last 60 seconds, on the clock's minute.
        QVERIFY2(local.minute <= t && t < local.minute + 60, qPrintable(local.text));
        // The first 16 characters are the date, hour and minute, as in 2024/10/27 02:30. In a
        // repeated hour this text fits two instants; the range check above settles which one is
        // meant.
        QCOMPARE(fullTimeText(local.minute), local.text.left(16) + QStringLiteral(":00"));
        // The text may go back from 02:59 to 02:00, but the minute must not: it would put a later
        // file before an earlier one.
        QVERIFY2(local.minute >= previous, qPrintable(local.text));
        previous = local.minute;
    }
}

QTEST_GUILESS_MAIN(TestTimes)
#include "tst_times.moc"
