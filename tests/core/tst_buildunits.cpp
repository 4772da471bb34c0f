// The units of a plan: which of the projects to compile must be built
// together, in which order, and which stand in a reference cycle.
#include "project/BuildUnits.h"

#include <QTest>

using namespace vbfleet;

using Lists = QList<QList<int>>;
Q_DECLARE_METATYPE(Lists)

class TestBuildUnits : public QObject {
    Q_OBJECT

private slots:
    void unitsOfAPlan_data();
    void unitsOfAPlan();
    void longChainNeedsNoDeepStack();
};

void TestBuildUnits::unitsOfAPlan_data()
{
    QTest::addColumn<Lists>("dependencies"); // dependencies[i]: what project i references
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<Lists>("units");
    QTest::addColumn<Lists>("cycles");

    // Two chains and two loose projects, the chains' members spread over the
    // list and each dependent before what it references:
    // 0 -> 3 -> 5, 1 -> 4, and 2 and 6 on their own.
    const Lists shop {{3}, {4}, {}, {5}, {}, {}, {}};
    QTest::newRow("two chains and loose projects")
        << shop << QList<int> {0, 1, 2, 3, 4, 5, 6} << Lists {{5, 3, 0}, {4, 1}, {2}, {6}} << Lists {};
    // The middle of a chain is up to date: its ends still go together, the
    // library first, and the middle is in no unit.
    QTest::newRow("chain through an up-to-date project")
        << shop << QList<int> {0, 5, 2} << Lists {{5, 0}, {2}} << Lists {};
    QTest::newRow("only the head of a chain") << shop << QList<int> {0} << Lists {{0}} << Lists {};
    QTest::newRow("nothing to compile") << shop << QList<int> {} << Lists {} << Lists {};
    // Two programs on one shared library that is up to date: apart.
    QTest::newRow("shared up-to-date library")
        << Lists {{2}, {2}, {}} << QList<int> {0, 1} << Lists {{0}, {1}} << Lists {};
    // ... and together when the library is rebuilt.
    QTest::newRow("shared library rebuilt")
        << Lists {{2}, {2}, {}} << QList<int> {0, 1, 2} << Lists {{2, 0, 1}} << Lists {};
    // A diamond: 0 uses 1 and 2, both use 3.
    QTest::newRow("diamond") << Lists {{1, 2}, {3}, {3}, {}} << QList<int> {0, 1, 2, 3} << Lists {{3, 1, 2, 0}}
                             << Lists {};
    // A cycle 1 -> 2 -> 1 beside a free chain 0 -> 3; 4 uses the cycle.
    const Lists cyclic {{3}, {2}, {1}, {}, {1}};
    QTest::newRow("cycle beside a chain")
        << cyclic << QList<int> {0, 1, 2, 3, 4} << Lists {{3, 0}, {4}} << Lists {{1, 2}};
    // A cycle through a project that is not compiled still holds the chosen
    // member back, and is named whole.
    QTest::newRow("cycle through an up-to-date project")
        << cyclic << QList<int> {1, 3} << Lists {{3}} << Lists {{1, 2}};
    QTest::newRow("cycle of projects not compiled") << cyclic << QList<int> {0, 3} << Lists {{3, 0}} << Lists {};
    // Indexes that name nobody, and a project naming itself, are passed over.
    QTest::newRow("stray indexes") << Lists {{0, 7, -1}, {}} << QList<int> {1, 0, 9} << Lists {{0}, {1}} << Lists {};
}

void TestBuildUnits::unitsOfAPlan()
{
    QFETCH(Lists, dependencies);
    QFETCH(QList<int>, chosen);
    QFETCH(Lists, units);
    QFETCH(Lists, cycles);

    const BuildUnits plan = buildUnits(dependencies, chosen);
    QCOMPARE(plan.units, units);
    QCOMPARE(plan.cycles, cycles);
}

void TestBuildUnits::longChainNeedsNoDeepStack()
{
    // A chain as long as a list can be, each project on the one after it,
    // with every other one up to date.
    constexpr int count = 32767;
    Lists dependencies(count);
    QList<int> chosen;
    for (int i = 0; i < count; ++i) {
        if (i + 1 < count)
            dependencies[i] = {i + 1};
        if (i % 2 == 0)
            chosen << i;
    }
    const BuildUnits plan = buildUnits(dependencies, chosen);
    QCOMPARE(plan.units.size(), 1);
    QCOMPARE(plan.units.first().size(), chosen.size());
    QCOMPARE(plan.units.first().first(), count - 1);
    QCOMPARE(plan.units.first().last(), 0);
    QVERIFY(plan.cycles.isEmpty());
}

QTEST_GUILESS_MAIN(TestBuildUnits)
#include "tst_buildunits.moc"
