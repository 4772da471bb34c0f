#pragma once

#include <QString>
#include <QStringList>

namespace vbfleet::bench {

// A synthetic tree of project folders for the benchmarks:
//
//     DIR/ProjNNNNN/ProjNNNNN.vbp   the project and its sources
//     DIR/bin/ProjNNNNN.exe         every project builds into ..\bin
//     DIR/tree.bset                 the compile list of all projects
//     DIR/build.ninja, DIR/Makefile the same dependency graph for ninja and make
//     DIR/expected.txt              the .vbp paths that are out of date
//
// File times are fixed so that a known set is out of date (numbering from 1):
//     every 11th project   has no executable
//     every 7th otherwise  has one source written 1 s after its executable
//     every 13th otherwise has its .vbp written in a later minute than its executable
//     all others           are up to date: sources older, .vbp in the same minute
struct TreeOptions {
    QString root;
    int projects = 1000;
    int sources = 20;
    // Extra lines appended to every project file (directives for the stand-in compiler).
    QStringList extraLines;
};

struct GeneratedTree {
    QString root; // absolute
    QString listFile; // tree.bset
    QStringList projects; // .vbp paths in list order
    QStringList outOfDate; // .vbp paths, in list order
    qint64 files = 0; // files written
};

// Why a project is out of date, or None.
enum class Staleness { None, NoExecutable, NewerSource, NewerProject };
Staleness stalenessOf(int projectNumber);

QString projectName(int projectNumber);

// Writes the tree; an existing tree in root is overwritten file by file.
// Returns false (with a message on stderr) when a file cannot be written.
bool generateTree(const TreeOptions &options, GeneratedTree &out);

// The base time of the tree: a whole local minute, far from any DST change.
qint64 treeBaseTime();

} // namespace vbfleet::bench
