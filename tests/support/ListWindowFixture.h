#pragma once

// Helpers of the window's compile list suites: a window over a project tree
// shown as the user sees it, and readers of what the list and its file hold.

#include "PinnedTexts.h"
#include "ProjectTree.h"
#include "TinyDisk.h"
#include "WindowFixture.h"

#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "list/ProjectListModel.h"
#include "text/CodePage.h"
#include "text/TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace vbfleet;

namespace {

inline QString missingMessage(const QString &path)
{
    return pinned::kNoSuchFile + path + u')';
}

// Passes everything on to the scripted service and notes who owns each box,
// so a test can tell that the window, not some other widget, asked.
class OwnerSpy : public DialogService {
public:
    explicit OwnerSpy(DialogService &inner)
        : m_inner(inner)
    {
    }

    QList<QWidget *> owners;

    int messageBox(QWidget *owner, const QString &prompt, int flags, const QString &title) override
    {
        owners.append(owner);
        return m_inner.messageBox(owner, prompt, flags, title);
    }
    void aboutBox(QWidget *owner, const AppIdentity &identity) override
    {
        owners.append(owner);
        m_inner.aboutBox(owner, identity);
    }
    bool runFileDialog(QWidget *owner, FileDialogState &dialog, FileDialogMode mode) override
    {
        owners.append(owner);
        return m_inner.runFileDialog(owner, dialog, mode);
    }
    bool buildOptionsDialog(QWidget *owner, BuildOptionsState &options) override
    {
        owners.append(owner);
        return m_inner.buildOptionsDialog(owner, options);
    }
    int chooseItem(QWidget *owner, const QString &title, const QString &label, const QStringList &items,
                   int current) override
    {
        owners.append(owner);
        return m_inner.chooseItem(owner, title, label, items, current);
    }
    bool startDetached(const CommandLine &command) override { return m_inner.startDetached(command); }
    bool openFolder(const QString &folder) override { return m_inner.openFolder(folder); }
    bool openInEditor(QWidget *owner, const EditorCommand &command) override
    {
        owners.append(owner);
        return m_inner.openInEditor(owner, command);
    }

private:
    DialogService &m_inner;
};

// The fixture's files under the names the window shows for them: with native
// separators, as Windows dialogs, drops and lists name them.
class ShownTree : public ProjectTree {
public:
    using ProjectTree::ProjectTree;

    QString path(const QString &relative) const { return QDir::toNativeSeparators(ProjectTree::path(relative)); }
    QString write(const QString &relative, const QStringList &lines, qint64 time = base(),
                  const QByteArray &lineEnd = "\r\n")
    {
        return QDir::toNativeSeparators(ProjectTree::write(relative, lines, time, lineEnd));
    }
    QString writeBytes(const QString &relative, const QByteArray &bytes, qint64 time = base())
    {
        return QDir::toNativeSeparators(ProjectTree::writeBytes(relative, bytes, time));
    }
    QString project(const QString &name, qint64 time = base(), const QStringList &extra = {})
    {
        return QDir::toNativeSeparators(ProjectTree::project(name, time, extra));
    }
};

// A window with the stand-in compiler (so the load asks nothing), projects
// under "src" and compile lists under "lists".
class ListFixture : public WindowFixture {
public:
    ListFixture()
        : tree(path(QStringLiteral("src")))
        , lists(path(QStringLiteral("lists")))
        , spy(dialogs)
    {
        context.dialogs = &spy;
        useStandInCompiler();
    }

    QString path(const QString &relative) const { return QDir::toNativeSeparators(WindowFixture::path(relative)); }

    QString writeList(const QString &name, const QStringList &lines) { return lists.write(name, lines); }

    bool everythingOwnedByWindow() const
    {
        for (QWidget *owner : spy.owners) {
            if (owner != window.get())
                return false;
        }
        return true;
    }

    ShownTree tree;
    ShownTree lists;
    OwnerSpy spy;
};

// "key=text" of every entry, in list order.
inline QStringList entriesOf(const frmComp &w)
{
    QStringList lines;
    for (int row = 0; row < w.projectModel()->count(); ++row)
        lines.append(w.projectModel()->entryAt(row).key + u'=' + w.projectModel()->entryAt(row).text);
    return lines;
}

inline QStringList textsOf(const frmComp &w)
{
    QStringList texts;
    for (int row = 0; row < w.projectModel()->count(); ++row)
        texts.append(w.projectModel()->entryAt(row).text);
    return texts;
}

// The recent compile lists as the File menu shows them.
inline QStringList recentFiles(const frmComp &w)
{
    QStringList files;
    for (MenuItem recent : MainMenus::kRecentItems) {
        const QAction *item = w.menuItem(recent);
        if (item->isVisible())
            files.append(item->text());
    }
    return files;
}

inline QStringList dialogTitles(const ScriptedDialogService &dialogs)
{
    QStringList titles;
    for (const ScriptedDialogService::FileDialog &d : dialogs.fileDialogs)
        titles.append(d.state.title);
    return titles;
}

inline QByteArray crlfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

inline std::unique_ptr<QMimeData> fileDrop(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// Table cells name files below the fixture's folder as "@/...".
inline QString rooted(QString text, const ListFixture &f)
{
    return text.replace(u'@', f.path(QStringLiteral("src")));
}

// The same as a file dialog or a drop names it.
inline QStringList shown(QStringList paths)
{
    for (QString &path : paths)
        path = QDir::toNativeSeparators(path);
    return paths;
}

inline QStringList rooted(QStringList lines, const ListFixture &f)
{
    for (QString &line : lines)
        line = rooted(line, f);
    return lines;
}
} // namespace
