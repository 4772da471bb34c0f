#pragma once

#include <QElapsedTimer>
#include <QString>

namespace vbfleet {

class StatusPanel;

// A long list load shows how far it has got in a panel, at most once per
// interval, and lets the window paint while input waits until the load is
// done. finish() gives the panel its earlier text back.
class LoadProgress {
public:
    explicit LoadProgress(StatusPanel *panel, int intervalMs = 100);

    void operator()(qsizetype done, qsizetype total);
    void finish();

private:
    StatusPanel *m_panel;
    QString m_before;
    QElapsedTimer m_sinceRepaint;
    int m_interval;
};

// A list named on the command line may come in double quotes.
QString unquotedListPath(const QString &path);

} // namespace vbfleet
