#include "app/SplitterLayout.h"

#include "app/Twips.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace vbfleet {

SplitterLayout::SplitterLayout(QObject *parent)
    : QObject(parent)
{
}

QWidget *SplitterLayout::createBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("picVS"));
    bar->setAccessibleName(QCoreApplication::translate("vbfleet", "分割バー"));
    bar->setCursor(Qt::SizeVerCursor);
    return bar;
}

void SplitterLayout::setBar(QWidget *bar)
{
    if (m_bar)
        m_bar->removeEventFilter(this);
    m_bar = bar;
    if (m_bar) {
        m_bar->setCursor(Qt::SizeVerCursor);
        m_bar->installEventFilter(this);
    }
}

void SplitterLayout::setUpper(QWidget *upper)
{
    m_upper = upper;
}

void SplitterLayout::setLower(QWidget *lower)
{
    m_lower = lower;
}

void SplitterLayout::setBarTop(double twips)
{
    m_barTop = twips;
    if (m_arranged) {
        // Moving the bar alone would leave it lying across one of the lists.
        rearrange();
    } else if (m_bar) {
        m_bar->move(m_bar->x(), twipsToPx(twips, m_bar));
    }
}

void SplitterLayout::setBarHeight(double twips)
{
    m_barHeight = twips;
    if (m_bar)
        m_bar->resize(m_bar->width(), std::max(1, twipsToPx(twips, m_bar)));
}

void SplitterLayout::arrange(qint16 left, qint32 top, float width, double height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    m_arranged = true;
    rearrange();
}

void SplitterLayout::rearrange()
{
    if (!m_bar || !m_upper || !m_lower || !m_arranged)
        return;
    const QWidget *ref = m_bar;
    const int x = twipsToPx(m_left, ref);
    const int w = std::max(0, twipsToPx(m_width, ref));
    const int top = twipsToPx(m_top, ref);
    const int bottom = twipsToPx(m_top + m_height, ref);
    const int barTop = twipsToPx(m_barTop, ref);
    const int barH = std::max(1, twipsToPx(m_barHeight, ref));

    m_upper->setGeometry(x, top, w, std::max(0, barTop - top));
    m_bar->setGeometry(x, barTop, w, barH);
    m_lower->setGeometry(x, barTop + barH, w, std::max(0, bottom - (barTop + barH)));
}

bool SplitterLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_bar)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        m_dragOffset = pxToTwips(int(e->position().y()), m_bar);
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint inParent = m_bar->mapToParent(e->position().toPoint());
        double top = pxToTwips(inParent.y(), m_bar) - m_dragOffset;
        // Keep the bar between the two areas it divides.
        if (m_arranged)
            top = std::clamp(top, m_top, std::max(m_top, m_top + m_height - m_barHeight));
        m_barTop = top;
        rearrange();
        emit barMoved(m_barTop);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vbfleet
