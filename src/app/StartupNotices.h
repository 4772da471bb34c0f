#pragma once

#include "services/Result.h"

#include <QString>

class QWidget;

namespace vbfleet {

class CompileLogWriter;

// The warning of a load whose compiler cannot be started, with the reason
// the check gave, if any.
QString noCompilerText(const Result &check);

// Said once in the "Info" panel, where the user looks during a run: why a
// second window may be open, and a log that is not beside the program.
// Empty when there is nothing to say.
QString startupInfoText(const QString &startupNotice, const CompileLogWriter &log);

// A window with no stored place goes to the middle of its screen's free
// area, so that the first start's notices, centred on it, are centred on the
// screen too rather than near the corner where the window would open.
void centreOnScreen(QWidget *window);

} // namespace vbfleet
