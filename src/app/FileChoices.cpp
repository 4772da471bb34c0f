#include "app/FileChoices.h"

#include "project/ProjectGroup.h"
#include "services/FileSystem.h"
#include "services/PathService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vbfleet {

namespace {
// Group files open and add like the projects they name.
const QString kGroupFilter = QCoreApplication::translate("vbfleet", "VisualBasicｸﾞﾙｰﾌﾟ(*.vbg) | *.vbg");

struct DialogLook {
    int flags;
    QString filter;
    QString title;
};

DialogLook lookOf(WindowDialog which)
{
    switch (which) {
    case WindowDialog::Compiler:
        return {fd::HideReadOnly | fd::PathMustExist | fd::FileMustExist, QStringLiteral("VisualBasic | vb?.exe"),
                QCoreApplication::translate("vbfleet", "Visual Basicの指定")};
    case WindowDialog::OpenList:
        return {fd::HideReadOnly | fd::PathMustExist | fd::FileMustExist,
                QCoreApplication::translate("vbfleet", "コンパイルリスト(*.bset) | *.bset | ") + kGroupFilter,
                QCoreApplication::translate("vbfleet", "コンパイルリスト読込み")};
    case WindowDialog::SaveList:
        return {fd::HideReadOnly | fd::PathMustExist | fd::CreatePrompt | fd::NoReadOnlyReturn,
                QCoreApplication::translate("vbfleet", "ｺﾝﾊﾟｲﾙﾘｽﾄ(*.bset) | *.bset"),
                QCoreApplication::translate("vbfleet", "コンパイルリスト保存")};
    case WindowDialog::AddProjects:
        break;
    }
    return {fd::HideReadOnly | fd::AllowMultiSelect | fd::PathMustExist | fd::FileMustExist | fd::Explorer
                | fd::LongNames,
            QCoreApplication::translate("vbfleet", "VisualBasicﾌﾟﾛｼﾞｪｸﾄ(*.vbp) | *.vbp | ") + kGroupFilter,
            QCoreApplication::translate("vbfleet", "プロジェクトの追加")};
}
} // namespace

void prepareFileDialog(FileDialogState &dialog, WindowDialog which, const QString &initialDir, const QString &fileName)
{
    DialogLook look = lookOf(which);
    dialog.flags = look.flags;
    dialog.filter = std::move(look.filter);
    dialog.title = std::move(look.title);
    dialog.initialDir = initialDir;
    dialog.fileName = fileName;
}

QString compilerDialogFolder(const QString &current)
{
    return !current.isEmpty() && fs::isFile(current) ? PathService::folderOf(current)
                                                     : QDir::toNativeSeparators(QDir::currentPath());
}

ChosenFiles chosenFiles(const FileDialogState &dialog)
{
    const QStringList parts = dialog.fileName.split(QChar(0));
    if (parts.size() == 1)
        return {PathService::folderOf(parts[0]), {{parts[0], dialog.fileTitle}}};
    ChosenFiles chosen {parts[0], {}};
    QString folder = parts[0];
    if (!folder.endsWith(PathService::separator()))
        folder += PathService::separator();
    for (qsizetype i = 1; i < parts.size(); ++i)
        chosen.files.append({folder + parts[i], parts[i]});
    return chosen;
}

bool addsToList(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    return PathService::extensionOf(path).toUpper() == u"VBP" || isProjectGroup(path);
}

QStringList filesThatAdd(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        if (url.isLocalFile() && addsToList(path))
            files.append(path);
    }
    return files;
}

std::optional<ListDocument::SaveAnswer> saveAnswerOf(int answer)
{
    using Answer = ListDocument::SaveAnswer;
    switch (answer) {
    case mb::Yes:
        return Answer::Save;
    case mb::No:
        return Answer::Discard;
    case mb::Cancel:
        return Answer::Cancel;
    default:
        return std::nullopt;
    }
}

QString unquotedListPath(const QString &path)
{
    QString file = path;
    if (file.startsWith(u'"'))
        file.remove(0, 1);
    if (file.endsWith(u'"'))
        file.chop(1);
    return file;
}

} // namespace vbfleet
