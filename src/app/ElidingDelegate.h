#pragma once

#include <QStyledItemDelegate>

namespace vbfleet {

// Cells of a list whose texts are paths: a text too long for its cell is cut
// in the middle, so that the file name at its end stays in sight, and the
// whole text is the cell's tooltip while it is cut. A cell that shows all
// of its text keeps the model's own tooltip, if it has one.
class ElidingDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the cell shows less than its whole text, in a cell of the
    // view's own size and font.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace vbfleet
