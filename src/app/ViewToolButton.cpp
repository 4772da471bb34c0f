#include "app/ViewToolButton.h"

#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionToolButton>

namespace vbfleet {

ViewToolButton::ViewToolButton(QWidget *parent)
    : QToolButton(parent)
{
    // The style draws the arrow only for a button that has a menu; this one
    // stays empty and is never opened by the button itself.
    setMenu(new QMenu(this));
    setPopupMode(QToolButton::MenuButtonPopup);
}

QRect ViewToolButton::arrowRect() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
}

void ViewToolButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && arrowRect().contains(event->position().toPoint())) {
        emit dropDownClicked();
        return;
    }
    QToolButton::mousePressEvent(event);
}

} // namespace vbfleet
