#include "cli/OnlyEntries.h"

#include "cli/Console.h"
#include "cli/Options.h"
#include "list/ProjectListModel.h"
#include "project/BuildUnits.h"
#include "project/ProjectReferences.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace vbfleet::cli {

namespace {

// One key a line, in UTF-8 as a farm's master writes it; blank lines and
// the spaces around a key do not count, nor a byte-order mark.
std::optional<QStringList> keysOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("cannot read the keys of --only-from '%1': %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList keys;
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n')) {
        const QString key = line.trimmed();
        if (!key.isEmpty())
            keys << key;
    }
    return keys;
}

} // namespace

std::optional<QStringList> onlyEntries(const Options &options, const ProjectListModel &list)
{
    QStringList keys = options.only;
    for (const QString &path : options.onlyFrom) {
        const std::optional<QStringList> more = keysOfFile(path);
        if (!more)
            return std::nullopt;
        keys += *more;
    }
    QList<int> rows;
    QSet<int> seen;
    bool missing = false;
    for (const QString &key : std::as_const(keys)) {
        const int row = list.find(key);
        if (row < 0) {
            printError(QStringLiteral("not an entry of the list: %1").arg(key));
            missing = true;
        } else if (!seen.contains(row)) {
            seen.insert(row);
            rows << row;
        }
    }
    if (missing)
        return std::nullopt;
    std::sort(rows.begin(), rows.end());

    QStringList files;
    files.reserve(list.count());
    for (int row = 0; row < list.count(); ++row)
        files << list.entryAt(row).projectFile();
    // The order of the units, one after another; entries in a reference
    // cycle keep the list's order, and the run breaks the cycle as a run
    // of the whole list would.
    const BuildUnits units = buildUnits(projectDependencies(files), rows);
    QStringList result;
    if (units.cycles.isEmpty()) {
        for (const QList<int> &unit : units.units) {
            for (int row : unit)
                result << files[row];
        }
    } else {
        for (int row : std::as_const(rows))
            result << files[row];
    }
    return result;
}

} // namespace vbfleet::cli
