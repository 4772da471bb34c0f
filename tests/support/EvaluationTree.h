#pragma once

// Helpers of the evaluation suites: extra files of a tree as table data,
// crowded folders, and times and paths as the list shows them.
#include "PinnedTexts.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "project/ProjectFile.h"
#include "services/FileSystemCache.h"
#include "text/CodePage.h"
#include "text/TextCodec.h"

#include "ProjectTree.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace vbfleet;

// Another file of the tree: its path below the root and its time as seconds
// after ProjectTree::base() (10:15:00).
struct TreeFile {
    QString path;
    qint64 offset;
};
using TreeFiles = QList<TreeFile>;
Q_DECLARE_METATYPE(TreeFiles)

namespace {

const QString kProject = QStringLiteral("App/App.vbp");

// files with a hundred more beside them in folder: a shared module folder
// of a real tree, which the lookup handles apart from small ones.
inline TreeFiles crowded(TreeFiles files, const QString &folder)
{
    for (int n = 0; n < 100; ++n)
        files.append(TreeFile {QStringLiteral("%1/mod%2.bas").arg(folder).arg(n, 3, 10, QLatin1Char('0')), 0});
    return files;
}

inline QString at(int minute, int second)
{
    return QStringLiteral("2024/03/07 10:%1:%2")
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

// The full time text of a moment given as seconds after ProjectTree::base().
inline QString timeText(qint64 offset)
{
    return QDateTime::fromSecsSinceEpoch(ProjectTree::base() + offset).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The executable as the window shows it: "\" between folders on Windows,
// as the project writes it; "/" elsewhere.
inline QString shown(QString path)
{
#ifdef Q_OS_WIN
    path.replace(u'/', u'\\');
#endif
    return path;
}

inline bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace
