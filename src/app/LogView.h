#pragma once

#include <QTreeView>

namespace vbfleet {

class LogModel;
struct LogRow;

// The log list lsvlog: the compiler's messages under a header row per
// project. Rows of projects that were not built are drawn in red, the others
// in blue.
class LogView : public QTreeView {
    Q_OBJECT

public:
    explicit LogView(QWidget *parent);

    LogModel *logModel() const { return m_log; }
    int append(const LogRow &row);
    // Makes the row the selected one and scrolls it into view; a row that is
    // no longer there (the log was cleared) is ignored.
    void selectRow(int row);
    // The comment column takes what the other two leave of the width.
    void fitCommentColumn();

    // The selected rows, in the log's order.
    QList<int> selectedRows() const;
    // Ctrl+C: the selected rows as text on the clipboard; true when there were any.
    bool copySelection();
    // Vertically only: a click on a cell of a column wider than the list
    // would otherwise bring that cell's left edge in, cutting off the
    // columns before it.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void rightButtonPressed(const QPoint &globalPos);
    // Double-click or Enter on a row.
    void rowOpened(int row);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LogModel *m_log;
    int m_openOnRelease = -1; // the row a double-click opens when its button comes up
};

} // namespace vbfleet
