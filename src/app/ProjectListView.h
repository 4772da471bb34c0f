#pragma once

#include "list/ProjectEntry.h"

#include <QWidget>

#include <functional>

class QAbstractItemView;
class QCheckBox;
class QItemSelectionModel;
class QLineEdit;
class QListView;
class QMimeData;
class QStackedLayout;
class QTimer;
class QTreeView;

namespace vbfleet {

class ProjectFilterModel;
class ProjectListModel;

// The project list: one model shown in four view modes. The icon and list
// modes are a QListView, the details mode a QTreeView; both share one
// selection model, so switching modes keeps the entries and the selection.
// Both show the entries through the filter; rows in this class's interface
// are the entries' rows, whatever the filter shows.
class ProjectListView : public QWidget {
    Q_OBJECT

public:
    explicit ProjectListView(ProjectListModel *model, QWidget *parent = nullptr);

    ProjectListModel *model() const { return m_model; }
    QItemSelectionModel *selectionModel() const;
    QAbstractItemView *currentView() const;
    QListView *iconView() const { return m_icons; }
    QTreeView *detailsView() const { return m_details; }
    // The index in the views of an entry's cell; invalid while it is not shown.
    QModelIndex viewIndex(int row, int column = 0) const;
    // The entry a view's index shows, or -1.
    int entryRow(const QModelIndex &viewIndex) const;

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
    QList<int> columnWidths() const;
    void showSortIndicator(int column, Qt::SortOrder order);

    // The filter above the list: hidden until asked for, so the list keeps
    // its whole area; Esc in its field clears and hides it again.
    ProjectFilterModel *filter() const { return m_filter; }
    QWidget *filterBar() const { return m_filterBar; }
    QLineEdit *filterField() const { return m_filterText; }
    QCheckBox *markedOnlySwitch() const { return m_markedOnly; }
    void showFilter();
    void hideFilter();
    // The entries shown are not all of them.
    bool filtering() const;
    // The rows shown, and those of them that carry the mark.
    int shownCount() const;
    int shownMarkedCount() const;

signals:
    void rightButtonPressed(const QPoint &pos);
    void mouseReleased(Qt::MouseButton button);
    void headerClicked(int column); // 1 = first column
    void filesDropped(const QMimeData *data);
    // Double-click or Enter on an entry.
    void entryActivated(int row);
    // The filter let other rows through, or was hidden.
    void filterChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createFilterBar();

    ProjectListModel *m_model;
    ProjectFilterModel *m_filter;
    QWidget *m_filterBar = nullptr;
    QLineEdit *m_filterText = nullptr;
    QCheckBox *m_markedOnly = nullptr;
    QTimer *m_countLater = nullptr;
    QStackedLayout *m_stack;
    QListView *m_icons;
    QTreeView *m_details;
    ViewMode m_mode = ViewMode::LargeIcons;
};

} // namespace vbfleet
