#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

class QHBoxLayout;
class QProgressBar;
class QTimer;

namespace vbfleet {

class ListDocument;

// One keyed panel of a status bar. Its enabled state can carry meaning (the
// "Save" panel's is whether the list has unsaved changes), so it is kept
// apart from the bar's.
class StatusPanel : public QLabel {
    Q_OBJECT

public:
    enum class Bevel { None, Inset, Raised };

    StatusPanel(QString key, QWidget *parent = nullptr);
    QString key() const { return m_key; }
    void setBevel(Bevel bevel);
    // A panel that does not stretch: at least its design width, wider when
    // its text needs it, so that a count is never cut.
    void setDesignWidth(int px);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Long paths are shortened in the middle so both ends stay readable;
    // the tooltip then shows them whole.
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool elided() const;

    QString m_key;
    int m_designWidth = -1; // -1: the panel stretches
};

// A status bar made of keyed panels, each fixed or stretching.
class StatusBar : public QWidget {
    Q_OBJECT

public:
    explicit StatusBar(QWidget *parent = nullptr);

    StatusPanel *addPanel(const QString &key, const QString &text, int widthPx, int minWidthPx, bool stretch,
                          StatusPanel::Bevel bevel, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    StatusPanel *panel(const QString &key) const;

    // The window's two bars as designed: stbVB with the compiler path in
    // "VBPath", and stbComp with "Count", "FileName", "Info" and "Save".
    static StatusBar *createCompilerBar(QWidget *parent);
    static StatusBar *createMainBar(QWidget *parent);

    // "FileName" and "Save" show the document's file and its unsaved
    // changes from now on; the panels hold no state of their own.
    void showDocument(const ListDocument *document);

    // A bar before "Save" for the progress of a run or an evaluation pass:
    // done of total, and the time since it was shown. Hidden until then.
    // setProgress shows it when it is hidden, with the clock from zero.
    void startProgress(int total);
    void setProgress(int done, int total);
    void endProgress();
    bool showsProgress() const;
    QProgressBar *progressBar() const { return m_progress; }
    // "3 / 10  0:42": the bar's text.
    static QString progressText(int done, int total, qint64 elapsedMs);

private:
    void showProgressText();

    QHBoxLayout *m_layout;
    QProgressBar *m_progress = nullptr;
    QTimer *m_clock = nullptr;
    QElapsedTimer m_since;
    int m_done = 0;
    int m_total = 0;
};

} // namespace vbfleet
