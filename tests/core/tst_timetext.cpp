// Time texts where the C library converts: each thread keeps the offset of
// the hours it converted, so every text and minute must still be the
// library's own, across changes of the clock, in zones whose changes fall
// inside an hour, for times converted on many threads at once and after the
// process changed its zone.
#include "evaluation/TimeText.h"

#include <QDateTime>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

using vbfleet::localTime;
using vbfleet::LocalTime;
using vbfleet::minuteStart;

namespace {

qint64 utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
}

// The text and minute straight from localtime_r.
LocalTime libraryTime(qint64 secs)
{
    const auto t = time_t(secs);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr)
        return LocalTime();
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return LocalTime {QString::fromLatin1(text), minuteStart(secs, local.tm_gmtoff)};
}

// Sets TZ for the life of the object.
class Zone {
public:
    explicit Zone(const QByteArray &name)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", name);
        tzset();
    }
    ~Zone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    Zone(const Zone &) = delete;
    Zone &operator=(const Zone &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestTimeText : public QObject {
    Q_OBJECT

private slots:
    void theLibrarysTextAndMinute_data();
    void theLibrarysTextAndMinute();
    void manyThreadsAtOnce();
    void anotherZoneIsConvertedAnew();
};

void TestTimeText::theLibrarysTextAndMinute_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("firstText"); // the library's text of from: whether the zone is installed

    // Every 13 seconds (every second and minute of an hour in turn) around
    // each change, converted twice: the second time from what the first left.
    QTest::newRow("Berlin, clocks forward") << QByteArray("Europe/Berlin") << utc(2024, 3, 31, 0, 0, 0)
                                            << utc(2024, 3, 31, 2, 0, 0) << "2024/03/31 01:00:00";
    QTest::newRow("Berlin, clocks back") << QByteArray("Europe/Berlin") << utc(2024, 10, 26, 23, 0, 0)
                                         << utc(2024, 10, 27, 2, 0, 0) << "2024/10/27 01:00:00";
    QTest::newRow("New York, clocks forward") << QByteArray("America/New_York") << utc(2024, 3, 10, 6, 0, 0)
                                              << utc(2024, 3, 10, 8, 0, 0) << "2024/03/10 01:00:00";
    QTest::newRow("New York, clocks back") << QByteArray("America/New_York") << utc(2024, 11, 3, 5, 0, 0)
                                           << utc(2024, 11, 3, 7, 0, 0) << "2024/11/03 01:00:00";
    QTest::newRow("Tokyo, no change") << QByteArray("Asia/Tokyo") << utc(2024, 12, 31, 14, 0, 0)
                                      << utc(2024, 12, 31, 16, 0, 0) << "2024/12/31 23:00:00";
    QTest::newRow("Tokyo, the last summer time of 1951")
        << QByteArray("Asia/Tokyo") << utc(1951, 9, 7, 14, 0, 0) << utc(1951, 9, 7, 17, 0, 0) << "1951/09/08 00:00:00";
    // Changes in the middle of an hour of UTC.
    QTest::newRow("Lord Howe, half an hour back at 15:00 UTC")
        << QByteArray("Australia/Lord_Howe") << utc(2024, 4, 6, 14, 0, 0) << utc(2024, 4, 6, 16, 0, 0)
        << "2024/04/07 01:00:00";
    QTest::newRow("St. John's, clocks forward at 05:30 UTC")
        << QByteArray("America/St_Johns") << utc(2024, 3, 10, 5, 0, 0) << utc(2024, 3, 10, 7, 0, 0)
        << "2024/03/10 01:30:00";
    QTest::newRow("Monrovia 1972, an offset with seconds to a whole one")
        << QByteArray("Africa/Monrovia") << utc(1972, 1, 6, 23, 0, 0) << utc(1972, 1, 7, 2, 0, 0)
        << "1972/01/06 22:15:30";
    QTest::newRow("UTC across the epoch")
        << QByteArray("UTC") << qint64(-7200) << qint64(7200) << "1969/12/31 22:00:00";
    QTest::newRow("UTC, a leap day") << QByteArray("UTC") << utc(2000, 2, 28, 23, 0, 0) << utc(2000, 3, 1, 1, 0, 0)
                                     << "2000/02/28 23:00:00";
}

void TestTimeText::theLibrarysTextAndMinute()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, firstText);

    const Zone setting(zone);
    if (libraryTime(from).text != firstText)
        QSKIP("The zone is not installed here");
    for (int round = 0; round < 2; ++round) {
        for (qint64 t = from; t <= to; t += 13) {
            const LocalTime expected = libraryTime(t);
            const LocalTime local = localTime(t);
            QCOMPARE(local.text, expected.text);
            QCOMPARE(local.minute, expected.minute);
        }
    }
}

void TestTimeText::manyThreadsAtOnce()
{
    const Zone setting("Europe/Berlin");
    const qint64 from = utc(2024, 10, 26, 20, 0, 0);
    constexpr int kTimes = 6 * 3600 / 7;
    std::vector<LocalTime> expected;
    expected.reserve(kTimes);
    for (int i = 0; i < kTimes; ++i)
        expected.push_back(libraryTime(from + qint64(i) * 7));

    constexpr int kThreads = 15;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> pool;
    pool.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        pool.emplace_back([&, t] {
            // Each thread in an order of its own, so that their hours differ.
            for (int n = 0; n < kTimes; ++n) {
                const int i = (n * (2 * t + 1) + t * 101) % kTimes;
                const LocalTime local = localTime(from + qint64(i) * 7);
                if (local.text != expected[size_t(i)].text || local.minute != expected[size_t(i)].minute)
                    ++wrong[size_t(t)];
            }
        });
    }
    for (std::thread &thread : pool)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        QCOMPARE(wrong[size_t(t)], 0);
}

void TestTimeText::anotherZoneIsConvertedAnew()
{
    // A process that changes its zone gets the new zone's texts for the very
    // hours it converted before.
    const qint64 t = utc(2024, 7, 1, 12, 34, 56);
    {
        const Zone berlin("Europe/Berlin");
        if (libraryTime(t).text != u"2024/07/01 14:34:56")
            QSKIP("Europe/Berlin is not installed here");
        QCOMPARE(localTime(t).text, QStringLiteral("2024/07/01 14:34:56"));
    }
    {
        const Zone tokyo("Asia/Tokyo");
        if (libraryTime(t).text != u"2024/07/01 21:34:56")
            QSKIP("Asia/Tokyo is not installed here");
        QCOMPARE(localTime(t).text, QStringLiteral("2024/07/01 21:34:56"));
        QCOMPARE(localTime(t).minute, t - 56);
    }
    {
        const Zone newYork("America/New_York");
        if (libraryTime(t).text != u"2024/07/01 08:34:56")
            QSKIP("America/New_York is not installed here");
        QCOMPARE(localTime(t).text, QStringLiteral("2024/07/01 08:34:56"));
    }
}

QTEST_GUILESS_MAIN(TestTimeText)
#include "tst_timetext.moc"
