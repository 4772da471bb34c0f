#pragma once

#include <QSortFilterProxyModel>
#include <QString>

namespace vbfleet {

class ProjectListModel;

// The entries the list's filter lets through, in the list's own order: those
// whose name or path holds the text in any letter case, and with "要のみ"
// only the marked ones. Rows follow their entries as a pass marks them.
class ProjectFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ProjectFilterModel(ProjectListModel *source, QObject *parent = nullptr);

    ProjectListModel *entries() const { return m_entries; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool markedOnly() const { return m_markedOnly; }
    void setMarkedOnly(bool markedOnly);
    // Some entries may be left out: text or "要のみ" set.
    bool filtering() const { return !m_text.isEmpty() || m_markedOnly; }
    // The rows shown that carry the mark.
    int markedShown() const;

    // Between the entries' rows and the rows shown; -1 for one not shown.
    int entryRow(int shownRow) const;
    int shownRow(int entryRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    ProjectListModel *m_entries;
    QString m_text;
    bool m_markedOnly = false;
};

} // namespace vbfleet
