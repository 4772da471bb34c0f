// --order: the entries of a list in an order their references allow.
#include "cli/Commands.h"

#include "cli/Console.h"
#include "cli/ListArgument.h"
#include "cli/Options.h"
#include "list/ProjectKey.h"
#include "list/ProjectListModel.h"
#include "project/BuildOrder.h"
#include "project/ProjectReferences.h"

#include <QCoreApplication>
#include <QSet>

namespace vbfleet::cli {

int runOrder(const Options &options)
{
    const std::optional<ListDocument::Source> read = readListLines(options.list);
    if (!read)
        return kUsage;
    // The entries as the window would hold them: the first line of a key,
    // keys compared as the list compares them.
    QStringList keys;
    QSet<QString> seen;
    for (const CompileListLine &line : read->lines) {
        const QString indexKey = ProjectListModel::indexKey(line.key);
        if (!seen.contains(indexKey)) {
            seen.insert(indexKey);
            keys << line.key;
        }
    }
    // A relative key names a project beside the list, as when it is loaded.
    QStringList files;
    for (const QString &key : keys) {
        const QString file = projectFileOfKey(key, read->folder);
        files << (file.isEmpty() ? key : file);
    }
    const BuildOrder order = buildOrder(projectDependencies(files));
    if (order.hasCycle()) {
        QString text = QCoreApplication::translate("vbfleet", "参照が循環しています:\n");
        for (int i : order.cycle)
            text += u'\t' + keys[i] + u'\n';
        print(stderr, text);
        return kUsage;
    }
    QString text;
    for (int i : order.order)
        text += keys[i] + u'\n';
    print(stdout, text);
    return kClean;
}

} // namespace vbfleet::cli
