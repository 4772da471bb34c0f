#pragma once

#include <QProxyStyle>
#include <QRect>

class QStyleOptionHeader;

namespace vbfleet {

// Where a sorted column's header puts its caption and its arrow: the arrow
// at the section's far end, the caption in the rest. Some styles draw the
// arrow over the middle of the caption, where it hides the text.
struct SortHeaderParts {
    QRect label;
    QRect arrow;
};
SortHeaderParts sortHeaderParts(const QStyleOptionHeader &header, int margin);

// The project list's header style: the application's, with the sorted
// section laid out by sortHeaderParts.
class SortHeaderStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

} // namespace vbfleet
