#pragma once

#include "services/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vbfleet {

// One "key=text" line of a compile list file.
struct CompileListLine
{
    QString key;
    QString text;
    bool operator==(const CompileListLine &) const = default;
};

// The lines that carry an entry, in file order, repeated keys included: the
// key is the text before the first "=", the text everything after it. Lines
// without "=" and lines with an empty key are passed over.
QList<CompileListLine> parseCompileList(QStringView content);

// Decodes a compile list file's bytes: the configured code page, or UTF-8
// when the file starts with a UTF-8 byte-order mark, which is dropped.
QString decodeCompileList(const QByteArray &bytes);

// Reads the file; nothing when it cannot be opened or read.
std::optional<QString> readCompileListFile(const QString &path);

// Writes the lines with CR LF in the configured code page. The target is
// replaced only once everything is written; on failure it keeps its old
// content and the message says why.
Result writeCompileListFile(const QString &path, const QList<CompileListLine> &lines);

} // namespace vbfleet
