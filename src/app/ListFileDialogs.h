#pragma once

#include "list/ListDocument.h"

#include <QString>

#include <functional>
#include <optional>

namespace vbfleet {

// Where a list dialog opens when the list's folder is gone: the nearest
// folder above it that is there, else the user's home; never the current
// folder, which is wherever the last evaluation happened to be.
QString existingFolderFor(const QString &folder);

// The name offered in a list dialog: the list's own path while its folder
// is there, else only its name, which the dialog places in its start folder.
QString offeredName(const QString &file);

// Asks for the file to save the list to and writes it there. chooseFile runs
// the save dialog over the name it offers and gives the chosen path, or
// nothing when the user cancels; ask puts up a message box and gives its
// answer. A file the list holds only part of takes another name, and a file
// that someone changed since it was read is written over only on a Yes.
using ChooseListFile = std::function<std::optional<QString>(const QString &offered)>;
using AskUser = std::function<int(const QString &prompt, int flags)>;
ListDocument::SaveOutcome saveListAs(ListDocument &document, const ChooseListFile &chooseFile, const AskUser &ask);

// Before a command that would drop a modified list: asks whether to save
// it, through ask, and saves it with saveAs on a Yes. True when the command
// may go on; an unmodified list asks nothing.
bool querySaveList(ListDocument &document, const AskUser &ask,
                   const std::function<ListDocument::SaveOutcome()> &saveAs);

} // namespace vbfleet
