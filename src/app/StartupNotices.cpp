#include "app/StartupNotices.h"

#include "compile/CompileLogWriter.h"
#include "text/Messages.h"

#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace vbfleet {

QString noCompilerText(const Result &check)
{
    return check.message().isEmpty() ? msg::kNoCompiler : msg::kNoCompiler + u'\n' + check.message();
}

QString startupInfoText(const QString &startupNotice, const CompileLogWriter &log)
{
    QStringList notices;
    if (!startupNotice.isEmpty())
        notices << startupNotice;
    if (log.usesFallback())
        notices << msg::logInFallback(log.path());
    return notices.join(QStringLiteral("  "));
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (screen == nullptr)
        return;
    const QRect free = screen->availableGeometry();
    // The frame is not known before the window is shown; the client's size
    // is near enough.
    QRect placed(QPoint(), window->size().boundedTo(free.size()));
    placed.moveCenter(free.center());
    window->move(placed.topLeft());
}

} // namespace vbfleet
