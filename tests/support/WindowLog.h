#pragma once

// Helpers of the window suites that read the log: header keys, the rows of
// one kind, and a hook for the moment a project's turn shows.

#include "PinnedTexts.h"
#include "ProjectTree.h"
#include "WindowFixture.h"

#include "app/LogModel.h"
#include "app/ProjectListView.h"
#include "app/SplitterLayout.h"
#include "app/StatusBar.h"
#include "list/ProjectListModel.h"
#include "text/TextCodec.h"

#include <QApplication>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace vbfleet;

namespace {

inline QStringList headerKeys(const LogModel &log)
{
    QStringList keys;
    for (int i = 0; i < log.count(); ++i) {
        if (log.rowAt(i).kind == LogRow::Kind::Header)
            keys.append(log.rowAt(i).key);
    }
    return keys;
}

inline QStringList rowsOf(const LogModel &log, LogRow::Kind kind, int column = 2)
{
    QStringList texts;
    for (int i = 0; i < log.count(); ++i) {
        const LogRow &row = log.rowAt(i);
        if (row.kind == kind)
            texts.append(column == 0 ? row.key : column == 1 ? row.name : row.comment);
    }
    return texts;
}

// Calls fn once, from the event loop, when the log gets a header for key.
inline void whenHeaderAppears(LogModel *log, const QString &key, const std::function<void()> &fn)
{
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(log, &QAbstractItemModel::rowsInserted, log,
                                   [log, key, fn, connection](const QModelIndex &, int first, int) {
                                       if (log->rowAt(first).key != key)
                                           return;
                                       QObject::disconnect(*connection);
                                       delete connection;
                                       QTimer::singleShot(50, log, fn);
                                   });
}
} // namespace
