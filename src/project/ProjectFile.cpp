#include "project/ProjectFile.h"

#include "services/FileSystem.h"
#include "text/TextCodec.h"

#include <QDir>

#include <string_view>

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
// Whether a line holds "Path32" and "ExeName32" in any letter case. Both end
// in "32"; only there is the rest compared. (The general case-insensitive
// search was half of the time of a whole evaluation.) The letters of both
// words fold only to themselves, so an ASCII comparison matches exactly what
// a Unicode case-insensitive one does.
bool endsWithWord(const QChar *end, qsizetype available, std::string_view lowerWord)
{
    const auto size = qsizetype(lowerWord.size());
    if (available < size)
        return false;
    const QChar *p = end - size;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = p[i].unicode();
        const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
        if (lower != char16_t(lowerWord[size_t(i)]))
            return false;
    }
    return true;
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
    // Only lines with a "32" can name either: the vectorised search for '3'
    // skips the rest of the text, which is most of it, and each line is
    // taken as forEachLine and outputWords would take it. This runs for
    // every project of every refresh.
    const QChar *p = content.constData();
    const qsizetype size = content.size();
    for (qsizetype i = content.indexOf(QChar(u'3')); i >= 0 && i + 1 < size; i = content.indexOf(QChar(u'3'), i + 1)) {
        if (p[i + 1] != u'2')
            continue;
        qsizetype start = i;
        while (start > 0 && p[start - 1] != u'\n')
            --start;
        // At least four characters of the line before it; the '2' is no
        // line end, so it lies in the line.
        const qsizetype at = i - start;
        const bool path32 = at >= 4 && endsWithWord(p + i, at, "path");
        const bool exeName32 = at >= 4 && endsWithWord(p + i, at, "exename");
        if (!path32 && !exeName32)
            continue;
        qsizetype stop = i + 2;
        while (stop < size && p[stop] != u'\n')
            ++stop;
        if (stop > start && p[stop - 1] == u'\r')
            --stop;
        const QStringView line = content.mid(start, stop - start);
        // The last matching line wins; one line may set both.
        if (path32)
            out.outputFolder = valueOf(line);
        if (exeName32)
            out.exeName = valueOf(line);
    }
    if (out.outputFolder.isEmpty())
        out.outputFolder = QStringLiteral(".");
    return out;
}

std::optional<QString> readProjectFile(const QString &path)
{
    std::optional<DecodedText> decoded = readDecodedProjectFile(path);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded->text);
}

std::optional<DecodedText> readDecodedProjectFile(const QString &path)
{
    const std::optional<QByteArray> bytes = fs::readSmallFile(path, kMaxProjectFileBytes);
    if (!bytes)
        return std::nullopt;
    return decodeProjectFile(*bytes);
}

DecodedText decodeProjectFile(QByteArrayView bytes)
{
    return TextCodec::decodeFile(bytes);
}

} // namespace vbfleet
