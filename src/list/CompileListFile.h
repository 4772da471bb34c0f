#pragma once

#include "list/ListFileStamp.h"
#include "services/Result.h"
#include "text/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vbfleet {

// One "key=text" line of a compile list file.
struct CompileListLine {
    QString key;
    QString text;
    bool operator==(const CompileListLine &) const = default;
};

// The lines that carry an entry, in file order, repeated keys included: the
// key is the text before the first "=", the text everything after it. Lines
// end with CR LF, LF or a lone CR (old Mac editors); lines without "=" and
// lines with an empty key are passed over.
QList<CompileListLine> parseCompileList(QStringView content);

// Decodes a compile list file's bytes (see TextCodec::decodeFile).
DecodedText decodeCompileList(QByteArrayView bytes);

// Reads and decodes the file. Nothing when it cannot be read, with the
// reason in *error: a folder, a device, no permission, an I/O error.
// *stamp, when given, gets what the bytes that were read looked like.
std::optional<DecodedText> readCompileList(const QString &path, QString *error = nullptr,
                                           ListFileStamp *stamp = nullptr);
// The text alone.
std::optional<QString> readCompileListFile(const QString &path);

// The first line whose key or text holds a character that could not be
// decoded when the list was read; -1 when there is none.
qsizetype firstUndecodedLine(const QList<CompileListLine> &lines);

// Writes the lines with CR LF in the given encoding (the one the list was
// read in; the legacy code page for a new list). The target is replaced only
// once everything is written and flushed to the disk; on any failure it keeps
// its old content byte for byte and the message says why. A line holding a
// character that could not be decoded is refused before anything is written:
// writing it would put U+FFFD where other bytes were. A file without write
// bits (or with the read-only attribute) is refused whoever saves, root too;
// a replaced file keeps its owner and group, or stays. *written, when given,
// gets the stamp of the new file.
Result writeCompileListFile(const QString &path, const QList<CompileListLine> &lines,
                            const TextEncoding &encoding = TextCodec::legacyEncoding(),
                            ListFileStamp *written = nullptr);

// Whether key can be a compile list key: it is cut at its first "=" when read.
bool fitsCompileListKey(QStringView key);

// What the user is told, once per load, about the files that decoded only
// with replacement characters: the first of them, how many more, and where
// the code page is set. listFile says whether the first is the list itself,
// which then cannot be saved as it is.
QString undecodedFilesMessage(const QList<UndecodedFile> &files, bool listFile);

} // namespace vbfleet
