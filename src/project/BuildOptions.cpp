#include "project/BuildOptions.h"

#include "text/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vbfleet {

namespace {

// The IDE takes names as its language does: a letter, then letters, digits
// and underscores, at most 255 of them.
bool isIdentifier(QStringView name)
{
    if (name.isEmpty() || name.size() > 255 || !name.front().isLetter())
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    }
    return true;
}

bool isConstantValue(QStringView value)
{
    if (value.compare(u"True", Qt::CaseInsensitive) == 0 || value.compare(u"False", Qt::CaseInsensitive) == 0)
        return true;
    const QStringView digits = value.startsWith(u'-') ? value.mid(1) : value;
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool takesFiles(const QString &folder)
{
    // Asking the folder itself answers for ACLs, read-only shares and full
    // disks alike, where permission bits do not.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("vbfleet-XXXXXX.tmp")));
    return probe.open();
}

} // namespace

QStringList splitDefines(const QString &text)
{
    QStringList defines;
    for (const QString &part : text.split(u':', Qt::SkipEmptyParts)) {
        const QString define = part.trimmed();
        if (!define.isEmpty())
            defines.append(define);
    }
    return defines;
}

QString BuildOptions::definesArgument() const
{
    QStringList parts;
    for (const QString &define : defines) {
        const qsizetype eq = define.indexOf(u'=');
        parts.append(eq < 0 ? define.trimmed() : define.left(eq).trimmed() + u'=' + define.mid(eq + 1).trimmed());
    }
    return parts.join(u':');
}

Result checkBuildOptions(const BuildOptions &options)
{
    for (const QString &define : options.defines) {
        const qsizetype eq = define.indexOf(u'=');
        const QStringView name = eq < 0 ? QStringView(define) : QStringView(define).left(eq).trimmed();
        const QStringView value = eq < 0 ? QStringView() : QStringView(define).mid(eq + 1).trimmed();
        if (!isIdentifier(name) || !isConstantValue(value))
            return Result::failure(msg::badDefine(define));
    }
    if (!options.outDir.isEmpty()) {
        // A quote would end the folder early in the compiler's one command line.
        if (options.outDir.contains(u'"') || !QFileInfo(options.outDir).isDir())
            return Result::failure(msg::noOutDir(options.outDir));
        if (!takesFiles(options.outDir))
            return Result::failure(msg::outDirNotWritable(options.outDir));
    }
    return Result::ok();
}

} // namespace vbfleet
