#pragma once

#include "app/DialogService.h"

#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Answers every question of the window from a script and records what was
// asked, so a test can drive the real window without anybody at the screen.
class ScriptedDialogService : public vbfleet::DialogService {
public:
    struct Message {
        QString prompt;
        int flags = 0;
        QString title;
    };
    struct FileDialog {
        vbfleet::FileDialogState state; // as the window prepared it
        vbfleet::FileDialogMode mode = vbfleet::FileDialogMode::Open;
    };

    // Answers for message boxes, used in order. When they run out, a box with
    // only OK answers OK and any other is answered Cancel (or No).
    QList<int> answers;
    // Answers for file dialogs, used in order: a path (or folder + NUL +
    // names) is chosen, nothing cancels. Unscripted dialogs are cancelled.
    QList<std::optional<QString>> fileAnswers;
    // Runs inside a message box before it is answered (the box is modal, so
    // this is what a user could do meanwhile); may replace the answer.
    std::function<std::optional<int>(const Message &)> onMessage;

    // Answers for the build options dialog, used in order: values are
    // entered and OK pressed, nothing cancels. Unscripted dialogs are cancelled.
    QList<std::optional<vbfleet::BuildOptionsState>> optionsAnswers;

    // What the window started or opened on the desktop, and whether that
    // worked; nothing is started.
    QList<vbfleet::CommandLine> started;
    QStringList openedFolders;
    bool desktopStarts = true;
    // Whether each editor start succeeds, used in order; when they run out it does.
    QList<bool> editorAnswers;

    QList<Message> messages;
    // Every editor the window asked to start, and how.
    QList<vbfleet::EditorCommand> editors;
    // What each build options dialog showed when it opened.
    QList<vbfleet::BuildOptionsState> optionsDialogs;
    QList<FileDialog> fileDialogs;
    int aboutBoxes = 0;
    vbfleet::AppIdentity lastAbout;

    int messageBox(QWidget *, const QString &prompt, int flags, const QString &title) override
    {
        const Message m {prompt, flags, title};
        messages.append(m);
        if (onMessage) {
            if (std::optional<int> answer = onMessage(m))
                return *answer;
        }
        if (!answers.isEmpty())
            return answers.takeFirst();
        switch (flags & 7) {
        case vbfleet::mb::OkOnly:
            return vbfleet::mb::Ok;
        case vbfleet::mb::YesNo:
            return vbfleet::mb::No;
        default:
            return vbfleet::mb::Cancel;
        }
    }

    void aboutBox(QWidget *, const vbfleet::AppIdentity &identity) override
    {
        ++aboutBoxes;
        lastAbout = identity;
    }

    bool runFileDialog(QWidget *, vbfleet::FileDialogState &dialog, vbfleet::FileDialogMode mode) override
    {
        fileDialogs.append({dialog, mode});
        if (fileAnswers.isEmpty())
            return false;
        const std::optional<QString> answer = fileAnswers.takeFirst();
        if (!answer)
            return false;
        dialog.fileName = *answer;
        const QString first = answer->section(QChar(0), 0, 0);
        dialog.fileTitle = answer->contains(QChar(0)) ? answer->section(QChar(0), 1, 1) : QFileInfo(first).fileName();
        return true;
    }

    bool buildOptionsDialog(QWidget *, vbfleet::BuildOptionsState &options) override
    {
        optionsDialogs.append(options);
        if (optionsAnswers.isEmpty())
            return false;
        const std::optional<vbfleet::BuildOptionsState> answer = optionsAnswers.takeFirst();
        if (!answer)
            return false;
        options = *answer;
        return true;
    }

    // Answers for the choice of an item, used in order: the index chosen, or
    // -1 to cancel. Unscripted choices are cancelled.
    QList<int> itemAnswers;
    struct Choice {
        QString title;
        QString label;
        QStringList items;
        int current = -1;
    };
    QList<Choice> choices;

    int chooseItem(QWidget *, const QString &title, const QString &label, const QStringList &items,
                   int current) override
    {
        choices.append({title, label, items, current});
        return itemAnswers.isEmpty() ? -1 : itemAnswers.takeFirst();
    }

    bool startDetached(const vbfleet::CommandLine &command) override
    {
        started.append(command);
        return desktopStarts;
    }

    bool openFolder(const QString &folder) override
    {
        openedFolders.append(folder);
        return desktopStarts;
    }

    bool openInEditor(QWidget *, const vbfleet::EditorCommand &command) override
    {
        editors.append(command);
        return editorAnswers.isEmpty() || editorAnswers.takeFirst();
    }

    QStringList prompts() const
    {
        QStringList list;
        for (const Message &m : messages)
            list.append(m.prompt);
        return list;
    }
};
