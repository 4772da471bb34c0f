#pragma once

#include <QSize>

#include <memory>
#include <optional>

class QWidget;

namespace vbfleet {

class MainToolbar;
class SplitterLayout;
class StatusBar;

// Where the window's bars and lists go in its client area: the band on top,
// the compiler bar under it, the two lists around the splitter bar, the
// status bar at the bottom. Sizes are kept in twips, as designed.
class ClientLayout {
public:
    static constexpr double kSplitterHeight = 45;

    ClientLayout(QWidget *client, MainToolbar *band, StatusBar *compilerBar, StatusBar *statusBar)
        : m_client(client)
        , m_band(band)
        , m_compilerBar(compilerBar)
        , m_statusBar(statusBar)
    {
    }

    // The window's first size in pixels, leaving the menu bar its height.
    // Today's fonts need more room than the design sizes gave the toolbar.
    QSize windowSize(int toolBarWidth, int menuBarHeight) const;
    // The band across the top and the status bar across the bottom.
    void dockBars() const;
    // The compiler bar under the band, and the lists between the bars shown.
    void arrange(SplitterLayout &splitter) const;
    // The splitter bar's first top: the stored one, unless it would lie
    // below the client area; then, and with none stored, half the width.
    double startBarTop(std::optional<double> stored) const;
    // The splitter between the two lists, its bar where startBarTop puts it.
    std::unique_ptr<SplitterLayout> createSplitter(QWidget *bar, QWidget *upper, QWidget *lower,
                                                   std::optional<double> storedTop) const;
    // Halfway between the upper list's top and the status bar's.
    double middleBarTop(const QWidget *upperList) const;

private:
    int px(double twips) const;
    double twips(int px) const;

    QWidget *m_client;
    MainToolbar *m_band;
    StatusBar *m_compilerBar;
    StatusBar *m_statusBar;
};

} // namespace vbfleet
