#include "app/LogModel.h"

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

} // namespace vbfleet
