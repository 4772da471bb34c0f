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

signals:
    void rightButtonPressed(const QPoint &globalPos);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool viewportEvent(QEvent *event) override;

private:
    LogModel *m_log;
};

} // namespace vbfleet
