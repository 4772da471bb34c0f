#include "app/StartupNotices.h"

#include "compile/CompileLogWriter.h"
#include "text/Messages.h"

#include <QStringList>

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

} // namespace vbfleet
