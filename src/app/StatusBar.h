#pragma once

#include <QLabel>
#include <QWidget>

class QHBoxLayout;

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

protected:
    // Long paths are shortened in the middle so both ends stay readable;
    // the tooltip then shows them whole.
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool elided() const;

    QString m_key;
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

private:
    QHBoxLayout *m_layout;
};

} // namespace vbfleet
