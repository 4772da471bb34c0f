#include "app/SortHeaderStyle.h"

#include <QStyleOptionHeader>

#include <algorithm>

namespace vbfleet {

SortHeaderParts sortHeaderParts(const QStyleOptionHeader &header, int margin)
{
    const QRect &section = header.rect;
    if (header.sortIndicator == QStyleOptionHeader::None || !(header.state & QStyle::State_Horizontal))
        return {section.adjusted(margin, 0, -margin, 0), QRect()};
    // As wide as the common styles draw it, and never wider than half the section.
    const int side = std::min(std::max(section.height() / 2, 8), section.width() / 2);
    QRect arrow(section.right() - margin - side + 1, section.center().y() - side / 2, side, side);
    QRect label(section.left() + margin, section.top(), std::max(0, arrow.left() - margin - section.left() - margin),
                section.height());
    if (label.width() == 0)
        label = QRect(); // no room for any of the caption
    arrow = QStyle::visualRect(header.direction, section, arrow);
    if (label.isValid())
        label = QStyle::visualRect(header.direction, section, label);
    return {label, arrow};
}

void SortHeaderStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    if (element != CE_Header || header == nullptr || header->sortIndicator == QStyleOptionHeader::None) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const SortHeaderParts parts = sortHeaderParts(*header, pixelMetric(PM_HeaderMargin, option, widget));
    proxy()->drawControl(CE_HeaderSection, header, painter, widget);
    // The caption keeps the header's elide mode, which the newer option carries.
    QStyleOptionHeaderV2 label;
    if (const auto *v2 = qstyleoption_cast<const QStyleOptionHeaderV2 *>(option))
        label = *v2;
    else
        static_cast<QStyleOptionHeader &>(label) = *header;
    label.rect = parts.label;
    if (label.rect.isValid())
        proxy()->drawControl(CE_HeaderLabel, &label, painter, widget);
    QStyleOptionHeader arrow = *header;
    arrow.rect = parts.arrow;
    proxy()->drawPrimitive(PE_IndicatorHeaderArrow, &arrow, painter, widget);
}

} // namespace vbfleet
