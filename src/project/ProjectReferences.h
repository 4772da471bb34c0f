#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vbfleet {

// For each project of a set (full paths of project files), the indexes of the
// other projects of the same set whose output (executable, DLL or OCX) it names
// in a Reference= or Object= line. Paths resolve as the evaluation resolves
// them. A project never depends on itself.
QList<QList<int>> projectDependencies(const QStringList &projectPaths);

// What a Reference= or Object= line names, or nothing for other lines.
struct ReferencedFile {
    enum class Kind {
        None,
        Output, // a compiled file (DLL, OCX, TLB): "*\G{…}#ver#lcid#path#name" or "{…}#ver#lcid; file"
        Project, // another project file of a group: "*\Apath"
    };
    Kind kind = Kind::None;
    QString path; // as the line writes it, without surrounding spaces
};
ReferencedFile referencedFile(QStringView line);

} // namespace vbfleet
