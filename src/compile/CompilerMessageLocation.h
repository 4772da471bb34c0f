#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vbfleet {

// The place a compiler message points at: "Compile error in File
// 'frmMain.frm', Line 12 : Variable not defined".
struct MessageLocation {
    QString file; // as the message names it, relative to the project's folder or absolute
    int line = 0; // 0 when the message names the file but no line
};

// The file and line of a message, or nothing when it names no file. The
// words are matched in any letter case; a name may hold quotes and spaces,
// it ends at the quote that the ", Line n" or the ":" of the text follows.
std::optional<MessageLocation> parseCompilerMessage(QStringView message);

// The file a message names, found as the evaluation finds a project's
// files: against the project's folder, backslashes and "..\" as Windows
// takes them, each name in any letter case. The path without "." and "..",
// with the host's separators and, where letter case counts, as the disk
// spells it; nothing when there is no such file.
std::optional<QString> resolveMessageFile(const QString &projectFolder, const QString &name);

// What opens a file at a line: a program with its arguments, or, with no
// program, the desktop's default program for the file.
struct EditorCommand {
    QString program;
    QStringList arguments;
    QString file;
    int line = 1;
    bool usesDesktop() const { return program.isEmpty(); }
};

// The "Editor" setting split into arguments as a shell would split them
// (double quotes group, no other expansion), then "%f" in each argument
// replaced by the file, "%l" by the line (1 when the message names none)
// and "%%" by "%". A command without "%f" gets the file as its last
// argument. An empty setting leaves the file to the desktop.
EditorCommand editorCommand(const QString &setting, const QString &file, int line);

} // namespace vbfleet
