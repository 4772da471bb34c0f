#include "app/RunningRows.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QPainter>
#include <QPointer>

namespace vbfleet {

namespace {

// The rows are the list's own: a view that shows a filter sees other row numbers.
int entryRow(const QModelIndex &index)
{
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
    return proxy ? proxy->mapToSource(index).row() : index.row();
}

// Paints the mark under the cell, then lets the view's own delegate draw
// it; everything else goes to that delegate unchanged.
class RunningRowDelegate : public QAbstractItemDelegate {
public:
    RunningRowDelegate(const RunningRows &running, QAbstractItemDelegate *inner, QObject *parent)
        : QAbstractItemDelegate(parent)
        , m_running(running)
        , m_inner(inner)
    {
        connect(inner, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_running.contains(entryRow(index))) {
            // Light enough that the text and a selection drawn over it stay readable.
            QColor mark = option.palette.color(QPalette::Active, QPalette::Highlight);
            mark.setAlpha(80);
            painter->fillRect(option.rect, mark);
        }
        if (m_inner)
            m_inner->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_inner ? m_inner->sizeHint(option, index) : QSize();
    }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        return m_inner ? m_inner->helpEvent(event, view, option, index) : false;
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        return m_inner ? m_inner->editorEvent(event, model, option, index) : false;
    }

private:
    const RunningRows &m_running;
    QPointer<QAbstractItemDelegate> m_inner;
};

} // namespace

RunningRows::RunningRows(QObject *parent)
    : QObject(parent)
{
}

void RunningRows::attach(QAbstractItemView *view)
{
    view->setItemDelegate(new RunningRowDelegate(*this, view->itemDelegate(), view));
    m_views.append(view);
}

void RunningRows::setRows(const QList<int> &rows)
{
    if (rows == m_rows)
        return;
    m_rows = rows;
    for (QAbstractItemView *view : std::as_const(m_views))
        view->viewport()->update();
}

} // namespace vbfleet
