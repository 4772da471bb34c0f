#include "list/ProjectListModel.h"

#include <QCollator>
#include <QCoreApplication>

#include <algorithm>
#include <numeric>

namespace vbfleet {

ProjectListModel::ProjectListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int ProjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int ProjectListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const ProjectEntry &entry = m_entries[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        if (role == Qt::ToolTipRole && index.column() != 0)
            return QVariant();
        return index.column() == 0 ? entry.text : entry.subItem(index.column());
    case Qt::DecorationRole:
        if (index.column() == 0 && m_decoration && entry.icon != EntryIcon::None)
            return m_decoration(entry.icon);
        return QVariant();
    case EntryIconRole:
        return int(entry.icon);
    case KeyRole:
        return entry.key;
    default:
        return QVariant();
    }
}

QString ProjectListModel::columnTitle(int column)
{
    // Made at each call: the texts follow the translation installed.
    const QString titles[kColumnCount] = {
        QCoreApplication::translate("vbfleet", "名前"),     QCoreApplication::translate("vbfleet", "状況"),
        QCoreApplication::translate("vbfleet", "バス"),     QCoreApplication::translate("vbfleet", "更新日時"),
        QCoreApplication::translate("vbfleet", "バイナリ"), QCoreApplication::translate("vbfleet", "更新日時"),
    };
    return column >= 0 && column < kColumnCount ? titles[column] : QString();
}

QVariant ProjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnTitle(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ProjectListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString ProjectListModel::indexKey(const QString &key)
{
#ifdef Q_OS_WIN
    // The system's own rule: any letter case, "/" as good as "\\".
    return key.toCaseFolded().replace(u'/', u'\\');
#else
    return key;
#endif
}

void ProjectListModel::rebuildIndex() const
{
    m_index.clear();
    m_index.reserve(qsizetype(m_entries.size()));
    for (size_t row = 0; row < m_entries.size(); ++row)
        m_index.insert(indexKey(m_entries[row].key), int(row));
    m_indexDirty = false;
}

int ProjectListModel::find(const QString &key) const
{
    if (m_indexDirty)
        rebuildIndex();
    return m_index.value(indexKey(key), -1);
}

int ProjectListModel::append(const QString &key, const QString &text, const QString &file)
{
    if (isFull())
        return -1;
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    ProjectEntry entry;
    entry.key = key;
    entry.text = text;
    entry.file = file;
    m_entries.push_back(std::move(entry));
    if (!m_indexDirty)
        m_index.insert(indexKey(key), row);
    endInsertRows();
    return row;
}

void ProjectListModel::appendEntries(std::vector<ProjectEntry> entries)
{
    const int room = kMaxEntries - count();
    if (int(entries.size()) > room)
        entries.resize(size_t(std::max(room, 0)));
    if (entries.empty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(entries.size()) - 1);
    m_entries.reserve(m_entries.size() + entries.size());
    for (ProjectEntry &entry : entries) {
        if (!m_indexDirty)
            m_index.insert(indexKey(entry.key), int(m_entries.size()));
        m_entries.push_back(std::move(entry));
    }
    endInsertRows();
}

void ProjectListModel::removeAt(int row)
{
    removeEntries(QList<int> {row});
}

void ProjectListModel::removeEntries(QList<int> rows)
{
    rows.removeIf([this](int row) { return row < 0 || row >= count(); });
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    qsizetype i = 0;
    while (i < rows.size()) {
        // Group runs of adjacent rows into one removal.
        const int last = rows[i];
        int first = last;
        while (i + 1 < rows.size() && rows[i + 1] == first - 1) {
            ++i;
            first = rows[i];
        }
        ++i;
        beginRemoveRows(QModelIndex(), first, last);
        m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
        m_indexDirty = true;
        endRemoveRows();
    }
}

void ProjectListModel::clear()
{
    if (m_entries.empty())
        return;
    beginResetModel();
    m_entries.clear();
    m_index.clear();
    m_indexDirty = false;
    endResetModel();
}

void ProjectListModel::emitRowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void ProjectListModel::setEvaluated(int row, EntryIcon icon, const std::array<QString, 5> &subItems,
                                    const StatusReason &reason)
{
    if (row < 0 || row >= count())
        return;
    ProjectEntry &entry = m_entries[size_t(row)];
    entry.icon = icon;
    entry.subItems = subItems;
    entry.reason = reason;
    emitRowChanged(row);
}

void ProjectListModel::setSubItem(int row, int n, const QString &text)
{
    if (row < 0 || row >= count() || n < 1 || n > 5)
        return;
    m_entries[size_t(row)].subItem(n) = text;
    emit dataChanged(index(row, n), index(row, n));
}

void ProjectListModel::setIcon(int row, EntryIcon icon)
{
    if (row < 0 || row >= count())
        return;
    m_entries[size_t(row)].icon = icon;
    emit dataChanged(index(row, 0), index(row, 0));
}

bool ProjectListModel::anyNeedsCompile() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const ProjectEntry &e) { return !e.subItem(StatusMark).isEmpty(); });
}

void ProjectListModel::setDecorationProvider(std::function<QVariant(EntryIcon)> provider)
{
    m_decoration = std::move(provider);
}

void ProjectListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumnCount || m_entries.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
#ifdef Q_OS_WIN
    // Qt 6.4's sort keys on Windows are sized in bytes but filled as
    // characters: half of each key is uninitialised, and equal texts compare
    // unequal. The collator's own comparison is sound.
    std::vector<QString> texts;
    texts.reserve(m_entries.size());
    for (const ProjectEntry &entry : m_entries)
        texts.push_back(column == 0 ? entry.text : entry.subItem(column));
    const auto compare = [&](int a, int b) { return collator.compare(texts[size_t(a)], texts[size_t(b)]); };
#else
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_entries.size());
    for (const ProjectEntry &entry : m_entries)
        keys.push_back(collator.sortKey(column == 0 ? entry.text : entry.subItem(column)));
    const auto compare = [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]); };
#endif

    std::vector<int> order_(m_entries.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = compare(a, b);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });

    std::vector<ProjectEntry> sorted;
    sorted.reserve(m_entries.size());
    std::vector<int> newRowOf(m_entries.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        newRowOf[size_t(order_[i])] = int(i);
        sorted.push_back(std::move(m_entries[size_t(order_[i])]));
    }
    m_entries = std::move(sorted);
    m_indexDirty = true;

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &idx : from)
        to.append(index(newRowOf[size_t(idx.row())], idx.column()));
    changePersistentIndexList(from, to);

    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace vbfleet
