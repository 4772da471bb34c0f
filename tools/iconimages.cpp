// Draws the program's picture in the sizes a desktop or Windows wants, at
// build time, so that no image file is kept in the tree:
//
//     vbfleet-iconimages --theme FOLDER SIZE...   FOLDER/<S>x<S>/apps/vbfleet.png
//     vbfleet-iconimages --ico FILE SIZE...       one .ico holding every size
#include "app/Icons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <cstdio>

namespace {

QByteArray pngOf(int size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    vbfleet::icons::windowImage(size).save(&buffer, "PNG");
    return bytes;
}

bool writeTheme(const QString &folder, const QList<int> &sizes)
{
    for (int size : sizes) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(dir) || !vbfleet::icons::windowImage(size).save(dir + QStringLiteral("/vbfleet.png")))
            return false;
    }
    return true;
}

// An icon directory whose images are PNG streams, as Windows reads them
// since Vista; a size of 256 is written as 0 in the one-byte fields.
bool writeIco(const QString &file, const QList<int> &sizes)
{
    QList<QByteArray> images;
    for (int size : sizes)
        images.append(pngOf(size));
    QByteArray out;
    const auto put16 = [&out](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&le), 2);
    };
    const auto put32 = [&out](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&le), 4);
    };
    put16(0);
    put16(1); // an icon
    put16(quint16(sizes.size()));
    auto offset = quint32(6 + 16 * sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const char side = char(sizes[i] >= 256 ? 0 : sizes[i]);
        out.append(side);
        out.append(side);
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(1); // planes
        put16(32); // bits per pixel
        put32(quint32(images[i].size()));
        put32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : std::as_const(images))
        out.append(image);
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.flush();
}

} // namespace

int main(int argc, char **argv)
{
    // Painting needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3 || (args[0] != u"--theme" && args[0] != u"--ico")) {
        std::fputs("usage: vbfleet-iconimages --theme FOLDER SIZE... | --ico FILE SIZE...\n", stderr);
        return 2;
    }
    QList<int> sizes;
    for (const QString &arg : args.mid(2)) {
        bool ok = false;
        const int size = arg.toInt(&ok);
        if (!ok || size < 1 || size > 256) {
            std::fprintf(stderr, "not a size from 1 to 256: %s\n", qPrintable(arg));
            return 2;
        }
        sizes.append(size);
    }
    const bool written = args[0] == u"--theme" ? writeTheme(args[1], sizes) : writeIco(args[1], sizes);
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
