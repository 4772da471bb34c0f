#pragma once

#include <QString>

#include <cstdio>

namespace vbfleet {

#ifdef Q_OS_WIN
// A window-subsystem program starts without standard handles unless the
// caller redirected them; borrow the console of the shell that started us.
void attachParentConsole();
#endif

bool isTerminal(FILE *stream);

// UTF-8 to files and pipes; a Windows console gets the text as UTF-16,
// since its code page would garble UTF-8 bytes.
void print(FILE *stream, const QString &text);

// One line on stderr, after the program's name.
void printError(const QString &text);

} // namespace vbfleet
