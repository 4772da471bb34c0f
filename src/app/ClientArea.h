#pragma once

#include <QWidget>

#include <functional>

namespace vbfleet {

// The main window's client area: it reports its resizes so that the window
// can lay itself out.
class ClientArea : public QWidget {
public:
    ClientArea(QWidget *parent, std::function<void()> onResize)
        : QWidget(parent)
        , m_onResize(std::move(onResize))
    {
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_onResize(); }

private:
    std::function<void()> m_onResize;
};

} // namespace vbfleet
