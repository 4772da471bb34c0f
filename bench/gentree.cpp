// vbfleet-gentree DIR N M: writes N synthetic projects of M sources each
// into DIR, with tree.bset, build.ninja, Makefile and expected.txt.
#include "TreeGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool okN = false, okM = false;
    vbfleet::bench::TreeOptions options;
    if (args.size() == 4) {
        options.root = args[1];
        options.projects = args[2].toInt(&okN);
        options.sources = args[3].toInt(&okM);
    }
    if (!okN || !okM || options.projects < 0 || options.sources < 0) {
        std::fprintf(stderr,
                     "usage: vbfleet-gentree DIR N M\n"
                     "  N projects of M named sources each, in N folders of DIR\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    vbfleet::bench::GeneratedTree tree;
    if (!vbfleet::bench::generateTree(options, tree))
        return 1;
    std::printf("%s: %d projects x %d sources, %lld files, %lld out of date, %.1f s\n", qPrintable(tree.root),
                options.projects, options.sources, tree.files, static_cast<long long>(tree.outOfDate.size()),
                double(timer.elapsed()) / 1000.0);
    return 0;
}
