// The message box and file dialog constants keep the standard values: the
// window's flows compare against the names, so the values are pinned here.
#include "app/DialogService.h"

#include <QTest>

using namespace vbfleet;

class TestDialogFlags : public QObject {
    Q_OBJECT

private slots:
    void constantsHaveTheStandardValues_data();
    void constantsHaveTheStandardValues();
};

void TestDialogFlags::constantsHaveTheStandardValues_data()
{
    QTest::addColumn<int>("constant");
    QTest::addColumn<int>("value");
    QTest::newRow("mb::OkOnly") << int(mb::OkOnly) << 0;
    QTest::newRow("mb::OkCancel") << int(mb::OkCancel) << 1;
    QTest::newRow("mb::YesNoCancel") << int(mb::YesNoCancel) << 3;
    QTest::newRow("mb::YesNo") << int(mb::YesNo) << 4;
    QTest::newRow("mb::Exclamation") << int(mb::Exclamation) << 48;
    QTest::newRow("mb::Information") << int(mb::Information) << 64;
    QTest::newRow("mb::SystemModal") << int(mb::SystemModal) << 4096;
    QTest::newRow("mb::Ok") << int(mb::Ok) << 1;
    QTest::newRow("mb::Cancel") << int(mb::Cancel) << 2;
    QTest::newRow("mb::Yes") << int(mb::Yes) << 6;
    QTest::newRow("mb::No") << int(mb::No) << 7;
    QTest::newRow("fd::HideReadOnly") << int(fd::HideReadOnly) << 4;
    QTest::newRow("fd::AllowMultiSelect") << int(fd::AllowMultiSelect) << 512;
    QTest::newRow("fd::PathMustExist") << int(fd::PathMustExist) << 2048;
    QTest::newRow("fd::FileMustExist") << int(fd::FileMustExist) << 4096;
    QTest::newRow("fd::CreatePrompt") << int(fd::CreatePrompt) << 8192;
    QTest::newRow("fd::NoReadOnlyReturn") << int(fd::NoReadOnlyReturn) << 32768;
    QTest::newRow("fd::Explorer") << int(fd::Explorer) << 524288;
    QTest::newRow("fd::LongNames") << int(fd::LongNames) << 2097152;
}

void TestDialogFlags::constantsHaveTheStandardValues()
{
    QFETCH(int, constant);
    QFETCH(int, value);
    QCOMPARE(constant, value);
}

QTEST_GUILESS_MAIN(TestDialogFlags)
#include "tst_dialogflags.moc"
