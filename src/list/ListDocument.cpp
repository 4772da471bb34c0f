#include "list/ListDocument.h"

#include "list/ProjectKey.h"
#include "project/ProjectGroup.h"
#include "services/PathService.h"
#include "text/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vbfleet {

ListDocument::ListDocument(QString startFolder, QObject *parent)
    : QObject(parent)
    , m_model(new ProjectListModel(this))
    , m_startFolder(std::move(startFolder))
    , m_folder(m_startFolder)
{
}

TextEncoding ListDocument::encoding() const
{
    // Taken when asked: the code page is configured after the document exists.
    return m_encoding.value_or(TextCodec::legacyEncoding());
}

void ListDocument::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void ListDocument::setFileName(const QString &fileName)
{
    if (m_fileName == fileName)
        return;
    m_fileName = fileName;
    emit fileNameChanged(fileName);
}

bool ListDocument::fill(const QList<CompileListLine> &lines, const QString &folder)
{
    m_model->clear();
    bool full = false;
    for (const CompileListLine &line : lines) {
        if (m_model->find(line.key) >= 0)
            continue;
        if (m_model->append(line.key, line.text, projectFileOfKey(line.key, folder)) < 0)
            full = true;
    }
    return !full;
}

std::optional<ListDocument::Source> ListDocument::read(const QString &path, Result *failure)
{
    const auto fail = [&](const QString &message) {
        if (failure != nullptr)
            *failure = Result::failure(message);
        return std::nullopt;
    };
    // A folder or a device is there but is no list: that is said with the reason.
    if (!QFileInfo::exists(path))
        return fail(msg::noSuchFile(path));
    Source source;
    // Absolute now: the recent list keeps the path for later runs.
    source.file = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    source.folder = QFileInfo(source.file).absolutePath();
    if (isProjectGroup(source.file)) {
        const std::optional<QStringList> projects = readProjectGroup(source.file, &source.undecoded);
        if (!projects)
            return fail(msg::cannotReadList(source.file, QString()));
        source.group = true;
        source.lines.reserve(projects->size());
        for (const QString &project : *projects) {
            if (!fitsCompileListKey(project))
                source.leftOut.append(project);
            else
                source.lines.append({project, PathService::fileNameOf(project)});
        }
        return source;
    }
    QString reason;
    ListFileStamp stamp;
    const std::optional<DecodedText> content = readCompileList(source.file, &reason, &stamp);
    if (!content)
        return fail(msg::cannotReadList(source.file, reason));
    source.lines = parseCompileList(content->text);
    source.encoding = content->encoding;
    source.stamp = stamp;
    if (!content->lossless)
        source.undecoded = UndecodedFile {source.file, content->encoding};
    return source;
}

ListDocument::LoadResult ListDocument::load(const QString &path, const Evaluate &evaluate)
{
    LoadResult loaded;
    // Read before anything changes: a list that cannot be read must not
    // become the current file, or the next Save would overwrite it.
    const std::optional<Source> source = read(path, &loaded.result);
    if (!source)
        return loaded;
    loaded.group = source->group;
    loaded.file = source->file;
    loaded.leftOut = source->leftOut;
    loaded.full = !fill(source->lines, source->folder);
    m_folder = source->folder;
    m_encoding = source->encoding;
    m_stamp = source->stamp;
    m_passedOver.reset();
    m_partial = loaded.full && !source->group;
    loaded.undecodedList = source->undecoded;
    const QList<UndecodedFile> undecoded = evaluate ? evaluate(*m_model, m_folder) : QList<UndecodedFile>();
    // A group's projects are a new list: a Save asks for a compile list's
    // name and never writes over the group.
    setFileName(source->group ? QString() : source->file);
    setModified(source->group);
    loaded.undecodedReport = undecodedReport(loaded, undecoded);
    return loaded;
}

QString ListDocument::undecodedReport(const LoadResult &loaded, QList<UndecodedFile> projects)
{
    // Once per load: the file first, then the projects that it named. Only
    // a list can be saved back, and not as it is.
    if (loaded.undecodedList)
        projects.prepend(*loaded.undecodedList);
    if (projects.isEmpty())
        return QString();
    return undecodedFilesMessage(projects, loaded.undecodedList && !loaded.group);
}

Result ListDocument::save(const QString &path)
{
    QList<CompileListLine> lines;
    lines.reserve(m_model->count());
    for (int row = 0; row < m_model->count(); ++row)
        lines.append({m_model->entryAt(row).key, m_model->entryAt(row).text});
    const auto failed = [&path](const QString &why) {
        return Result::failure(QCoreApplication::translate("vbfleet", "コンパイルリストを保存できませんでした(") + path
                               + QStringLiteral(")\n") + why);
    };
    if (holdsPartOf(path))
        return failed(msg::listHoldsPart(m_fileName, ProjectListModel::kMaxEntries));
    ListFileStamp stamp;
    const Result written = writeCompileListFile(path, lines, encoding(), &stamp);
    if (!written)
        return failed(written.message());
    m_stamp = stamp;
    m_passedOver.reset();
    m_partial = false;
    setFileName(path);
    setModified(false);
    return Result::ok();
}

bool ListDocument::holdsPartOf(const QString &path) const
{
    return m_partial && !m_fileName.isEmpty() && QFileInfo(path) == QFileInfo(m_fileName);
}

bool ListDocument::changedSinceRead(const QString &path) const
{
    if (!m_stamp || m_fileName.isEmpty() || QFileInfo(path) != QFileInfo(m_fileName))
        return false;
    // A list that is gone is written again without a question.
    const std::optional<ListFileStamp> now = ListFileStamp::read(m_fileName);
    return now && !now->sameContent(*m_stamp);
}

bool ListDocument::changeToOffer() const
{
    if (!changedSinceRead(m_fileName))
        return false;
    const std::optional<ListFileStamp> now = ListFileStamp::read(m_fileName);
    return !(now && m_passedOver && now->sameContent(*m_passedOver));
}

void ListDocument::passOverChange()
{
    m_passedOver = ListFileStamp::read(m_fileName);
}

int ListDocument::add(const QString &key, const QString &text)
{
    if (!fitsCompileListKey(key))
        return kKeyDoesNotFit;
    const int row = m_model->find(key);
    if (row >= 0)
        return row;
    return m_model->append(key, text, projectFileOfKey(key, m_folder));
}

std::optional<QStringList> ListDocument::groupProjects(const QString &path) const
{
    return readProjectGroup(path);
}

void ListDocument::remove(const QList<int> &rows)
{
    m_model->removeEntries(rows);
    setModified(true);
}

void ListDocument::sort(int column, Qt::SortOrder order)
{
    m_model->sort(column, order);
}

void ListDocument::clear()
{
    m_model->clear();
    m_folder = m_startFolder;
    m_encoding.reset();
    m_stamp.reset();
    m_passedOver.reset();
    m_partial = false;
    setFileName(QString());
    setModified(false);
}

bool ListDocument::settleSaveQuestion(SaveAnswer answer, const std::function<SaveOutcome()> &saveAs)
{
    switch (answer) {
    case SaveAnswer::Cancel:
        return false;
    case SaveAnswer::Save:
        // The user wanted the changes kept: unless they were written, the
        // command that asked (New, Open, close, Exit) does not go on.
        return saveAs && saveAs() == SaveOutcome::Saved;
    case SaveAnswer::Discard:
        setModified(false);
        return true;
    }
    return true;
}

} // namespace vbfleet
