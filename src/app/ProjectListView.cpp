#include "app/ProjectListView.h"

#include "app/ElidingDelegate.h"
#include "app/Twips.h"

#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QToolTip>
#include <QTreeView>

namespace vbfleet {

// The behaviour both views share: a right press reports the point and
// leaves the selection alone, a release is reported after the view has
// updated its selection, and dropped files go to the owner.
template<typename View> class ProjectViewBase : public View {
public:
    explicit ProjectViewBase(ProjectListView *owner)
        : View(owner)
        , m_owner(owner)
    {
        this->setAcceptDrops(true);
        this->viewport()->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DropOnly);
        this->setDropIndicatorShown(false);
        this->setContextMenuPolicy(Qt::PreventContextMenu);
        this->setSelectionMode(QAbstractItemView::ExtendedSelection);
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton) {
            emit m_owner->rightButtonPressed(m_owner->mapFromGlobal(event->globalPosition().toPoint()));
            return;
        }
        View::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::RightButton)
            View::mouseReleaseEvent(event);
        emit m_owner->mouseReleased(event->button());
    }

    // A marked entry tells why: over its mark in the details view, over the
    // entry in the other modes. The newest newer file is looked for only now.
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex index = this->indexAt(help->pos());
            const bool onMark = m_owner->viewMode() != ViewMode::Details || index.column() == StatusMark;
            const ProjectListModel *model = m_owner->model();
            if (index.isValid() && onMark && index.row() < model->count()) {
                const ProjectEntry &entry = model->entryAt(index.row());
                if (entry.reason.kind != StatusReason::Kind::None && !entry.subItem(StatusMark).isEmpty()) {
                    QToolTip::showText(help->globalPos(), reasonText(explainReason(entry.key, entry.reason)),
                                       this->viewport(), this->visualRect(index));
                    return true;
                }
            }
        }
        return View::viewportEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent *event) override
    {
        emit m_owner->filesDropped(event->mimeData());
        event->acceptProposedAction();
    }

private:
    ProjectListView *m_owner;
};

ProjectListView::ProjectListView(ProjectListModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_stack(new QStackedLayout(this))
{
    auto *icons = new ProjectViewBase<QListView>(this);
    icons->setObjectName(QStringLiteral("lsvProjectIcons"));
    icons->setModel(model);
    icons->setUniformItemSizes(true);
    icons->setLayoutMode(QListView::Batched);
    icons->setBatchSize(2000);
    icons->setResizeMode(QListView::Adjust);
    icons->setMovement(QListView::Static);
    icons->setWrapping(true);
    icons->setTextElideMode(Qt::ElideMiddle);
    m_icons = icons;

    auto *details = new ProjectViewBase<QTreeView>(this);
    details->setObjectName(QStringLiteral("lsvProjectDetails"));
    details->setModel(model);
    details->setRootIsDecorated(false);
    details->setUniformRowHeights(true);
    details->setItemsExpandable(false);
    details->setAllColumnsShowFocus(true);
    details->setSortingEnabled(false);
    details->header()->setSectionsClickable(true);
    details->header()->setStretchLastSection(false);
    details->header()->setSectionsMovable(false);
    // Paths cut in the middle, whole in a tooltip where they are cut.
    details->setItemDelegate(new ElidingDelegate(details));
    m_details = details;

    // One selection for every mode.
    QItemSelectionModel *old = m_icons->selectionModel();
    m_icons->setSelectionModel(m_details->selectionModel());
    delete old;

    connect(m_details->header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { emit headerClicked(logical + 1); });

    m_stack->addWidget(m_icons);
    m_stack->addWidget(m_details);
    m_icons->setAccessibleName(QStringLiteral("プロジェクト一覧"));
    m_details->setAccessibleName(QStringLiteral("プロジェクト一覧"));
    setObjectName(QStringLiteral("lsvProject"));
    setAccessibleName(QStringLiteral("プロジェクト一覧"));
    // The design widths of the columns, in twips.
    int column = 0;
    for (double twips : {2800, 600, 3000, 2000, 1440, 2000})
        m_details->header()->resizeSection(column++, twipsToPx(twips, this));
    setViewMode(ViewMode::LargeIcons);
}

QItemSelectionModel *ProjectListView::selectionModel() const
{
    return m_details->selectionModel();
}

QAbstractItemView *ProjectListView::currentView() const
{
    return m_mode == ViewMode::Details ? static_cast<QAbstractItemView *>(m_details) : m_icons;
}

void ProjectListView::showNextViewMode()
{
    const int mode = int(m_mode);
    if (mode >= 0 && mode <= 3)
        setViewMode(ViewMode((mode + 1) % 4));
}

void ProjectListView::setViewMode(ViewMode mode)
{
    const bool hadFocus = currentView()->hasFocus();
    m_mode = mode;
    const QFontMetrics fm(font());
    switch (mode) {
    case ViewMode::LargeIcons:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setIconSize(QSize(32, 32));
        m_icons->setWordWrap(true);
        m_icons->setGridSize(QSize(std::max(120, fm.averageCharWidth() * 22), 32 + fm.height() * 2 + 8));
        break;
    case ViewMode::SmallIcons:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setWordWrap(false);
        m_icons->setGridSize(QSize(fm.averageCharWidth() * 24, std::max(18, fm.height() + 4)));
        break;
    case ViewMode::List:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setWordWrap(false);
        m_icons->setGridSize(QSize(fm.averageCharWidth() * 24, std::max(18, fm.height() + 4)));
        break;
    case ViewMode::Details:
        break;
    }
    // In the icon modes every item is measured, so a long name is not cut to
    // the first item's width.
    m_icons->setUniformItemSizes(mode == ViewMode::List);
    if (mode != ViewMode::Details) {
        m_icons->setWrapping(true);
        m_icons->setResizeMode(QListView::Adjust);
        m_icons->setMovement(QListView::Static);
    }
    m_stack->setCurrentWidget(currentView());
    if (hadFocus)
        currentView()->setFocus();
}

bool ProjectListView::isSelected(int row) const
{
    return selectionModel()->isSelected(m_model->index(row, 0));
}

void ProjectListView::setSelected(int row, bool selected)
{
    const QModelIndex idx = m_model->index(row, 0);
    if (!idx.isValid())
        return;
    selectionModel()->select(
        idx, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

bool ProjectListView::anySelected() const
{
    return selectionModel()->hasSelection();
}

QList<int> ProjectListView::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int ProjectListView::currentRow() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int ProjectListView::rowAt(const QPoint &pos) const
{
    QAbstractItemView *view = currentView();
    const QPoint inViewport = view->viewport()->mapFrom(this, pos);
    const QModelIndex idx = view->indexAt(inViewport);
    return idx.isValid() ? idx.row() : -1;
}

void ProjectListView::setColumnWidths(const QList<int> &widths)
{
    for (qsizetype i = 0; i < widths.size(); ++i)
        m_details->header()->resizeSection(int(i), widths[i]);
}

void ProjectListView::showSortIndicator(int column, Qt::SortOrder order)
{
    m_details->header()->setSortIndicatorShown(true);
    m_details->header()->setSortIndicator(column, order);
}

} // namespace vbfleet
