#include "build/ProjectFile.h"

#include "services/FileSystem.h"
#include "services/TextCodec.h"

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
// Whether line holds "Path32" and "ExeName32" in any letter case. Both end
// in "32"; only there is the rest compared. (The general case-insensitive
// search was half of the time of a whole evaluation, and even a general
// search for "32" costs more than this loop on lines this short.) The letters
// of both words fold only to themselves, so an ASCII comparison matches
// exactly what a Unicode case-insensitive one does.
struct OutputWords {
    bool path32 = false;
    bool exeName32 = false;
};

bool endsWithWord(const QChar *end, qsizetype available, std::string_view lowerWord)
{
    const qsizetype size = qsizetype(lowerWord.size());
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
    // The lines and the words in them are found in one pass over the text,
    // as forEachLine and outputWords would find them: this runs for every
    // project of every refresh.
    const QChar *p = content.constData();
    const qsizetype size = content.size();
    qsizetype start = 0;
    OutputWords words;
    for (qsizetype i = 0;; ++i) {
        if (i == size || p[i] == u'\n') {
            if (words.path32 || words.exeName32) {
                qsizetype stop = i;
                if (stop > start && p[stop - 1] == u'\r')
                    --stop;
                const QStringView line = content.mid(start, stop - start);
                // The last matching line wins; one line may set both.
                if (words.path32)
                    out.outputFolder = valueOf(line);
                if (words.exeName32)
                    out.exeName = valueOf(line);
                words = OutputWords();
            }
            if (i == size)
                break;
            start = i + 1;
            continue;
        }
        // "32" with at least four characters of the line before it; the
        // '2' is no line end, so it lies in the line.
        if (p[i] != u'3' || i + 1 >= size || p[i + 1] != u'2' || i - start < 4)
            continue;
        const qsizetype at = i - start;
        words.path32 = words.path32 || endsWithWord(p + i, at, "path");
        words.exeName32 = words.exeName32 || endsWithWord(p + i, at, "exename");
    }
    if (out.outputFolder.isEmpty())
        out.outputFolder = QStringLiteral(".");
    return out;
}

std::optional<QString> readProjectFile(const QString &path)
{
    const std::optional<QByteArray> bytes = fs::readSmallFile(path, kMaxProjectFileBytes);
    if (!bytes)
        return std::nullopt;
    return decodeProjectFile(path, *bytes);
}

QString decodeProjectFile(const QString &path, QByteArrayView bytes)
{
    DecodedText decoded = TextCodec::decodeFile(bytes);
    if (!decoded.lossless)
        undecoded::note(path, decoded.encoding);
    return std::move(decoded.text);
}

} // namespace vbfleet
