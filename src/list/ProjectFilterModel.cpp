#include "list/ProjectFilterModel.h"

#include "list/ProjectListModel.h"

namespace vbfleet {

ProjectFilterModel::ProjectFilterModel(ProjectListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_entries(source)
{
    // The list sorts itself; the filter keeps its order and only leaves rows out.
    setDynamicSortFilter(true);
    setSourceModel(source);
}

void ProjectFilterModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateRowsFilter();
}

void ProjectFilterModel::setMarkedOnly(bool markedOnly)
{
    if (markedOnly == m_markedOnly)
        return;
    m_markedOnly = markedOnly;
    invalidateRowsFilter();
}

int ProjectFilterModel::markedShown() const
{
    int marked = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (!m_entries->entryAt(entryRow(row)).subItem(StatusMark).isEmpty())
            ++marked;
    }
    return marked;
}

int ProjectFilterModel::entryRow(int shownRow) const
{
    const QModelIndex source = mapToSource(index(shownRow, 0));
    return source.isValid() ? source.row() : -1;
}

int ProjectFilterModel::shownRow(int entryRow) const
{
    const QModelIndex shown = mapFromSource(m_entries->index(entryRow, 0));
    return shown.isValid() ? shown.row() : -1;
}

bool ProjectFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid() || sourceRow >= m_entries->count())
        return false;
    const ProjectEntry &entry = m_entries->entryAt(sourceRow);
    if (m_markedOnly && entry.subItem(StatusMark).isEmpty())
        return false;
    if (m_text.isEmpty())
        return true;
    // Windows names: any letter case, and the path as the list names it or as it resolves.
    return entry.text.contains(m_text, Qt::CaseInsensitive) || entry.key.contains(m_text, Qt::CaseInsensitive)
        || entry.file.contains(m_text, Qt::CaseInsensitive);
}

} // namespace vbfleet
