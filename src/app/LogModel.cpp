#include "app/LogModel.h"

#include <QSaveFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <unistd.h>
#endif

namespace vbfleet {

LogModel::LogModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int LogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int LogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant LogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole)
        return QVariant();
    const LogRow &row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case 0:
        return row.name;
    case 1:
        return row.date;
    case 2:
        return row.comment;
    default:
        return QVariant();
    }
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return tr("名前");
    case 1:
        return tr("日付");
    case 2:
        return tr("コメント");
    default:
        return QVariant();
    }
}

int LogModel::append(LogRow row)
{
    const int at = count();
    beginInsertRows(QModelIndex(), at, at);
    if (!row.key.isEmpty())
        m_index.insert(row.key, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
    return at;
}

int LogModel::find(const QString &key) const
{
    return m_index.value(key, -1);
}

void LogModel::setComment(int row, const QString &comment)
{
    if (row < 0 || row >= count())
        return;
    m_rows[size_t(row)].comment = comment;
    const QModelIndex cell = index(row, 2);
    emit dataChanged(cell, cell);
}

void LogModel::setFailed(int row)
{
    if (row < 0 || row >= count() || m_rows[size_t(row)].failed)
        return;
    m_rows[size_t(row)].failed = true;
    emit dataChanged(index(row, 0), index(row, 2));
}

void LogModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_index.clear();
    endResetModel();
}

QString LogModel::rowsText(const QList<int> &rows, QStringView lineEnd) const
{
    QString text;
    for (int row : rows) {
        if (row < 0 || row >= count())
            continue;
        const LogRow &r = m_rows[size_t(row)];
        QStringList columns {r.name, r.date, r.comment};
        while (!columns.isEmpty() && columns.last().isEmpty())
            columns.removeLast();
        text += columns.join(u'\t');
        text += lineEnd;
    }
    return text;
}

QString LogModel::allRowsText(QStringView lineEnd) const
{
    QList<int> rows;
    rows.reserve(count());
    for (int row = 0; row < count(); ++row)
        rows.append(row);
    return rowsText(rows, lineEnd);
}

Result writeTextFile(const QString &path, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    const auto cancelled = [&file](const QString &reason) {
        file.cancelWriting();
        return Result::failure(reason);
    };
    // Unbuffered: a write that does not fit on the disk fails here, before
    // commit() would put the file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Result::failure(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        return cancelled(file.errorString());
#ifndef Q_OS_WIN
    // Some file systems report a full disk only when the data reach it.
    if (::fsync(file.handle()) != 0)
        return cancelled(qt_error_string(errno));
#endif
    if (!file.commit())
        return Result::failure(file.errorString());
    return Result::ok();
}

} // namespace vbfleet
