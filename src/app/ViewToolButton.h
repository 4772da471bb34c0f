#pragma once

#include <QToolButton>

namespace vbfleet {

// A toolbar button with a drop-down arrow whose click is reported on its own,
// so the window can decide what the arrow opens.
class ViewToolButton : public QToolButton {
    Q_OBJECT

public:
    explicit ViewToolButton(QWidget *parent = nullptr);
    // The arrow's area, in the button's coordinates.
    QRect arrowRect() const;

signals:
    void dropDownClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace vbfleet
