#pragma once

#include "list/ProjectEntry.h"

#include <QWidget>

#include <functional>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMimeData;
class QStackedLayout;
class QTreeView;

namespace vbfleet {

class ProjectListModel;

// The project list: one model shown in four view modes. The icon and list
// modes are a QListView, the details mode a QTreeView; both share one
// selection model, so switching modes keeps the entries and the selection.
class ProjectListView : public QWidget {
    Q_OBJECT

public:
    explicit ProjectListView(ProjectListModel *model, QWidget *parent = nullptr);

    ProjectListModel *model() const { return m_model; }
    QItemSelectionModel *selectionModel() const;
    QAbstractItemView *currentView() const;
    QListView *iconView() const { return m_icons; }
    QTreeView *detailsView() const { return m_details; }

    ViewMode viewMode() const { return m_mode; }
    void setViewMode(ViewMode mode);
    // The View button: large icons, small icons, list, details, and round.
    void showNextViewMode();

    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    bool anySelected() const;
    QList<int> selectedRows() const;
    // The entry the list reports as its current item, or -1.
    int currentRow() const;
    // The entry under a point in this widget's coordinates, or -1.
    int rowAt(const QPoint &pos) const;

    // Column widths in pixels of the details view, in column order; the
    // design widths until then.
    void setColumnWidths(const QList<int> &widths);
    void showSortIndicator(int column, Qt::SortOrder order);

signals:
    void rightButtonPressed(const QPoint &pos);
    void mouseReleased(Qt::MouseButton button);
    void headerClicked(int column); // 1 = first column
    void filesDropped(const QMimeData *data);

private:
    ProjectListModel *m_model;
    QStackedLayout *m_stack;
    QListView *m_icons;
    QTreeView *m_details;
    ViewMode m_mode = ViewMode::LargeIcons;
};

} // namespace vbfleet
