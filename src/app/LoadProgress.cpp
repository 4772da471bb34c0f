#include "app/LoadProgress.h"

#include "app/StatusBar.h"

#include <QApplication>

namespace vbfleet {

LoadProgress::LoadProgress(StatusPanel *panel, int intervalMs)
    : m_panel(panel)
    , m_before(panel->text())
    , m_interval(intervalMs)
{
    m_sinceRepaint.start();
}

void LoadProgress::operator()(qsizetype done, qsizetype total)
{
    if (m_sinceRepaint.elapsed() < m_interval)
        return;
    m_panel->setText(QStringLiteral("読み込み中・・・ %1 / %2").arg(done).arg(total));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceRepaint.restart();
}

void LoadProgress::finish()
{
    m_panel->setText(m_before);
}

QString unquotedListPath(const QString &path)
{
    QString file = path;
    if (file.startsWith(u'"'))
        file.remove(0, 1);
    if (file.endsWith(u'"'))
        file.chop(1);
    return file;
}

} // namespace vbfleet
