#pragma once

#include <QList>
#include <QObject>

class QAbstractItemView;

namespace vbfleet {

// The rows of the projects whose compiler runs, marked in every view of the
// project list over what the views' own delegates draw, so that the marks
// and the selection stay as they are.
class RunningRows : public QObject {
    Q_OBJECT

public:
    explicit RunningRows(QObject *parent = nullptr);

    // Marks the rows in this view from now on; the view's delegate still
    // draws the entries, sizes them and gives their tooltips.
    void attach(QAbstractItemView *view);
    const QList<int> &rows() const { return m_rows; }
    bool contains(int row) const { return m_rows.contains(row); }
    void setRows(const QList<int> &rows);

private:
    QList<int> m_rows;
    QList<QAbstractItemView *> m_views;
};

} // namespace vbfleet
