#include "app/ListPass.h"

#include "list/ListDocument.h"
#include "list/ProjectListModel.h"

#include <algorithm>
#include <numeric>

namespace vbfleet {

ListPass::ListPass(ListDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    connect(&m_pass, &BackgroundPass::statusesKnown, this, &ListPass::apply);
    connect(&m_pass, &BackgroundPass::ended, this, &ListPass::finish);
}

void ListPass::evaluate(const QList<int> &rows, const EvaluationOptions &options)
{
    const ProjectListModel &list = m_document.model();
    if (!isRunning())
        reset();
    for (const int row : rows) {
        if (row >= 0 && row < list.count())
            m_pending.insert(list.entryAt(row).key);
    }
    restart(options);
}

void ListPass::evaluateAll(const EvaluationOptions &options)
{
    QList<int> rows(m_document.model().count());
    std::iota(rows.begin(), rows.end(), 0);
    evaluate(rows, options);
}

void ListPass::restart(const EvaluationOptions &options)
{
    const ProjectListModel &list = m_document.model();
    std::vector<PassItem> items;
    m_passKeys.clear();
    // In list order, as the user sees the rows fill in.
    for (int row = 0; row < list.count() && m_passKeys.size() < size_t(m_pending.size()); ++row) {
        const ProjectEntry &entry = list.entryAt(row);
        if (!m_pending.contains(entry.key))
            continue;
        items.push_back(PassItem {fileToEvaluate(entry, m_document.folder()), entry.subItem(ExecutableTime)});
        m_passKeys.push_back(entry.key);
    }
    m_pass.start(std::move(items), options);
    emit progressed(0, m_pass.total());
}

void ListPass::apply(const std::vector<KnownStatus> &statuses)
{
    ProjectListModel &list = m_document.model();
    for (const KnownStatus &known : statuses) {
        const QString &key = m_passKeys[size_t(known.index)];
        m_pending.remove(key);
        // Removed while the pass ran.
        const int row = list.find(key);
        if (row < 0)
            continue;
        applyStatus(list, row, known.status);
        if (!known.status.referencedNames.isEmpty())
            m_referencing.insert(key, known.status.referencedNames);
        if (known.status.undecoded && m_found.undecoded.size() < PassResult::kUndecodedKept)
            m_undecodedKeys.append(key);
        notePassStatus(m_found, known.status);
    }
    emit progressed(m_pass.doneCount(), m_pass.total());
}

void ListPass::stop()
{
    m_pass.stop();
}

void ListPass::drop()
{
    m_dropping = true;
    m_pass.stop();
    m_dropping = false;
    reset();
}

void ListPass::reset()
{
    m_pending.clear();
    m_passKeys.clear();
    m_referencing.clear();
    m_found = PassResult();
    m_undecodedKeys.clear();
}

void ListPass::finish(bool stopped)
{
    if (m_dropping)
        return;
    ProjectListModel &list = m_document.model();
    ListPassEnd end;
    end.stopped = stopped;
    if (stopped) {
        // Nobody may compile on a mark that is older than the list's state.
        for (const QString &key : std::as_const(m_pending)) {
            const int row = list.find(key);
            if (row < 0)
                continue;
            ++end.notReached;
            list.setSubItem(row, StatusMark, QString());
            list.setIcon(row, EntryIcon::None);
        }
    } else if (!m_referencing.isEmpty()) {
        // Every executable time is known now.
        QList<std::pair<int, QStringList>> referencing;
        for (auto it = m_referencing.cbegin(); it != m_referencing.cend(); ++it) {
            if (const int row = list.find(it.key()); row >= 0)
                referencing.append({row, it.value()});
        }
        std::sort(referencing.begin(), referencing.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        markListedReferences(list, referencing);
    }
    // In list order, as a pass in the foreground met them.
    QList<std::pair<int, UndecodedFile>> undecoded;
    for (qsizetype i = 0; i < m_found.undecoded.size(); ++i)
        undecoded.append({list.find(m_undecodedKeys.value(i)), m_found.undecoded[i]});
    std::stable_sort(undecoded.begin(), undecoded.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[row, file] : undecoded)
        end.undecoded.append(file);
    end.unreadableFolders = m_found.unreadableFolders;
    reset();
    emit ended(end);
}

} // namespace vbfleet
