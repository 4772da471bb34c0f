#include "app/Icons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace vbfleet;

class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void drawnInBothSizes_data();
    void drawnInBothSizes();
    void picturesDiffer();
    void nullIcons_data();
    void nullIcons();
    void missingIsRedDiscWithWhiteCross();
    void entryIconsAreShared();

private:
    static QList<QPair<QString, QIcon>> allIcons();
};

namespace {

const QStringList kToolbarKeys = {
    QStringLiteral("Comp"), QStringLiteral("View"),   QStringLiteral("Open"), QStringLiteral("Save"),
    QStringLiteral("Add"),  QStringLiteral("Delete"), QStringLiteral("New"),  QStringLiteral("Refresh"),
};

QImage imageAt(const QIcon &icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool hasPaint(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

QList<QPair<QString, QIcon>> TestIcons::allIcons()
{
    QList<QPair<QString, QIcon>> all;
    for (const QString &key : kToolbarKeys)
        all.append({key, icons::toolbar(key)});
    all.append({QStringLiteral("Present"), icons::entry(EntryIcon::Present)});
    all.append({QStringLiteral("Missing"), icons::entry(EntryIcon::Missing)});
    all.append({QStringLiteral("NeedsCompile"), icons::entry(EntryIcon::NeedsCompile)});
    all.append({QStringLiteral("window"), icons::window()});
    return all;
}

void TestIcons::drawnInBothSizes_data()
{
    QTest::addColumn<QIcon>("icon");
    for (const auto &[name, icon] : allIcons())
        QTest::newRow(qPrintable(name)) << icon;
}

void TestIcons::drawnInBothSizes()
{
    QFETCH(QIcon, icon);
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage image = imageAt(icon, size);
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY2(hasPaint(image), "nothing drawn");
    }
}

// A key wired to the wrong drawing would show two identical pictures.
void TestIcons::picturesDiffer()
{
    const auto all = allIcons();
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            QVERIFY2(imageAt(all[i].second, 16) != imageAt(all[j].second, 16),
                     qPrintable(all[i].first + QLatin1String(" = ") + all[j].first));
        }
    }
}

void TestIcons::nullIcons_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::newRow("empty key") << icons::toolbar(QString());
    QTest::newRow("unknown key") << icons::toolbar(QStringLiteral("Print"));
    QTest::newRow("EntryIcon::None") << icons::entry(EntryIcon::None);
}

void TestIcons::nullIcons()
{
    QFETCH(QIcon, icon);
    QVERIFY(icon.isNull());
}

void TestIcons::missingIsRedDiscWithWhiteCross()
{
    const QImage image = imageAt(icons::entry(EntryIcon::Missing), 32);
    const QColor centre = image.pixelColor(16, 16);
    QVERIFY2(centre.red() > 220 && centre.green() > 220 && centre.blue() > 220,
             qPrintable(centre.name(QColor::HexArgb)));
    QCOMPARE(centre.alpha(), 255);

    // Inside the rim, off both the diagonals and the axes, so it is red
    // whichever way the cross is turned.
    const QColor nearEdge = image.pixelColor(20, 5);
    QVERIFY2(nearEdge.red() > 150 && nearEdge.green() < 80 && nearEdge.blue() < 80,
             qPrintable(nearEdge.name(QColor::HexArgb)));
    QCOMPARE(nearEdge.alpha(), 255);

    // Outside the disc stays clear.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

// Asked for on every row, so every call must hand back the same shared icon.
void TestIcons::entryIconsAreShared()
{
    for (EntryIcon kind : {EntryIcon::Present, EntryIcon::Missing, EntryIcon::NeedsCompile})
        QCOMPARE(icons::entry(kind).cacheKey(), icons::entry(kind).cacheKey());
    QCOMPARE(icons::toolbar(QStringLiteral("Comp")).cacheKey(), icons::toolbar(QStringLiteral("Comp")).cacheKey());
    QCOMPARE(icons::window().cacheKey(), icons::window().cacheKey());
}

int main(int argc, char **argv)
{
    // Pixmaps need a platform; a headless run must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestIcons test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_icons.moc"
