#pragma once

#include <QFrame>
#include <QString>

class QToolBar;
class QToolButton;

namespace vbfleet {

class ViewToolButton;

// The band container clbComp with the toolbar tlbComp. Buttons are known by
// their key ("New", "Open" … "View"); "View" has a drop-down arrow.
class MainToolbar : public QFrame {
    Q_OBJECT

public:
    explicit MainToolbar(QWidget *parent);

    QToolBar *toolBar() const { return m_tlbComp; }
    // nullptr for an unknown key.
    QToolButton *button(const QString &key) const;
    ViewToolButton *viewButton() const { return m_viewButton; }

signals:
    void buttonClicked(const QString &key);
    void buttonDropDown(const QString &key);

private:
    QToolBar *m_tlbComp;
    ViewToolButton *m_viewButton = nullptr;
};

} // namespace vbfleet
