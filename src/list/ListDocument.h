#pragma once

#include "list/CompileListFile.h"
#include "list/ListFileStamp.h"
#include "list/ProjectListModel.h"
#include "services/Result.h"
#include "text/TextCodec.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vbfleet {

// The compile list being worked on: its entries, the file they came from and
// go back to, the encoding that file is in and whether there are unsaved
// changes. Both front ends load and save lists through it.
class ListDocument : public QObject {
    Q_OBJECT

public:
    // Evaluates the entries that a load brought in; relative keys name files
    // from folder. Returns the project files that decoded only with
    // replacement characters.
    using Evaluate = std::function<QList<UndecodedFile>(ProjectListModel &list, const QString &folder)>;

    struct LoadResult {
        Result result = Result::ok(); // a failure changed nothing; its message names the list
        bool full = false; // lines were left out: the list holds no more entries
        QString undecodedReport; // what the user is told about undecodable files; empty when none
        bool group = false; // a group file: its projects make a new list without a file
        QString file; // the file that was read, absolute and native
        QStringList leftOut; // a group's projects that a compile list cannot hold
        std::optional<UndecodedFile> undecodedList; // the file itself had bytes without a character
    };

    // What the user is told about undecodable files once the entries that
    // loaded were evaluated: the list file first, then projects, in list
    // order. Empty when none.
    static QString undecodedReport(const LoadResult &loaded, QList<UndecodedFile> projects);

    // What a list file, or a group file standing for its projects, holds.
    struct Source {
        QString file; // absolute and native
        QString folder; // that relative keys name files from
        QList<CompileListLine> lines; // in file order, repeated keys included
        bool group = false; // its projects make a new list without a file
        std::optional<TextEncoding> encoding; // a list's; unset for a group
        std::optional<UndecodedFile> undecoded; // the file itself had bytes without a character
        std::optional<ListFileStamp> stamp; // a list's bytes as they were read
        QStringList leftOut; // a group's projects whose path no list key can hold
    };

    // Reads what path holds; a failure names the list and says why.
    static std::optional<Source> read(const QString &path, Result *failure);

    enum class SaveAnswer { Save, Discard, Cancel };
    enum class SaveOutcome { Saved, Cancelled, Failed };

    // startFolder stands for the folder of a list that has no file yet.
    explicit ListDocument(QString startFolder = QString(), QObject *parent = nullptr);

    ProjectListModel &model() { return *m_model; }
    const ProjectListModel &model() const { return *m_model; }

    // The list file, absolute and native; empty for a new list or a group's projects.
    const QString &fileName() const { return m_fileName; }
    // The folder that relative keys name files from.
    const QString &folder() const { return m_folder; }
    // How the list is written back: as it was read, else the legacy code page.
    TextEncoding encoding() const;
    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    // Reads a compile list, or the projects of a group file, in place of the
    // entries. The first line of a key makes its entry. Nothing changes when
    // the file is not there or cannot be read. Without evaluate the entries
    // are left for the caller to evaluate, and the report names only the file.
    LoadResult load(const QString &path, const Evaluate &evaluate);
    // Writes the entries to path, which becomes the list's file. The message
    // of a failure is the one for the user. A list that holds only part of
    // its file is never written over that file.
    Result save(const QString &path);

    // The list was cut at the limit when read and path is the file it came
    // from: saving there would lose the rest.
    bool holdsPartOf(const QString &path) const;
    // Path is the list's file and its bytes are no longer those that were
    // read or last saved: someone else changed it.
    bool changedSinceRead(const QString &path) const;
    // The list's file changed since it was read, and not in a way the user
    // has already chosen to keep the window's rows over.
    bool changeToOffer() const;
    // The user keeps the rows over the file as it is now; a save still asks.
    void passOverChange();

    // What add() returns for a key that a compile list cannot hold.
    static constexpr int kKeyDoesNotFit = -2;
    // The row of key, appended unless it is there; -1 when the list is full,
    // kKeyDoesNotFit when the key holds "=". A relative key names a file from
    // the list's folder.
    int add(const QString &key, const QString &text);
    // The projects of a group file, in its order; nothing when it cannot be read.
    std::optional<QStringList> groupProjects(const QString &path) const;
    void remove(const QList<int> &rows);
    void sort(int column, Qt::SortOrder order);
    // A new list: no entries, no file, not modified.
    void clear();

    // The answer to "save the list?" before a command that would drop it:
    // true when that command may go on. saveAs asks for a file and writes it.
    bool settleSaveQuestion(SaveAnswer answer, const std::function<SaveOutcome()> &saveAs);

signals:
    void modifiedChanged(bool modified);
    void fileNameChanged(const QString &fileName);

private:
    void setFileName(const QString &fileName);
    // Replaces the entries with lines, keys resolved against folder; false when the list filled up.
    bool fill(const QList<CompileListLine> &lines, const QString &folder);

    ProjectListModel *m_model;
    QString m_startFolder;
    QString m_fileName;
    QString m_folder;
    std::optional<TextEncoding> m_encoding; // unset: a new list
    bool m_modified = false;
    std::optional<ListFileStamp> m_stamp; // the file as read or last saved
    std::optional<ListFileStamp> m_passedOver; // a change the user chose not to read
    bool m_partial = false; // cut at the limit when read
};

} // namespace vbfleet
