#pragma once

#include "evaluation/BackgroundPass.h"
#include "text/TextCodec.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace vbfleet {

class ListDocument;

// How a pass over the list's entries ended.
struct ListPassEnd {
    bool stopped = false;
    // Entries the pass had not reached when it was stopped; they were left
    // without a mark or a picture.
    qsizetype notReached = 0;
    // Project files that decoded only with replacement characters, in list order.
    QList<UndecodedFile> undecoded;
    QStringList unreadableFolders; // each once, in the order met
};

// The window's evaluation of its entries in the background. Each result
// lands on the entry it was asked for, by its key, however the rows were
// sorted, removed or added meanwhile. A new request while a pass runs starts
// over on the entries asked for and those the pass had not reached yet.
class ListPass : public QObject {
    Q_OBJECT

public:
    explicit ListPass(ListDocument &document, QObject *parent = nullptr);

    void evaluate(const QList<int> &rows, const EvaluationOptions &options);
    void evaluateAll(const EvaluationOptions &options);
    // The entries not reached lose their mark; ended() follows at once.
    void stop();
    // Forgets the pass and changes no entry, for a list that goes away.
    void drop();

    bool isRunning() const { return m_pass.isRunning(); }
    qsizetype doneCount() const { return m_pass.doneCount(); }
    qsizetype total() const { return m_pass.total(); }
    BackgroundPass &background() { return m_pass; }

signals:
    void progressed(qsizetype done, qsizetype total);
    void ended(const vbfleet::ListPassEnd &end);

private:
    void restart(const EvaluationOptions &options);
    void apply(const std::vector<KnownStatus> &statuses);
    void finish(bool stopped);
    void reset();

    ListDocument &m_document;
    BackgroundPass m_pass;
    QSet<QString> m_pending; // keys asked for and not yet evaluated
    std::vector<QString> m_passKeys; // of the pass's items, by index
    // Keys and the names they reference, for the comparison at the end.
    QHash<QString, QStringList> m_referencing;
    PassResult m_found; // of every pass since the request that began the run
    QStringList m_undecodedKeys; // beside m_found.undecoded
    bool m_dropping = false;
};

} // namespace vbfleet
