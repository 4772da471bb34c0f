#pragma once

#include <QString>

namespace vbfleet {

// Installs the program's translation for language ("en"), which the build
// embeds, in place of the one installed before; "ja" installs none, as the
// texts are written in Japanese. False when there is no translation for it:
// the texts then stay Japanese.
// Call after the QCoreApplication exists and before any text is made.
bool installTranslation(const QString &language);

} // namespace vbfleet
