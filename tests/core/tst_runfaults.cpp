// What a run asks of the system to stay right when the same file has many
// names: the file's identity on disk.
#include "services/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

class TestRunFaults : public QObject {
    Q_OBJECT

private slots:
    void sameFileUnderOtherNames();
};

void TestRunFaults::sameFileUnderOtherNames()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("App")));
    const QString project = dir.filePath(QStringLiteral("App/App.vbp"));
    const QString other = dir.filePath(QStringLiteral("App/Other.vbp"));
    for (const QString &path : {project, other}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Type=Exe\r\n");
    }
    const std::optional<FileIdentity> id = fileIdentity(project);
    QVERIFY(id.has_value());
    // Written out otherwise, the same file.
    QCOMPARE(fileIdentity(dir.filePath(QStringLiteral("App/./App.vbp"))), id);
    QCOMPARE(fileIdentity(dir.filePath(QStringLiteral("App/../App/App.vbp"))), id);
    QCOMPARE(fileIdentity(QDir::toNativeSeparators(project)), id);
    // Two files of the same content are two.
    QVERIFY(fileIdentity(other).has_value());
    QVERIFY(fileIdentity(other) != id);
    QCOMPARE(fileIdentity(dir.filePath(QStringLiteral("App/none.vbp"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestRunFaults)
#include "tst_runfaults.moc"
