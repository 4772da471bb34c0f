// Faults found from outside in saving and reading lists: files changed by
// someone else, read-only files and other owners when saving as root, lists
// cut at the limit, keys that a list cannot hold.
#include "list/CompileListFile.h"
#include "list/ListDocument.h"
#include "list/ProjectListModel.h"

#include "ProjectTree.h"

#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vbfleet;

namespace {

// Serves as user id and as group id. Both chown() and seteuid() take plain numbers, so no account
// of that number has to exist, but it must differ from 0 for the owner checks to mean anything.
constexpr uint kNobody = 65534;

// Written to a file, this is "/p/A.vbp=A\r\n", which differs from the old content in the tests
// that use it.
QList<CompileListLine> oneLine()
{
    return {{QStringLiteral("/p/A.vbp"), QStringLiteral("A")}};
}

// Leaves the entries untouched and reports no undecoded file, so the projects named in a list need
// not exist.
ListDocument::Evaluate noEvaluation()
{
    return [](ProjectListModel &, const QString &) { return QList<UndecodedFile>(); };
}

} // namespace

class TestListFaults : public QObject {
    Q_OBJECT

private slots:
    void readOnlyListIsRefusedWhoeverSaves_data();
    void readOnlyListIsRefusedWhoeverSaves();
    void replacedListKeepsItsOwnerAndGroup();
    void ownerThatCannotBeKeptKeepsTheOldFile();
    void changeByOthersIsSeenByContent_data();
    void changeByOthersIsSeenByContent();
    void changePassedOverIsOfferedOnlyOnce();
    void listCutAtTheLimitIsNeverWrittenOverItsFile();
    void keyHoldingEqualsIsLeftOut_data();
    void keyHoldingEqualsIsLeftOut();

private:
    // One directory serves the whole run, not one per test. Each test and each data row therefore
    // has to use a file or folder name of its own.
    QTemporaryDir m_dir;
};

void TestListFaults::readOnlyListIsRefusedWhoeverSaves_data()
{
    QTest::addColumn<int>("permissions");
    QTest::newRow("read for all (0444)") << int(QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup
                                                | QFile::ReadOther);
    QTest::newRow("owner reads only (0400)") << int(QFile::ReadOwner | QFile::ReadUser);
}

void TestListFaults::readOnlyListIsRefusedWhoeverSaves()
{
    // Root passes access() for any file; the file's own bits must decide.
    // On Windows these bits are the read-only attribute.
    QFETCH(int, permissions);
    // The permission value in the name keeps the rows apart, since a file left by the first row
    // would still be there for the second.
    const QString path = m_dir.filePath(QStringLiteral("readonly-%1.bset").arg(permissions));
    const QByteArray before = "/p/Old.vbp=Old\r\n";
    ProjectTree(m_dir.path()).writeBytes(QFileInfo(path).fileName(), before);
    QVERIFY(QFile::setPermissions(path, QFile::Permissions(permissions)));

    const Result written = writeCompileListFile(path, oneLine());
    // Write permission is given back before the first check, because a failing check leaves the
    // function at once and the read-only file could then hinder the removal of the directory.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QVERIFY(!written);
    QVERIFY2(written.message().contains(QStringLiteral("は読み取り専用です")), qPrintable(written.message()));
    QCOMPARE(contentOf(path), before);
}

void TestListFaults::replacedListKeepsItsOwnerAndGroup()
{
#ifdef Q_OS_WIN
    QSKIP("files carry no POSIX owner here");
#else
    if (::geteuid() != 0)
        QSKIP("saving a list that someone else owns needs root");
    const QString path = m_dir.filePath(QStringLiteral("owned.bset"));
    ProjectTree(m_dir.path()).writeBytes(QStringLiteral("owned.bset"), "/p/Old.vbp=Old\r\n");
    // The test runs as root, so the file just written belongs to root. Giving it away makes owner
    // and saver differ; a replacement that did not carry the owner over would belong to root
    // again.
    QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    QVERIFY(writeCompileListFile(path, oneLine()));
    struct stat after { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(uint(after.st_uid), kNobody);
    QCOMPARE(uint(after.st_gid), kNobody);
    // The mask drops the file type bits that st_mode also holds and leaves the permission bits to
    // compare with 0640.
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(contentOf(path), QByteArray("/p/A.vbp=A\r\n"));
#endif
}

void TestListFaults::ownerThatCannotBeKeptKeepsTheOldFile()
{
#ifdef Q_OS_WIN
    QSKIP("files carry no POSIX owner here");
#else
    if (::geteuid() != 0)
        QSKIP("acting as another user needs root");
    // Someone may write root's list in a shared folder but cannot give the
    // new file root as its owner: the old file stays.
    const QString folder = m_dir.filePath(QStringLiteral("shared"));
    // The folder is open to everyone and the file below gets 0666, so neither creating a file nor
    // writing the old one is forbidden to the other user. Only the ownership is left as a reason
    // to refuse.
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString path = folder + QStringLiteral("/root.bset");
    const QByteArray before = "/p/Old.vbp=Old\r\n";
    ProjectTree(folder).writeBytes(QStringLiteral("root.bset"), before);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    // The temporary folder itself must let nobody in.
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);

    // Changes the effective user only. The real user stays root, which is what allows the way back
    // to 0 afterwards.
    QCOMPARE(::seteuid(kNobody), 0);
    const Result written = writeCompileListFile(path, oneLine());
    // Comes before the checks, because a failing one returns at once and the rest of the run would
    // go on as the other user.
    QCOMPARE(::seteuid(0), 0);
    QVERIFY(!written);
    QVERIFY2(written.message().contains(QStringLiteral("所有者")), qPrintable(written.message()));
    QCOMPARE(contentOf(path), before);
    struct stat after { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(uint(after.st_uid), 0u);
    // Hidden files are listed too, so that a temporary file left behind by the refused save would
    // be found, even with a name that starts with a dot.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("root.bset")});
#endif
}

void TestListFaults::changeByOthersIsSeenByContent_data()
{
    QTest::addColumn<QByteArray>("later"); // empty: the file is removed
    QTest::addColumn<bool>("forgedTime"); // the old time is put back
    QTest::addColumn<bool>("changed");
    const QByteArray read = "/p/A.vbp=A\r\n";
    QTest::newRow("a project added") << QByteArray(read + "/p/B.vbp=B\r\n") << false << true;
    // Both contents are 12 bytes long and carry the same time, so neither size nor time gives the
    // change away; only comparing the content does.
    QTest::newRow("same size, other bytes, old time") << QByteArray("/p/X.vbp=X\r\n") << true << true;
    // The opposite case: a later time with the same bytes is not a change.
    QTest::newRow("only touched") << read << false << false;
    // A missing file counts as unchanged: there is no other content that a save could overwrite or
    // that could be offered for reading.
    QTest::newRow("removed") << QByteArray() << false << false;
}

void TestListFaults::changeByOthersIsSeenByContent()
{
    QFETCH(QByteArray, later);
    QFETCH(bool, forgedTime);
    QFETCH(bool, changed);
    ProjectTree tree(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())));
    const QString path = tree.writeBytes(QStringLiteral("list.bset"), "/p/A.vbp=A\r\n");
    ListDocument document;
    QVERIFY(document.load(path, noEvaluation()).result);
    QVERIFY(!document.changedSinceRead(document.fileName()));

    if (later.isEmpty())
        QVERIFY(QFile::remove(path));
    else
        tree.writeBytes(QStringLiteral("list.bset"), later,
                        forgedTime ? ProjectTree::base() : ProjectTree::base() + 60);
    // The two answers agree here because no change has been passed over yet. They part only after
    // passOverChange().
    QCOMPARE(document.changedSinceRead(document.fileName()), changed);
    QCOMPARE(document.changeToOffer(), changed);
    // Another file is no concern of this list's.
    QVERIFY(!document.changedSinceRead(tree.path(QStringLiteral("other.bset"))));

    // What the document writes itself is the new reference.
    QVERIFY(document.save(path));
    QVERIFY(!document.changedSinceRead(path));
}

void TestListFaults::changePassedOverIsOfferedOnlyOnce()
{
    ProjectTree tree(m_dir.filePath(QStringLiteral("passed")));
    const QString path = tree.writeBytes(QStringLiteral("list.bset"), "/p/A.vbp=A\r\n");
    ListDocument document;
    QVERIFY(document.load(path, noEvaluation()).result);
    tree.writeBytes(QStringLiteral("list.bset"), "/p/A.vbp=A\r\n/p/B.vbp=B\r\n");
    QVERIFY(document.changeToOffer());
    // Silences the offer for the content now in the file, the list with A and B. It does not make
    // that content the new reference, so changedSinceRead() stays true.
    document.passOverChange();
    QVERIFY(!document.changeToOffer());
    // A save still asks, and a further change is offered again.
    QVERIFY(document.changedSinceRead(path));
    tree.writeBytes(QStringLiteral("list.bset"), "/p/C.vbp=C\r\n");
    QVERIFY(document.changeToOffer());
}

void TestListFaults::listCutAtTheLimitIsNeverWrittenOverItsFile()
{
    QByteArray bytes;
    // The "<=" is intended: it writes kMaxEntries + 1 lines, one more than the model takes, which
    // is the smallest list that gets cut.
    for (int i = 0; i <= ProjectListModel::kMaxEntries; ++i)
        bytes += "/p/P" + QByteArray::number(i) + ".vbp=P\r\n";
    ProjectTree tree(m_dir.filePath(QStringLiteral("long")));
    const QString path = tree.writeBytes(QStringLiteral("long.bset"), bytes);
    ListDocument document;
    const ListDocument::LoadResult loaded = document.load(path, noEvaluation());
    QVERIFY(loaded.result);
    // Being cut is not a failure of the load. The result is good, and this flag tells the caller
    // that entries are missing.
    QVERIFY(loaded.full);
    QCOMPARE(document.model().count(), ProjectListModel::kMaxEntries);
    QVERIFY(document.holdsPartOf(path));

    // Writing the shortened list over its source would lose the last line. The message must name
    // the limit, and the file must keep its bytes.
    const Result over = document.save(path);
    QVERIFY(!over);
    QVERIFY2(over.message().contains(QString::number(ProjectListModel::kMaxEntries)), qPrintable(over.message()));
    QCOMPARE(contentOf(path), bytes);

    // Under another name it is a whole list of its own.
    const QString copy = tree.path(QStringLiteral("part.bset"));
    QVERIFY(document.save(copy));
    // The document now belongs to the copy, which holds all of its entries. The longer file is no
    // longer its source, so it does not count as partly held either.
    QVERIFY(!document.holdsPartOf(copy));
    QVERIFY(!document.holdsPartOf(path));
}

void TestListFaults::keyHoldingEqualsIsLeftOut_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("folder name") << QStringLiteral("a=b");
    // Here the "=" is the last character of a folder name: "…/x=/App/App.vbp" would read back with
    // the key "…/x".
    QTest::newRow("ends in equals") << QStringLiteral("x=");
}

void TestListFaults::keyHoldingEqualsIsLeftOut()
{
    // The list's key ends at its first "=": "…/a=b/App.vbp" would read back as "…/a".
    QFETCH(QString, folder);
    ProjectTree tree(m_dir.filePath(QStringLiteral("eq-") + QString::fromLatin1(QTest::currentDataTag())));
    const QString odd = tree.project(folder + QStringLiteral("/App"));
    const QString plain = tree.project(QStringLiteral("Plain"));
    ListDocument document;
    // The refusal comes back in place of a row number, and the model stays empty, so callers must
    // compare with this constant before using the result as a row.
    QCOMPARE(document.add(odd, QStringLiteral("App.vbp")), ListDocument::kKeyDoesNotFit);
    QCOMPARE(document.model().count(), 0);

    const QString group = tree.write(
        QStringLiteral("both.vbg"),
        {QStringLiteral("VBGROUP 5.0"), QStringLiteral("StartupProject=") + plain, QStringLiteral("Project=") + odd});
    const ListDocument::LoadResult loaded = document.load(group, noEvaluation());
    QVERIFY(loaded.result);
    // One key that does not fit does not fail the whole group. The load succeeds with the
    // remaining project and names the missing one here, so that the user can be told.
    QCOMPARE(loaded.leftOut, QStringList {QDir::toNativeSeparators(odd)});
    QCOMPARE(document.model().count(), 1);
    QCOMPARE(document.model().entryAt(0).key, QDir::toNativeSeparators(plain));
}

QTEST_GUILESS_MAIN(TestListFaults)
#include "tst_listfaults.moc"
