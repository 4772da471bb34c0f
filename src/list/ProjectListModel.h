#pragma once

#include "list/ProjectEntry.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <functional>
#include <vector>

namespace vbfleet {

// The project list: a plain vector of entries in the order the list shows
// them, with a hash index from key to row so that a lookup by key costs the
// same for the first entry and the 32767th.
class ProjectListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumnCount = 6;
    static constexpr int kMaxEntries = 32767;
    // The entry's picture as an int, for views that draw it themselves.
    static constexpr int EntryIconRole = Qt::UserRole + 1;
    static constexpr int KeyRole = Qt::UserRole + 2;

    explicit ProjectListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Orders the rows by the texts of a column, compared as text; the order is
    // stable, and persistent indexes (the selection) follow their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int count() const { return int(m_entries.size()); }
    bool isFull() const { return count() >= kMaxEntries; }
    const ProjectEntry &entryAt(int row) const { return m_entries[size_t(row)]; }
    // Row of the entry with this key, or -1. Letter case counts except on
    // Windows, where two spellings name the same file.
    int find(const QString &key) const;
    // The form in which two keys that name the same entry are equal.
    static QString indexKey(const QString &key);
    // Appends an entry with no picture and empty sub items; returns its row,
    // or -1 when the list is full. The key must not be in the list yet.
    int append(const QString &key, const QString &text, const QString &file = QString());
    // Appends entries in one insertion; keys must be new and distinct.
    void appendEntries(std::vector<ProjectEntry> entries);
    void removeAt(int row);
    // Removes the given rows (any order) with one index rebuild.
    void removeEntries(QList<int> rows);
    void clear();

    // Replaces what an evaluation decides: the picture, the sub items and
    // the reason for the mark.
    void setEvaluated(int row, EntryIcon icon, const std::array<QString, 5> &subItems,
                      const StatusReason &reason = StatusReason());
    void setSubItem(int row, int n, const QString &text);
    void setIcon(int row, EntryIcon icon);

    bool anyNeedsCompile() const;

    // How the views get the pictures; the model itself has no images.
    void setDecorationProvider(std::function<QVariant(EntryIcon)> provider);

    static QString columnTitle(int column);

private:
    void rebuildIndex() const;
    void emitRowChanged(int row);

    std::vector<ProjectEntry> m_entries;
    mutable QHash<QString, int> m_index;
    mutable bool m_indexDirty = false;
    std::function<QVariant(EntryIcon)> m_decoration;
};

} // namespace vbfleet
