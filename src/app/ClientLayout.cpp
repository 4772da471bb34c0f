#include "app/ClientLayout.h"

#include "app/MainToolbar.h"
#include "app/SplitterLayout.h"
#include "app/StatusBar.h"
#include "app/Twips.h"

#include <algorithm>
#include <cmath>

namespace vbfleet {

namespace {
// Design sizes of the window, in twips.
constexpr double kClientWidth = 8595;
constexpr double kClientHeight = 7350;
constexpr double kBandHeight = 585;
constexpr double kStbCompHeight = 360;
} // namespace

int ClientLayout::px(double twips) const
{
    return twipsToPx(twips, m_client);
}

double ClientLayout::twips(int px) const
{
    return pxToTwips(px, m_client);
}

std::unique_ptr<SplitterLayout> ClientLayout::createSplitter(QWidget *bar, QWidget *upper, QWidget *lower,
                                                             std::optional<double> storedTop) const
{
    auto splitter = std::make_unique<SplitterLayout>();
    splitter->setBar(bar);
    splitter->setUpper(upper);
    splitter->setLower(lower);
    splitter->setBarHeight(kSplitterHeight);
    splitter->setBarTop(startBarTop(storedTop));
    return splitter;
}

QSize ClientLayout::windowSize(int toolBarWidth, int menuBarHeight) const
{
    return {std::max(px(kClientWidth), toolBarWidth + px(120)), px(kClientHeight) + menuBarHeight};
}

void ClientLayout::dockBars() const
{
    const int width = m_client->width();
    const int bandHeight = std::max(px(kBandHeight), m_band->sizeHint().height());
    m_band->setGeometry(0, 0, width, bandHeight);
    const int statusHeight = px(kStbCompHeight);
    m_statusBar->setGeometry(0, m_client->height() - statusHeight, width, statusHeight);
}

void ClientLayout::arrange(SplitterLayout &splitter) const
{
    const double clientWidth = twips(m_client->width());
    const double clientHeight = twips(m_client->height());
    const double bandHeight = m_band->isHidden() ? 0 : std::round(twips(m_band->height()));
    const double statusHeight = m_statusBar->isHidden() ? 0 : std::round(twips(m_statusBar->height()));

    m_compilerBar->setGeometry(0, px(bandHeight), m_client->width(), m_compilerBar->height());

    const double top = std::round(twips(m_compilerBar->height()) + bandHeight);
    const double height = clientHeight - top - statusHeight;
    if (height >= 0)
        splitter.arrange(0, qint32(top), float(clientWidth), height);
}

double ClientLayout::startBarTop(std::optional<double> stored) const
{
    const int middle = int(std::lround(twips(m_client->width()))) / 2;
    const double top = stored.value_or(middle);
    return top > twips(m_client->height()) ? middle : top;
}

double ClientLayout::middleBarTop(const QWidget *upperList) const
{
    const double listTop = twips(upperList->y());
    const double statusTop = twips(m_statusBar->y());
    const long distance = std::lrint(statusTop - listTop); // halves to even
    const long half = distance / 2; // whole twips, as the bar has always moved
    return listTop + double(half);
}

} // namespace vbfleet
