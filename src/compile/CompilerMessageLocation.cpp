#include "compile/CompilerMessageLocation.h"

#include "project/ProjectFile.h"
#include "services/FileSystemCache.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace vbfleet {

std::optional<MessageLocation> parseCompilerMessage(QStringView message)
{
    // The shortest name whose closing quote is followed by the line or by
    // the end of the place; a quote inside the name does not end it.
    static const QRegularExpression place(QStringLiteral(R"(\bFile\s+'(.+?)'(?:\s*,\s*Line\s+(\d+)|(?=\s*(?::|$))))"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = place.match(message.toString());
    if (!match.hasMatch())
        return std::nullopt;
    MessageLocation location;
    location.file = match.captured(1).trimmed();
    if (location.file.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int line = match.captured(2).toInt(&ok);
    location.line = ok ? line : 0;
    return location;
}

std::optional<QString> resolveMessageFile(const QString &projectFolder, const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    FileSystemCache cache(FileSystemCache::Sharing::OneThread);
    const FileSystemCache::File found = cache.file(resolveAgainst(projectFolder, hostPath(name)));
    if (!found.found)
        return std::nullopt;
    // Windows finds the file as named, "..\\" included; an editor shows the
    // path it is given.
    return QDir::toNativeSeparators(QDir::cleanPath(found.path));
}

namespace {
// One pass over the argument, so that a "%l" inside the file's own name
// stays as it is.
QString substitute(const QString &argument, const QString &file, const QString &line, bool &namedFile)
{
    QString out;
    out.reserve(argument.size() + file.size());
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument[i];
        if (c != u'%' || i + 1 == argument.size()) {
            out += c;
            continue;
        }
        const QChar next = argument[i + 1];
        if (next == u'f') {
            out += file;
            namedFile = true;
        } else if (next == u'l') {
            out += line;
        } else if (next == u'%') {
            out += u'%';
        } else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}
} // namespace

EditorCommand editorCommand(const QString &setting, const QString &file, int line)
{
    EditorCommand command;
    command.file = file;
    command.line = line > 0 ? line : 1;
    QStringList words = QProcess::splitCommand(setting);
    if (words.isEmpty())
        return command;
    const QString lineText = QString::number(command.line);
    bool namedFile = false;
    command.program = substitute(words.takeFirst(), file, lineText, namedFile);
    for (const QString &word : std::as_const(words))
        command.arguments.append(substitute(word, file, lineText, namedFile));
    if (!namedFile)
        command.arguments.append(file);
    return command;
}

} // namespace vbfleet
