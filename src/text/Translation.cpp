#include "text/Translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace vbfleet {

bool installTranslation(const QString &language)
{
    // Lives as long as the program: the application only holds a pointer.
    static QTranslator translator;
    if (!translator.isEmpty())
        QCoreApplication::removeTranslator(&translator);
    if (language.isEmpty() || language == u"ja")
        return true;
    if (!translator.load(QStringLiteral(":/i18n/vbfleet_%1.qm").arg(language)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

} // namespace vbfleet
