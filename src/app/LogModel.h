#pragma once

#include "services/Result.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <vector>

namespace vbfleet {

// One row of the log list: blank, a header per compiled project, or one
// message line of the compiler's output.
struct LogRow {
    enum class Kind { Blank, Header, Message };
    Kind kind = Kind::Blank;
    QString key;
    QString name; // column 1: the project path of a header
    QString date; // column 2: when the project's turn began
    QString comment; // column 3: how the turn ended, or the message
    bool failed = false; // a row of a project that was not built
    QString project {}; // the project path a message row belongs to; its names resolve against its folder
};

// The log list's rows in the order they were added. Appending never touches
// the rows before, so the view does not re-lay-out as the log grows.
class LogModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit LogModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_rows.size()); }
    const LogRow &rowAt(int row) const { return m_rows[size_t(row)]; }
    int append(LogRow row);
    int appendBlank() { return append(LogRow {}); }
    // Row with this key, or -1 (for instance after the log was cleared).
    int find(const QString &key) const;
    void setComment(int row, const QString &comment);
    void setFailed(int row);
    void clear();

    // The rows as text, one line per row and its columns parted by tabs;
    // empty columns at a row's end are left off, so a blank row is an
    // empty line. Lines end in lineEnd, the last one too.
    QString rowsText(const QList<int> &rows, QStringView lineEnd = u"\n") const;
    QString allRowsText(QStringView lineEnd) const;

private:
    std::vector<LogRow> m_rows;
    QHash<QString, int> m_index;
};

// Writes text as UTF-8 into a file beside path and puts it in path's place
// only once all of it is on the disk: a full disk leaves the file that was
// there, never half of the new one.
Result writeTextFile(const QString &path, const QString &text);

} // namespace vbfleet
