#include "app/LogView.h"

#include "app/ElidingDelegate.h"
#include "app/LogModel.h"
#include "app/Twips.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace vbfleet {

LogView::LogView(QWidget *parent)
    : QTreeView(parent)
    , m_log(new LogModel(this))
{
    setObjectName(QStringLiteral("lsvlog"));
    setAccessibleName(QCoreApplication::translate("vbfleet", "ログ"));
    setModel(m_log);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    // Several rows at once, for copying.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setItemDelegate(new ElidingDelegate(this));
    header()->setStretchLastSection(false);
    header()->resizeSection(0, twipsToPx(2000, parent));
    header()->resizeSection(1, twipsToPx(2000, parent));
    header()->resizeSection(2, twipsToPx(1440, parent));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, QColor(0, 0, 255));
    setPalette(colours);
}

void LogView::fitCommentColumn()
{
    const int rest = width() - header()->sectionSize(0) - header()->sectionSize(1) - twipsToPx(100, this);
    if (rest >= 0)
        header()->resizeSection(2, rest);
}

int LogView::append(const LogRow &row)
{
    return m_log->append(row);
}

void LogView::selectRow(int row)
{
    if (row < 0 || row >= m_log->count())
        return;
    const QModelIndex index = m_log->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

QList<int> LogView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool LogView::copySelection()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(m_log->rowsText(rows));
    return true;
}

void LogView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int left = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(left);
}

void LogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        m_openOnRelease = index.row();
}

void LogView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    // Opened once the button is up: a release would hide the hint that a
    // file that cannot be opened shows.
    if (event->button() == Qt::LeftButton && m_openOnRelease >= 0) {
        const int row = m_openOnRelease;
        m_openOnRelease = -1;
        emit rowOpened(row);
    }
}

void LogView::keyPressEvent(QKeyEvent *event)
{
    // The view's own copy takes only the current cell.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
        emit rowOpened(currentIndex().row());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void LogView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_log->rowAt(index.row()).failed) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem red = option;
    red.palette.setColor(QPalette::Text, QColor(255, 0, 0));
    QTreeView::drawRow(painter, red, index);
}

bool LogView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::RightButton) {
            emit rightButtonPressed(e->globalPosition().toPoint());
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

} // namespace vbfleet
