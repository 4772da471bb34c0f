#include "build/ProjectFile.h"

#include "services/FileSystem.h"
#include "services/TextCodec.h"

#include <QDir>

namespace vbfleet {

QString hostPath(const QString &value)
{
#ifdef Q_OS_WIN
    return value;
#else
    QString mapped = value;
    mapped.replace(u'\\', u'/');
    return mapped;
#endif
}

QString resolveAgainst(const QString &folder, const QString &path)
{
#ifdef Q_OS_WIN
    return QDir(folder).filePath(path);
#else
    if (path.startsWith(u'/') || folder.isEmpty())
        return path;
    if (folder.endsWith(u'/'))
        return folder + path;
    return folder + u'/' + path;
#endif
}

QString ProjectOutput::displayPath() const
{
    if (exeName.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    return outputFolder + u'\\' + exeName;
#else
    return hostPath(outputFolder) + u'/' + hostPath(exeName);
#endif
}

QString ProjectOutput::resolvedPath(const QString &projectFolder) const
{
    // An empty name leaves a path that ends in a separator, which names no file.
#ifdef Q_OS_WIN
    return resolveAgainst(projectFolder, outputFolder + u'\\' + exeName);
#else
    return resolveAgainst(projectFolder, hostPath(outputFolder) + u'/' + hostPath(exeName));
#endif
}

namespace {
// Whether line holds word in any letter case. Both words end in "32"; only
// there is the rest compared. (The general case-insensitive search was half
// of the time of a whole evaluation, and even a general search for "32" costs
// more than this loop on lines this short.)
bool containsWord(QStringView line, QLatin1StringView word)
{
    // The letters of both words fold only to themselves, so an ASCII
    // comparison matches exactly what a Unicode case-insensitive one does.
    const qsizetype prefix = word.size() - 2;
    const QChar *p = line.constData();
    const char *w = word.data();
    for (qsizetype at = prefix; at + 1 < line.size(); ++at) {
        if (p[at] != u'3' || p[at + 1] != u'2')
            continue;
        qsizetype i = 0;
        for (; i < prefix; ++i) {
            const char16_t c = p[at - prefix + i].unicode();
            const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
            const char expected = w[i] >= 'A' && w[i] <= 'Z' ? char(w[i] - 'A' + 'a') : w[i];
            if (lower != char16_t(uchar(expected)))
                break;
        }
        if (i == prefix)
            return true;
    }
    return false;
}

QString valueOf(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    QString value = (eq < 0 ? line : line.mid(eq + 1)).toString();
    value.remove(u'"');
    return value;
}
} // namespace

ProjectOutput readProjectOutput(QStringView content)
{
    ProjectOutput out;
    forEachLine(content, [&](QStringView line) {
        // The last matching line wins; one line may set both.
        if (containsWord(line, QLatin1StringView("Path32")))
            out.outputFolder = valueOf(line);
        if (containsWord(line, QLatin1StringView("ExeName32")))
            out.exeName = valueOf(line);
        return true;
    });
    if (out.outputFolder.isEmpty())
        out.outputFolder = QStringLiteral(".");
    return out;
}

std::optional<QString> readProjectFile(const QString &path)
{
    const std::optional<QByteArray> bytes = fs::readSmallFile(path, kMaxProjectFileBytes);
    if (!bytes)
        return std::nullopt;
    DecodedText decoded = TextCodec::decodeFile(*bytes);
    if (!decoded.lossless)
        undecoded::note(path, decoded.encoding);
    return std::move(decoded.text);
}

} // namespace vbfleet
