#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

namespace vbfleet {

// The one place that decides how text files are encoded: compile lists,
// project files, compiler output and the compile log all go through it.
// It uses the system's code page unless a code page name was configured.
class TextCodec
{
public:
    // Configures the process-wide code page. An empty name means the system's
    // code page. Returns false when the name is unknown; the system's code
    // page is used then.
    static bool configure(const QString &name);
    static QString name();

    static QString decode(const QByteArray &bytes);
    // Encodes text; sets *lossless to false when a character has no
    // representation in the code page.
    static QByteArray encode(const QString &text, bool *lossless = nullptr);

private:
    static QTextCodec *codec();
};

} // namespace vbfleet
