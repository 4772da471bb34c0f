#include "list/CompileListFile.h"

#include "services/TextCodec.h"
#include "services/TextLines.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vbfleet {

QList<CompileListLine> parseCompileList(QStringView content)
{
    QList<CompileListLine> lines;
    forEachLine(content, [&](QStringView line) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            lines.append({line.left(eq).toString(), line.mid(eq + 1).toString()});
        return true;
    });
    return lines;
}

QString decodeCompileList(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return TextCodec::decode(bytes);
}

std::optional<QString> readCompileListFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeCompileList(bytes);
}

Result writeCompileListFile(const QString &path, const QList<CompileListLine> &lines)
{
    QByteArray bytes;
    for (const CompileListLine &line : lines) {
        const QString text = line.key + u'=' + line.text;
        bool lossless = true;
        bytes += TextCodec::encode(text, &lossless);
        if (!lossless)
            return Result::failure(
                QStringLiteral("文字コード %1 で表せない文字が含まれています: %2").arg(TextCodec::name(), text));
        bytes += "\r\n";
    }

    const QFileInfo target(path);
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return Result::failure(QStringLiteral("書き込みできません: %1").arg(path));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::failure(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Result::failure(reason);
    }
    if (!file.commit())
        return Result::failure(file.errorString());
    return Result::ok();
}

} // namespace vbfleet
