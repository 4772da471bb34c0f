#include "app/ProjectListView.h"

#include "app/ElidingDelegate.h"
#include "app/SortHeaderStyle.h"
#include "app/Twips.h"

#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectFilterModel.h"
#include "list/ProjectListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTimer>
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

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        View::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton) {
            const int row = m_owner->entryRow(this->indexAt(event->position().toPoint()));
            if (row >= 0)
                emit m_owner->entryActivated(row);
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The keypad's Enter comes with the keypad modifier, and counts as plain.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
            const int row = m_owner->entryRow(this->currentIndex());
            if (row >= 0) {
                emit m_owner->entryActivated(row);
                return;
            }
        }
        View::keyPressEvent(event);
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
            const int row = m_owner->entryRow(index);
            if (row >= 0 && onMark) {
                const ProjectEntry &entry = model->entryAt(row);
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
    , m_filter(new ProjectFilterModel(model, this))
    , m_stack(new QStackedLayout)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    createFilterBar();
    rows->addWidget(m_filterBar);
    rows->addLayout(m_stack, 1);

    auto *icons = new ProjectViewBase<QListView>(this);
    icons->setObjectName(QStringLiteral("lsvProjectIcons"));
    icons->setModel(m_filter);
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
    details->setModel(m_filter);
    details->setRootIsDecorated(false);
    details->setUniformRowHeights(true);
    details->setItemsExpandable(false);
    details->setAllColumnsShowFocus(true);
    details->setSortingEnabled(false);
    details->header()->setSectionsClickable(true);
    // A maximised window gives its free width to the last column.
    details->header()->setStretchLastSection(true);
    details->header()->setSectionsMovable(false);
    auto *headerStyle = new SortHeaderStyle;
    headerStyle->setParent(details->header());
    details->header()->setStyle(headerStyle);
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
    m_icons->setAccessibleName(QCoreApplication::translate("vbfleet", "プロジェクト一覧"));
    m_details->setAccessibleName(QCoreApplication::translate("vbfleet", "プロジェクト一覧"));
    setObjectName(QStringLiteral("lsvProject"));
    setAccessibleName(QCoreApplication::translate("vbfleet", "プロジェクト一覧"));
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

QModelIndex ProjectListView::viewIndex(int row, int column) const
{
    return m_filter->mapFromSource(m_model->index(row, column));
}

int ProjectListView::entryRow(const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid() || viewIndex.model() != m_filter)
        return -1;
    return m_filter->mapToSource(viewIndex).row();
}

bool ProjectListView::isSelected(int row) const
{
    const QModelIndex idx = viewIndex(row);
    return idx.isValid() && selectionModel()->isSelected(idx);
}

void ProjectListView::setSelected(int row, bool selected)
{
    const QModelIndex idx = viewIndex(row);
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
            rows.append(m_filter->entryRow(row));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int ProjectListView::currentRow() const
{
    return entryRow(selectionModel()->currentIndex());
}

int ProjectListView::rowAt(const QPoint &pos) const
{
    QAbstractItemView *view = currentView();
    const QPoint inViewport = view->viewport()->mapFrom(this, pos);
    return entryRow(view->indexAt(inViewport));
}

void ProjectListView::setColumnWidths(const QList<int> &widths)
{
    for (qsizetype i = 0; i < widths.size(); ++i)
        m_details->header()->resizeSection(int(i), widths[i]);
}

QList<int> ProjectListView::columnWidths() const
{
    QList<int> widths;
    for (int column = 0; column < m_details->header()->count(); ++column)
        widths.append(m_details->header()->sectionSize(column));
    return widths;
}

void ProjectListView::showSortIndicator(int column, Qt::SortOrder order)
{
    m_details->header()->setSortIndicatorShown(true);
    m_details->header()->setSortIndicator(column, order);
}

// ---------------------------------------------------------------- filter

void ProjectListView::createFilterBar()
{
    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("fraFilter"));
    auto *row = new QHBoxLayout(m_filterBar);
    row->setContentsMargins(2, 2, 2, 2);
    m_filterText = new QLineEdit(m_filterBar);
    m_filterText->setObjectName(QStringLiteral("txtFilter"));
    m_filterText->setPlaceholderText(tr("名前またはパスで絞り込み"));
    m_filterText->setAccessibleName(tr("絞り込み"));
    m_filterText->setClearButtonEnabled(true);
    m_filterText->installEventFilter(this);
    m_markedOnly = new QCheckBox(tr("要のみ(&Y)"), m_filterBar);
    m_markedOnly->setObjectName(QStringLiteral("chkMarkedOnly"));
    m_markedOnly->installEventFilter(this);
    row->addWidget(m_filterText, 1);
    row->addWidget(m_markedOnly);
    m_filterBar->hide();

    connect(m_filterText, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setText(text.trimmed());
        emit filterChanged();
    });
    connect(m_markedOnly, &QCheckBox::toggled, this, [this](bool on) {
        m_filter->setMarkedOnly(on);
        emit filterChanged();
    });
    // Rows come and go with the entries and their marks: the count follows,
    // once per turn of the event loop, since a pass changes rows by the
    // thousand and each count walks the rows shown.
    m_countLater = new QTimer(this);
    m_countLater->setSingleShot(true);
    m_countLater->setInterval(0);
    connect(m_countLater, &QTimer::timeout, this, [this] {
        if (filtering())
            emit filterChanged();
    });
    const auto countLater = [this] {
        if (filtering() && !m_countLater->isActive())
            m_countLater->start();
    };
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, countLater);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, countLater);
    connect(m_filter, &QAbstractItemModel::dataChanged, this, countLater);
}

void ProjectListView::showFilter()
{
    m_filterBar->show();
    layout()->activate();
    m_filterText->setFocus(Qt::ShortcutFocusReason);
    m_filterText->selectAll();
}

void ProjectListView::hideFilter()
{
    const bool hadFocus = m_filterBar->isAncestorOf(QApplication::focusWidget());
    const QSignalBlocker text(m_filterText);
    const QSignalBlocker marked(m_markedOnly);
    m_filterText->clear();
    m_markedOnly->setChecked(false);
    m_filter->setText(QString());
    m_filter->setMarkedOnly(false);
    m_filterBar->hide();
    // The rows take the bar's room back now, not after the next events.
    layout()->activate();
    if (hadFocus)
        currentView()->setFocus();
    emit filterChanged();
}

bool ProjectListView::filtering() const
{
    return m_filter->filtering();
}

int ProjectListView::shownCount() const
{
    return m_filter->rowCount();
}

int ProjectListView::shownMarkedCount() const
{
    return m_filter->markedShown();
}

bool ProjectListView::eventFilter(QObject *watched, QEvent *event)
{
    const bool inBar = watched == m_filterText || watched == m_markedOnly;
    if (inBar && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Esc belongs to the field while it has the keyboard, before any
        // shortcut of the window's.
        if (key == Qt::Key_Escape) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                hideFilter();
            return true;
        }
        // Down from the field goes to the rows it lets through.
        if (event->type() == QEvent::KeyPress && watched == m_filterText && key == Qt::Key_Down) {
            currentView()->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vbfleet
