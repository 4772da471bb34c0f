#include "app/StatusBar.h"

#include "app/Twips.h"
#include "list/ListDocument.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <utility>

namespace vbfleet {

namespace {
// Assistive technology should meet our bar as a status bar, as it does the
// toolkit's own, and not as an anonymous pane.
QAccessibleInterface *accessibleStatusBar(const QString &className, QObject *object)
{
    if (object != nullptr && object->isWidgetType()
        && className == QLatin1String(StatusBar::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StatusBar);
    return nullptr;
}
} // namespace

StatusPanel::StatusPanel(QString key, QWidget *parent)
    : QLabel(parent)
    , m_key(std::move(key))
{
    setTextFormat(Qt::PlainText);
    setMargin(2);
}

bool StatusPanel::elided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

bool StatusPanel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        if (elided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    if (!elided()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect().adjusted(margin(), 0, -margin(), 0);
    // The frame alone; the label's own text would be drawn unelided.
    QFrame::paintEvent(event); // NOLINT(bugprone-parent-virtual-call)
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void StatusPanel::setBevel(Bevel bevel)
{
    switch (bevel) {
    case Bevel::None:
        setFrameStyle(QFrame::NoFrame);
        break;
    case Bevel::Inset:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    case Bevel::Raised:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    }
}

StatusBar::StatusBar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    static const bool installed = [] {
        QAccessible::installFactory(accessibleStatusBar);
        return true;
    }();
    Q_UNUSED(installed);
}

StatusPanel *StatusBar::addPanel(const QString &key, const QString &text, int widthPx, int minWidthPx, bool stretch,
                                 StatusPanel::Bevel bevel, Qt::Alignment alignment)
{
    auto *panel = new StatusPanel(key, this);
    // The key names the panel for the program; a screen reader reads what
    // the panel shows, which is its text while no accessible name is set.
    panel->setObjectName(key);
    panel->setText(text);
    panel->setBevel(bevel);
    panel->setAlignment(alignment);
    panel->setMinimumWidth(minWidthPx);
    if (stretch) {
        // A long path must not widen the bar: the panel takes the room it is given.
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        panel->resize(widthPx, panel->height());
        m_layout->addWidget(panel, 1);
    } else {
        panel->setFixedWidth(widthPx);
        m_layout->addWidget(panel, 0);
    }
    return panel;
}

namespace {
using Bevel = StatusPanel::Bevel;
} // namespace

StatusBar *StatusBar::createCompilerBar(QWidget *parent)
{
    const auto px = [parent](double twips) { return twipsToPx(twips, parent); };
    auto *bar = new StatusBar(parent);
    bar->setObjectName(QStringLiteral("stbVB"));
    bar->setAccessibleName(QCoreApplication::translate("vbfleet", "VBのパス"));
    bar->addPanel(QString(), QCoreApplication::translate("vbfleet", "VBのパス"), px(1440), px(1440), false,
                  Bevel::Raised, Qt::AlignCenter);
    bar->addPanel(QStringLiteral("VBPath"), QString(), px(6750), px(1440), true, Bevel::Inset);
    bar->resize(px(8235), px(390));
    return bar;
}

StatusBar *StatusBar::createMainBar(QWidget *parent)
{
    const auto px = [parent](double twips) { return twipsToPx(twips, parent); };
    auto *bar = new StatusBar(parent);
    bar->setObjectName(QStringLiteral("stbComp"));
    bar->setAccessibleName(QCoreApplication::translate("vbfleet", "ステータスバー"));
    bar->addPanel(QStringLiteral("Count"), QString(), px(1440), px(1440), false, Bevel::Inset);
    bar->addPanel(QStringLiteral("FileName"), QString(), px(3165), px(1440), true, Bevel::Inset);
    bar->addPanel(QStringLiteral("Info"), QString(), px(3165), px(1440), true, Bevel::Inset);
    bar->addPanel(QStringLiteral("Save"), QCoreApplication::translate("vbfleet", "保存"), px(500), px(500), false,
                  Bevel::None, Qt::AlignCenter);
    return bar;
}

StatusPanel *StatusBar::panel(const QString &key) const
{
    for (StatusPanel *p : findChildren<StatusPanel *>(Qt::FindDirectChildrenOnly)) {
        if (p->key() == key)
            return p;
    }
    return nullptr;
}

void StatusBar::showDocument(const ListDocument *document)
{
    StatusPanel *fileName = panel(QStringLiteral("FileName"));
    StatusPanel *save = panel(QStringLiteral("Save"));
    connect(document, &ListDocument::fileNameChanged, fileName, &StatusPanel::setText);
    connect(document, &ListDocument::modifiedChanged, save, &StatusPanel::setEnabled);
    fileName->setText(document->fileName());
    save->setEnabled(document->isModified());
}

} // namespace vbfleet
