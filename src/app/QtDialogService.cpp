#include "app/QtDialogService.h"

#include "services/PathService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSize>
#include <QUrl>

namespace vbfleet {

int QtDialogService::messageBox(QWidget *owner, const QString &prompt, int flags, const QString &title)
{
    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(prompt);
    switch (flags & 0x70) {
    case mb::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case mb::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case 16:
        box.setIcon(QMessageBox::Critical);
        break;
    case 32:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        break;
    }
    switch (flags & 0x7) {
    case mb::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case mb::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case mb::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    if (flags & mb::SystemModal)
        box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return mb::Ok;
    case QMessageBox::Yes:
        return mb::Yes;
    case QMessageBox::No:
        return mb::No;
    default:
        // Escape or the close box: Cancel where there is one, otherwise the only answer.
        return (flags & 0x7) == mb::OkOnly ? int(mb::Ok) : int(mb::Cancel);
    }
}

void QtDialogService::aboutBox(QWidget *owner, const AppIdentity &identity)
{
    QString text = QCoreApplication::translate("vbfleet", "<b>%1</b><br>バージョン %2")
                       .arg(identity.title.toHtmlEscaped(), identity.version);
    if (!identity.logPath.isEmpty())
        text += QCoreApplication::translate("vbfleet", "<br><br>コンパイルログ: %1")
                    .arg(QDir::toNativeSeparators(identity.logPath).toHtmlEscaped());
    QMessageBox::about(owner, identity.title, text);
}

namespace {
#ifndef Q_OS_WIN
// Names from Windows come in any case ("Project1.VBP", "Setup.Vbp"); the
// desktop here tells them apart, so each letter matches in both.
QString anyCase(const QString &pattern)
{
    QString any;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper)
            any += c;
        else
            any += u'[' + QString(lower) + QString(upper) + u']';
    }
    return any;
}
#endif
} // namespace

QString QtDialogService::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].trimmed().split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
#ifndef Q_OS_WIN
            pattern = anyCase(pattern);
#endif
        }
        filters.append(parts[i].trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
#ifndef Q_OS_WIN
    filters.append(QCoreApplication::translate("vbfleet", "すべてのファイル (*)"));
#endif
    return filters.join(QStringLiteral(";;"));
}

QFileDialog::Options QtDialogService::dialogOptions(FileDialogMode mode)
{
    // The captions name their patterns; the patterns the dialog matches by
    // would show them a second time.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (mode == FileDialogMode::Save)
        options |= QFileDialog::DontConfirmOverwrite;
    return options;
}

QString QtDialogService::joinMultiSelection(const QStringList &paths)
{
    if (paths.size() == 1)
        return QDir::toNativeSeparators(paths.first());
    QString joined = QDir::toNativeSeparators(PathService::folderOf(QDir::fromNativeSeparators(paths.first())));
    for (const QString &path : paths)
        joined += QChar(0) + QFileInfo(path).fileName();
    return joined;
}

bool QtDialogService::runFileDialog(QWidget *owner, FileDialogState &dialog, FileDialogMode mode)
{
    const QString filter = qtFilter(dialog.filter);
    QString start = dialog.initialDir;
    if (!dialog.fileName.isEmpty())
        start = QFileInfo(dialog.fileName).isAbsolute() ? dialog.fileName : QDir(start).filePath(dialog.fileName);

    if (mode == FileDialogMode::Open) {
        QStringList chosen;
        if (dialog.flags & fd::AllowMultiSelect)
            chosen = QFileDialog::getOpenFileNames(owner, dialog.title, start, filter, nullptr, dialogOptions(mode));
        else if (QString one
                 = QFileDialog::getOpenFileName(owner, dialog.title, start, filter, nullptr, dialogOptions(mode));
                 !one.isEmpty())
            chosen = {one};
        if (chosen.isEmpty())
            return false;
        dialog.fileName = joinMultiSelection(chosen);
        dialog.fileTitle = QFileInfo(chosen.first()).fileName();
        return true;
    }

    for (;;) {
        const QString path
            = QFileDialog::getSaveFileName(owner, dialog.title, start, filter, nullptr, dialogOptions(mode));
        if (path.isEmpty())
            return false;
        const QFileInfo info(path);
        start = path;
        if ((dialog.flags & fd::PathMustExist) && !info.absoluteDir().exists()) {
            messageBox(owner,
                       QCoreApplication::translate("vbfleet", "フォルダ %1 が見つかりません。")
                           .arg(QDir::toNativeSeparators(info.absolutePath())),
                       mb::Exclamation, dialog.title);
            continue;
        }
        if ((dialog.flags & fd::NoReadOnlyReturn) && info.exists() && !info.isWritable()) {
            messageBox(owner,
                       QCoreApplication::translate("vbfleet", "%1 は読み取り専用です。\n別の名前を指定してください。")
                           .arg(QDir::toNativeSeparators(path)),
                       mb::Exclamation, dialog.title);
            continue;
        }
        if ((dialog.flags & fd::OverwritePrompt) && info.exists()
            && messageBox(owner,
                          QCoreApplication::translate("vbfleet", "%1 は既に存在します。\n上書きしますか?")
                              .arg(QDir::toNativeSeparators(path)),
                          mb::YesNo | mb::Exclamation, dialog.title)
                != mb::Yes)
            continue;
        if ((dialog.flags & fd::CreatePrompt) && !info.exists()
            && messageBox(owner,
                          QCoreApplication::translate("vbfleet", "%1 は存在しません。\nファイルを作成しますか?")
                              .arg(QDir::toNativeSeparators(path)),
                          mb::YesNo | mb::Exclamation, dialog.title)
                != mb::Yes)
            continue;
        dialog.fileName = QDir::toNativeSeparators(path);
        dialog.fileTitle = info.fileName();
        return true;
    }
}

bool QtDialogService::buildOptionsDialog(QWidget *owner, BuildOptionsState &options)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QCoreApplication::translate("vbfleet", "コンパイルオプション"));
    auto *defines = new QLineEdit(options.defines, &dialog);
    defines->setObjectName(QStringLiteral("txtDefines"));
    defines->setPlaceholderText(QCoreApplication::translate("vbfleet", "名前=値:名前2=値2"));
    auto *outDir = new QLineEdit(options.outDir, &dialog);
    outDir->setObjectName(QStringLiteral("txtOutDir"));
    outDir->setPlaceholderText(QCoreApplication::translate("vbfleet", "空欄: 各プロジェクトの出力先"));
    auto *browse = new QPushButton(QCoreApplication::translate("vbfleet", "参照..."), &dialog);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, outDir] {
        const QString folder = QFileDialog::getExistingDirectory(
            &dialog, QCoreApplication::translate("vbfleet", "出力フォルダ"), outDir->text());
        if (!folder.isEmpty())
            outDir->setText(QDir::toNativeSeparators(folder));
    });
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(outDir, 1);
    folderRow->addWidget(browse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QCoreApplication::translate("vbfleet", "条件付きコンパイル定数(&D):"), defines);
    // A row of a layout gets no buddy of its own: the field is the label's.
    auto *outDirLabel = new QLabel(QCoreApplication::translate("vbfleet", "出力フォルダ(&O):"), &dialog);
    outDirLabel->setBuddy(outDir);
    form->addRow(outDirLabel, folderRow);
    form->addRow(buttons);
    dialog.resize(dialog.sizeHint().expandedTo(QSize(480, 0)));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options = {defines->text().trimmed(), outDir->text().trimmed()};
    return true;
}

int QtDialogService::chooseItem(QWidget *owner, const QString &title, const QString &label, const QStringList &items,
                                int current)
{
    bool ok = false;
    const QString chosen = QInputDialog::getItem(owner, title, label, items, current, false, &ok);
    return ok ? int(items.indexOf(chosen)) : -1;
}

bool QtDialogService::startDetached(const CommandLine &command)
{
    QProcess process;
    prepareProcess(process, command);
    return process.startDetached();
}

namespace {
// A file or folder in the desktop's program for it.
bool openOnDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
}
} // namespace

bool QtDialogService::openFolder(const QString &folder)
{
    return openOnDesktop(folder);
}

bool QtDialogService::openInEditor(QWidget *, const EditorCommand &command)
{
    if (command.usesDesktop())
        return openOnDesktop(command.file);
    CommandLine editor;
    editor.program = command.program;
    editor.arguments = command.arguments;
    return startDetached(editor);
}

} // namespace vbfleet
