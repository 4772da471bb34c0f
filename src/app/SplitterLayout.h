#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vbfleet {

// Places an upper and a lower control around a horizontal bar that the user
// drags. Positions are in twips; the bar's top is kept in twips too, so that
// repeated layouts do not drift by rounding.
class SplitterLayout : public QObject {
    Q_OBJECT

public:
    explicit SplitterLayout(QObject *parent = nullptr);

    // The bar between the lists, picVS, with the pointer that shows it moves.
    static QWidget *createBar(QWidget *parent);
    void setBar(QWidget *bar);
    void setUpper(QWidget *upper);
    void setLower(QWidget *lower);

    double barTop() const { return m_barTop; }
    void setBarTop(double twips);
    double barHeight() const { return m_barHeight; }
    void setBarHeight(double twips);

    // Places the upper control from top down to the bar, the bar across the
    // full width, and the lower control from below the bar to top + height.
    void arrange(qint16 left, qint32 top, float width, double height);

signals:
    void barMoved(double twips);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rearrange();

    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_upper;
    QPointer<QWidget> m_lower;
    double m_barTop = 0;
    double m_barHeight = 45;
    // The last arrangement, so a drag can lay the lists out again.
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_arranged = false;
    bool m_dragging = false;
    double m_dragOffset = 0;
};

} // namespace vbfleet
