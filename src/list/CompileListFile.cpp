#include "list/CompileListFile.h"

#include "list/FileOwner.h"
#include "text/Messages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace vbfleet {

namespace {
// Far above the longest list the window holds (32767 entries).
constexpr qint64 kMaxListBytes = 64 * 1024 * 1024;

bool holdsReplacement(const CompileListLine &line)
{
    return line.key.contains(QChar::ReplacementCharacter) || line.text.contains(QChar::ReplacementCharacter);
}

bool isReadOnlyFile(const QString &path)
{
    // By the file's own mode bits: access(), which the "user" bits come
    // from, lets root write anything. On Windows these bits are the
    // read-only attribute.
    constexpr QFileDevice::Permissions anyWrite
        = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(QFile::permissions(path) & anyWrite);
}

Result cancelled(QSaveFile &file, const QString &reason)
{
    file.cancelWriting();
    return Result::failure(reason);
}
} // namespace

QList<CompileListLine> parseCompileList(QStringView content)
{
    QList<CompileListLine> lines;
    const qsizetype size = content.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && content[end] != u'\n' && content[end] != u'\r')
            ++end;
        const QStringView line = content.mid(start, end - start);
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            lines.append({line.left(eq).toString(), line.mid(eq + 1).toString()});
        if (end < size && content[end] == u'\r' && end + 1 < size && content[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

DecodedText decodeCompileList(QByteArrayView bytes)
{
    return TextCodec::decodeFile(bytes);
}

std::optional<DecodedText> readCompileList(const QString &path, QString *error, ListFileStamp *stamp)
{
    const auto fail = [&](const QString &reason) -> std::optional<DecodedText> {
        if (error != nullptr)
            *error = reason;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QCoreApplication::translate("vbfleet", "ファイルが有りません"));
    if (info.isDir())
        return fail(QCoreApplication::translate("vbfleet", "フォルダです"));
    // A device or a pipe could block the window or never end.
    if (!info.isFile())
        return fail(QCoreApplication::translate("vbfleet", "通常のファイルではありません"));
    if (info.size() > kMaxListBytes)
        return fail(QCoreApplication::translate("vbfleet", "ファイルが大きすぎます（%1 バイト）").arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.read(kMaxListBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (bytes.size() > kMaxListBytes)
        return fail(QCoreApplication::translate("vbfleet", "ファイルが大きすぎます"));
    if (stamp != nullptr)
        *stamp = ListFileStamp::of(path, bytes);
    return decodeCompileList(bytes);
}

std::optional<QString> readCompileListFile(const QString &path)
{
    std::optional<DecodedText> read = readCompileList(path);
    if (!read)
        return std::nullopt;
    return std::move(read->text);
}

qsizetype firstUndecodedLine(const QList<CompileListLine> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (holdsReplacement(lines[i]))
            return i;
    }
    return -1;
}

bool fitsCompileListKey(QStringView key)
{
    return !key.isEmpty() && !key.contains(u'=') && !key.contains(u'\r') && !key.contains(u'\n');
}

Result writeCompileListFile(const QString &path, const QList<CompileListLine> &lines, const TextEncoding &encoding,
                            ListFileStamp *written)
{
    if (const qsizetype bad = firstUndecodedLine(lines); bad >= 0)
        return Result::failure(
            QCoreApplication::translate(
                "vbfleet",
                "「%1」には読み込めなかった文字が含まれています。設定「CodePage」で正しい文字コードを指定して"
                "コンパイルリストを読み込み直してください")
                .arg(lines[bad].key));

    QString text;
    for (const CompileListLine &line : lines)
        text += line.key + u'=' + line.text + QStringLiteral("\r\n");
    bool lossless = true;
    const QByteArray bytes = TextCodec::encodeFile(text, encoding, &lossless);
    if (!lossless) {
        for (const CompileListLine &line : lines) {
            TextCodec::encodeFile(QString(line.key + u'=' + line.text), TextEncoding {encoding.codePage, false},
                                  &lossless);
            if (!lossless)
                return Result::failure(
                    QCoreApplication::translate("vbfleet", "文字コード %1 で表せない文字が含まれています: %2")
                        .arg(encoding.name(), line.key + u'=' + line.text));
        }
        return Result::failure(QCoreApplication::translate("vbfleet", "文字コード %1 で表せない文字が含まれています")
                                   .arg(encoding.name()));
    }

    const QFileInfo target(path);
    if (target.exists() && target.isFile() && isReadOnlyFile(path))
        return Result::failure(msg::readOnlyList(path));
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return Result::failure(QCoreApplication::translate("vbfleet", "書き込みできません: %1").arg(path));

    QSaveFile file(path);
    // Unbuffered: a write that does not fit on the disk fails here, not
    // inside commit(), which would still replace the old list.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Result::failure(file.errorString());
    if (file.write(bytes) != bytes.size())
        return cancelled(file, file.errorString());
    if (!file.flush())
        return cancelled(file, file.errorString());
#ifndef Q_OS_WIN
    // Some file systems report a full disk only when the data reach it;
    // commit() ignores that, so ask before the rename.
    if (::fsync(file.handle()) != 0)
        return cancelled(
            file, QCoreApplication::translate("vbfleet", "ディスクに書き込めません: %1").arg(qt_error_string(errno)));
#endif
    if (file.error() != QFileDevice::NoError)
        return cancelled(file, file.errorString());
    if (const Result owner = keepOwnerOf(path, file.handle()); !owner)
        return cancelled(file, owner.message());
    if (!file.commit())
        return Result::failure(file.errorString());
    if (written != nullptr)
        *written = ListFileStamp::of(path, bytes);
    return Result::ok();
}

QString undecodedFilesMessage(const QList<UndecodedFile> &files, bool listFile)
{
    if (files.isEmpty())
        return QString();
    QStringList paths;
    for (const UndecodedFile &file : files) {
        if (!paths.contains(file.path))
            paths.append(file.path);
    }
    QString text = QCoreApplication::translate("vbfleet", "%1 には文字コード %2 で読めない文字があります")
                       .arg(paths[0], files[0].encoding.name());
    if (paths.size() > 1)
        text += QCoreApplication::translate("vbfleet", "（ほかに%1件のファイルにも）").arg(paths.size() - 1);
    text += QCoreApplication::translate("vbfleet", "。\n");
    if (listFile)
        text += QCoreApplication::translate("vbfleet", "読めなかった文字を含む名前は、そのままでは保存できません。\n");
    text += QCoreApplication::translate("vbfleet", "ファイルの文字コードは設定「CodePage」で指定できます");
    return text;
}

} // namespace vbfleet
