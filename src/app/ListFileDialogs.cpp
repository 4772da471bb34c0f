#include "app/ListFileDialogs.h"

#include "app/DialogService.h"
#include "app/FileChoices.h"
#include "list/ProjectListModel.h"
#include "text/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vbfleet {

QString existingFolderFor(const QString &folder)
{
    QString candidate = folder.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(folder));
    while (!candidate.isEmpty() && !QFileInfo(candidate).isRelative()) {
        if (QFileInfo(candidate).isDir())
            return QDir::toNativeSeparators(candidate);
        const QString parent = QFileInfo(candidate).path();
        if (parent == candidate)
            break;
        candidate = parent;
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

QString offeredName(const QString &file)
{
    if (file.isEmpty() || QFileInfo(file).absoluteDir().exists())
        return file;
    return QFileInfo(file).fileName();
}

ListDocument::SaveOutcome saveListAs(ListDocument &document, const ChooseListFile &chooseFile, const AskUser &ask)
{
    using Outcome = ListDocument::SaveOutcome;
    QString offered = offeredName(document.fileName());
    std::optional<QString> path;
    for (;;) {
        path = chooseFile(offered);
        if (!path)
            return Outcome::Cancelled;
        if (!document.holdsPartOf(*path))
            break;
        // Writing the part over the whole would lose the rest: another name.
        if (ask(msg::listHoldsPart(document.fileName(), ProjectListModel::kMaxEntries), mb::OkCancel | mb::Exclamation)
            != mb::Ok)
            return Outcome::Cancelled;
        offered.clear();
    }
    if (document.changedSinceRead(*path) && ask(msg::kListChangedOverwrite, mb::YesNo | mb::Exclamation) != mb::Yes)
        return Outcome::Cancelled;
    if (const Result written = document.save(*path); !written) {
        ask(written.message(), mb::Exclamation);
        return Outcome::Failed;
    }
    return Outcome::Saved;
}

bool querySaveList(ListDocument &document, const AskUser &ask, const std::function<ListDocument::SaveOutcome()> &saveAs)
{
    if (!document.isModified())
        return true;
    const int answer = ask(QCoreApplication::translate("vbfleet", "コンパイルリストを保存しますか？"),
                           mb::YesNoCancel | mb::Information);
    const std::optional<ListDocument::SaveAnswer> settled = saveAnswerOf(answer);
    return !settled || document.settleSaveQuestion(*settled, saveAs);
}

} // namespace vbfleet
