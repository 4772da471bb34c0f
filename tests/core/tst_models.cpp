#include "PinnedTexts.h"
#include "app/LogModel.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vbfleet;

namespace {

QString keyOf(int i)
{
    return QStringLiteral("/src/p%1/p%1.vbp").arg(i);
}

QStringList keys(const ProjectListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.count(); ++row)
        out << model.entryAt(row).key;
    return out;
}

// Attaches the model tester, which fails the running test on any
// inconsistency between the model's signals and its contents.
std::unique_ptr<QAbstractItemModelTester> watch(QAbstractItemModel *model)
{
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

} // namespace

class TestModels : public QObject {
    Q_OBJECT

private slots:
    void appendedEntryIsEmptyAndFound();
    void findStaysRightAfterRemovingScatteredRows();
    void keysNameFilesAsTheSystemDoes_data();
    void keysNameFilesAsTheSystemDoes();
    void clearEmptiesListAndIndex();
    void sortIsStableByColumnText_data();
    void sortIsStableByColumnText();
    void sortMovesPersistentIndexesWithTheirRows();
    void columnTitles();
    void appendStopsAtEntryLimit();
    void anyNeedsCompileLooksAtMarksOnly_data();
    void anyNeedsCompileLooksAtMarksOnly();
    void setStatusKeepsKeyAndText();

    void logRowsAreFoundByKey();
    void logCommentChangesOneCell();
    void logClearForgetsKeys();
};

void TestModels::appendedEntryIsEmptyAndFound()
{
    ProjectListModel model;
    const auto tester = watch(&model);

    QCOMPARE(model.append(keyOf(0), QStringLiteral("p0.vbp")), 0);
    QCOMPARE(model.append(keyOf(1), QStringLiteral("p1.vbp")), 1);

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.find(keyOf(1)), 1);
    QCOMPARE(model.find(keyOf(0)), 0);
    QCOMPARE(model.find(keyOf(7)), -1);

    const ProjectEntry &entry = model.entryAt(1);
    QCOMPARE(entry.text, QStringLiteral("p1.vbp"));
    QCOMPARE(entry.icon, EntryIcon::None);
    for (const QString &subItem : entry.subItems)
        QVERIFY(subItem.isEmpty());
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("p1.vbp"));
    QCOMPARE(model.data(model.index(1, 0), ProjectListModel::KeyRole).toString(), keyOf(1));
}

void TestModels::keysNameFilesAsTheSystemDoes_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("foundOnWindows");
    QTest::addColumn<bool>("foundElsewhere");

    QTest::newRow("same spelling") << R"(C:\Src\Tool\Tool.vbp)" << true << true;
    QTest::newRow("other letter case") << R"(c:\src\TOOL\tool.VBP)" << true << false;
    QTest::newRow("slashes") << "C:/Src/Tool/Tool.vbp" << true << false;
    QTest::newRow("another file") << R"(C:\Src\Tool2\Tool.vbp)" << false << false;
}

void TestModels::keysNameFilesAsTheSystemDoes()
{
    QFETCH(QString, asked);
    QFETCH(bool, foundOnWindows);
    QFETCH(bool, foundElsewhere);
    ProjectListModel model;
    model.append(QStringLiteral("C:\\Src\\Tool\\Tool.vbp"), QStringLiteral("Tool.vbp"));
#ifdef Q_OS_WIN
    constexpr bool onWindows = true;
#else
    constexpr bool onWindows = false;
#endif
    const bool found = onWindows ? foundOnWindows : foundElsewhere;
    QCOMPARE(model.find(asked), found ? 0 : -1);
}

void TestModels::findStaysRightAfterRemovingScatteredRows()
{
    ProjectListModel model;
    const auto tester = watch(&model);
    for (int i = 0; i < 8; ++i)
        model.append(keyOf(i), QString::number(i));

    model.removeEntries({6, 1, 3, 2, 6}); // unsorted, a duplicate, one adjacent run
    QCOMPARE(keys(model), (QStringList {keyOf(0), keyOf(4), keyOf(5), keyOf(7)}));
    for (int row = 0; row < model.count(); ++row)
        QCOMPARE(model.find(model.entryAt(row).key), row);
    for (int gone : {1, 2, 3, 6})
        QCOMPARE(model.find(keyOf(gone)), -1);

    // Appends right after a removal must still be found, and found again
    // after the next removal.
    QCOMPARE(model.append(keyOf(1), QStringLiteral("again")), 4);
    QCOMPARE(model.find(keyOf(1)), 4);
    model.removeAt(0);
    QCOMPARE(model.append(keyOf(9), QStringLiteral("9")), 4);
    QCOMPARE(keys(model), (QStringList {keyOf(4), keyOf(5), keyOf(7), keyOf(1), keyOf(9)}));
    for (int row = 0; row < model.count(); ++row)
        QCOMPARE(model.find(model.entryAt(row).key), row);
    QCOMPARE(model.find(keyOf(0)), -1);
}

void TestModels::clearEmptiesListAndIndex()
{
    ProjectListModel model;
    const auto tester = watch(&model);
    model.append(keyOf(0), QStringLiteral("0"));
    model.append(keyOf(1), QStringLiteral("1"));
    model.removeAt(0);

    model.clear();
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.find(keyOf(1)), -1);
    QCOMPARE(model.append(keyOf(1), QStringLiteral("1")), 0);
    QCOMPARE(model.find(keyOf(1)), 0);
}

void TestModels::sortIsStableByColumnText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("order"); // original rows in their new order

    const QStringList names = {"b", "a", "c", "a", "b"};
    QTest::newRow("names ascending") << 0 << false << names << QList<int> {1, 3, 0, 4, 2};
    QTest::newRow("names descending") << 0 << true << names << QList<int> {2, 0, 4, 1, 3};
    const QStringList marks = {"", pinned::kMarked, "", pinned::kMarked, ""};
    QTest::newRow("marks ascending") << 1 << false << marks << QList<int> {0, 2, 4, 1, 3};
    QTest::newRow("marks descending") << 1 << true << marks << QList<int> {1, 3, 0, 2, 4};
    const QStringList times
        = {"2024/03/07 10:15:00", "2023/12/31 23:59:59", "", "2024/03/07 09:05:00", "2024/03/07 10:15:00"};
    QTest::newRow("times ascending") << 3 << false << times << QList<int> {2, 1, 3, 0, 4};
    QTest::newRow("times descending") << 5 << true << times << QList<int> {0, 4, 3, 1, 2};

    // Long enough that an unstable sort would reorder equal texts.
    QStringList many;
    QList<int> ascending, descending;
    for (int i = 0; i < 64; ++i)
        many << ((i * 7) % 3 == 0 ? QStringLiteral("b") : QStringLiteral("a"));
    for (const QString &text : {QStringLiteral("a"), QStringLiteral("b")})
        for (int i = 0; i < many.size(); ++i)
            if (many[i] == text)
                ascending << i;
    for (const QString &text : {QStringLiteral("b"), QStringLiteral("a")})
        for (int i = 0; i < many.size(); ++i)
            if (many[i] == text)
                descending << i;
    QTest::newRow("many equal, ascending") << 0 << false << many << ascending;
    QTest::newRow("many equal, descending") << 0 << true << many << descending;
}

void TestModels::sortIsStableByColumnText()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, order);

    ProjectListModel model;
    const auto tester = watch(&model);
    for (int i = 0; i < texts.size(); ++i) {
        model.append(keyOf(i), column == 0 ? texts[i] : QStringLiteral("name"));
        if (column > 0)
            model.setSubItem(i, column, texts[i]);
    }

    model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QStringList expected;
    for (int i : order)
        expected << keyOf(i);
    QCOMPARE(keys(model), expected);
    for (int row = 0; row < model.count(); ++row)
        QCOMPARE(model.find(model.entryAt(row).key), row);
}

void TestModels::sortMovesPersistentIndexesWithTheirRows()
{
    ProjectListModel model;
    const auto tester = watch(&model);
    const QStringList names = {"d", "b", "a", "c"};
    for (int i = 0; i < names.size(); ++i)
        model.append(keyOf(i), names[i]);
    QList<QPersistentModelIndex> held;
    for (int i = 0; i < names.size(); ++i)
        held << QPersistentModelIndex(model.index(i, i + 1));

    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(keys(model), (QStringList {keyOf(2), keyOf(1), keyOf(3), keyOf(0)}));
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(held[i].isValid());
        QCOMPARE(held[i].column(), i + 1);
        QCOMPARE(held[i].data(ProjectListModel::KeyRole).toString(), keyOf(i));
    }
}

void TestModels::columnTitles()
{
    ProjectListModel model;
    const QStringList titles = {"名前", "状況", "バス", "更新日時", "バイナリ", "更新日時"};
    for (int column = 0; column < titles.size(); ++column)
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), titles[column]);

    LogModel log;
    const QStringList logTitles = {"名前", "日付", "コメント"};
    QCOMPARE(log.columnCount(), 3);
    for (int column = 0; column < logTitles.size(); ++column)
        QCOMPARE(log.headerData(column, Qt::Horizontal).toString(), logTitles[column]);
}

void TestModels::appendStopsAtEntryLimit()
{
    ProjectListModel model;
    const auto tester = watch(&model);
    std::vector<ProjectEntry> entries(ProjectListModel::kMaxEntries - 1);
    for (int i = 0; i < int(entries.size()); ++i)
        entries[size_t(i)].key = keyOf(i);
    model.appendEntries(std::move(entries));
    QCOMPARE(model.count(), 32766);
    QVERIFY(!model.isFull());

    QCOMPARE(model.append(keyOf(32766), QStringLiteral("last")), 32766);
    QVERIFY(model.isFull());
    QCOMPARE(model.append(keyOf(32767), QStringLiteral("one too many")), -1);
    model.appendEntries(std::vector<ProjectEntry>(3));
    QCOMPARE(model.count(), 32767);
    QCOMPARE(model.find(keyOf(32766)), 32766);
    QCOMPARE(model.find(keyOf(32767)), -1);

    // Bulk appends are cut to the room that is left.
    ProjectListModel other;
    std::vector<ProjectEntry> many(ProjectListModel::kMaxEntries + 5);
    for (int i = 0; i < int(many.size()); ++i)
        many[size_t(i)].key = keyOf(i);
    other.appendEntries(std::move(many));
    QCOMPARE(other.count(), 32767);
}

void TestModels::anyNeedsCompileLooksAtMarksOnly_data()
{
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty list") << QStringList {} << false;
    QTest::newRow("no marks") << QStringList {"", "", ""} << false;
    QTest::newRow("only the last marked") << QStringList {"", "", pinned::kMarked} << true;
    QTest::newRow("only the first marked") << QStringList {pinned::kMarked, "", ""} << true;
    QTest::newRow("any text counts") << QStringList {"", "x"} << true;
}

void TestModels::anyNeedsCompileLooksAtMarksOnly()
{
    QFETCH(QStringList, marks);
    QFETCH(bool, expected);

    ProjectListModel model;
    for (int i = 0; i < marks.size(); ++i) {
        model.append(keyOf(i), QString::number(i));
        model.setSubItem(i, StatusMark, marks[i]);
        // The picture says nothing about the mark.
        model.setIcon(i, marks[i].isEmpty() ? EntryIcon::NeedsCompile : EntryIcon::Present);
    }
    QCOMPARE(model.anyNeedsCompile(), expected);
}

void TestModels::setStatusKeepsKeyAndText()
{
    ProjectListModel model;
    const auto tester = watch(&model);
    model.append(keyOf(0), QStringLiteral("Mine"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    ProjectStatus evaluated;
    evaluated.outcome = ProjectStatus::Outcome::Evaluated;
    evaluated.icon = EntryIcon::NeedsCompile;
    evaluated.mark = kNeedsCompileMark;
    evaluated.folder = QStringLiteral("/src/p0");
    evaluated.projectTime = QStringLiteral("2024/03/07 10:15:00");
    evaluated.exePath = QStringLiteral("./p0.exe");
    evaluated.exeTime = QStringLiteral("2024/03/07 10:14:00");
    applyStatus(model, 0, evaluated);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(0, 1)).toString(), kNeedsCompileMark);
    QCOMPARE(model.data(model.index(0, 5)).toString(), QStringLiteral("2024/03/07 10:14:00"));
    QCOMPARE(model.data(model.index(0, 0), ProjectListModel::EntryIconRole).toInt(), 3);

    ProjectStatus missing;
    missing.outcome = ProjectStatus::Outcome::Missing;
    missing.icon = EntryIcon::Missing;
    applyStatus(model, 0, missing);
    const ProjectEntry &entry = model.entryAt(0);
    QCOMPARE(entry.key, keyOf(0));
    QCOMPARE(entry.text, QStringLiteral("Mine"));
    QCOMPARE(entry.icon, EntryIcon::Missing);
    for (const QString &subItem : entry.subItems)
        QVERIFY(subItem.isEmpty());
}

void TestModels::logRowsAreFoundByKey()
{
    LogModel log;
    const auto tester = watch(&log);
    QCOMPARE(log.appendBlank(), 0);
    QCOMPARE(log.append({LogRow::Kind::Header, "/p/a.vbp:1", "/p/a.vbp", "2024/03/07 10:15:00", ""}), 1);
    QCOMPARE(log.append({LogRow::Kind::Message, "/p/a.vbp:1:1", "", "", "Build ok"}), 2);
    QCOMPARE(log.append({LogRow::Kind::Header, "/p/a.vbp:2", "/p/a.vbp", "2024/03/07 10:16:00", ""}), 3);

    QCOMPARE(log.count(), 4);
    QCOMPARE(log.find("/p/a.vbp:1"), 1);
    QCOMPARE(log.find("/p/a.vbp:1:1"), 2);
    QCOMPARE(log.find("/p/a.vbp:2"), 3);
    QCOMPARE(log.find(QString()), -1);
    QCOMPARE(log.data(log.index(1, 0)).toString(), QStringLiteral("/p/a.vbp"));
    QCOMPARE(log.data(log.index(1, 1)).toString(), QStringLiteral("2024/03/07 10:15:00"));
    QCOMPARE(log.data(log.index(2, 2)).toString(), QStringLiteral("Build ok"));
    QCOMPARE(log.rowAt(0).kind, LogRow::Kind::Blank);
}

void TestModels::logCommentChangesOneCell()
{
    LogModel log;
    const auto tester = watch(&log);
    log.appendBlank();
    const int header = log.append({LogRow::Kind::Header, "/p/a.vbp:1", "/p/a.vbp", "2024/03/07 10:15:00", ""});
    QSignalSpy changed(&log, &QAbstractItemModel::dataChanged);

    log.setComment(header, pinned::kBuilt);
    QCOMPARE(log.data(log.index(header, 2)).toString(), pinned::kBuilt);
    QCOMPARE(log.rowAt(header).name, QStringLiteral("/p/a.vbp"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>(), log.index(header, 2));
    QCOMPARE(changed[0][1].value<QModelIndex>(), log.index(header, 2));

    log.setComment(5, QStringLiteral("no such row"));
    log.setComment(-1, QStringLiteral("no such row"));
    QCOMPARE(changed.count(), 1);
}

void TestModels::logClearForgetsKeys()
{
    LogModel log;
    const auto tester = watch(&log);
    log.append({LogRow::Kind::Header, "/p/a.vbp:1", "/p/a.vbp", "", ""});
    log.append({LogRow::Kind::Message, "/p/a.vbp:1:1", "", "", "m"});

    log.clear();
    QCOMPARE(log.count(), 0);
    QCOMPARE(log.find("/p/a.vbp:1"), -1);
    log.appendBlank();
    QCOMPARE(log.append({LogRow::Kind::Message, "/p/a.vbp:1:2", "", "", "m"}), 1);
    QCOMPARE(log.find("/p/a.vbp:1:2"), 1);
    QCOMPARE(log.find("/p/a.vbp:1:1"), -1);
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
