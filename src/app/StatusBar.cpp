#include "app/StatusBar.h"

#include "app/Twips.h"
#include "list/ListDocument.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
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

void StatusPanel::setDesignWidth(int px)
{
    m_designWidth = px;
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    updateGeometry();
}

QSize StatusPanel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (m_designWidth >= 0)
        hint.setWidth(qMax(m_designWidth, hint.width()));
    return hint;
}

QSize StatusPanel::minimumSizeHint() const
{
    // A fixed panel never shrinks below its text; a stretching one does, and
    // shortens its text instead.
    return m_designWidth >= 0 ? sizeHint() : QLabel::minimumSizeHint();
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
        panel->setDesignWidth(widthPx);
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
    // Before "Save", so that the unsaved mark keeps its place at the end.
    bar->m_progress = new QProgressBar(bar);
    bar->m_progress->setObjectName(QStringLiteral("Progress"));
    bar->m_progress->setAccessibleName(StatusBar::tr("進行状況"));
    bar->m_progress->setTextVisible(true);
    bar->m_progress->setAlignment(Qt::AlignCenter);
    bar->m_progress->setFixedWidth(qMax(
        px(2400),
        bar->m_progress->fontMetrics().horizontalAdvance(progressText(32767, 32767, 100 * 3600 * 1000)) + px(240)));
    bar->m_progress->hide();
    bar->m_layout->insertWidget(bar->m_layout->count() - 1, bar->m_progress, 0);
    bar->m_clock = new QTimer(bar);
    bar->m_clock->setInterval(1000);
    connect(bar->m_clock, &QTimer::timeout, bar, &StatusBar::showProgressText);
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

QString StatusBar::progressText(int done, int total, qint64 elapsedMs)
{
    const qint64 seconds = elapsedMs / 1000;
    const QString clock = seconds >= 3600
        ? QStringLiteral("%1:%2:%3")
              .arg(seconds / 3600)
              .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
              .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 / %2  %3").arg(done).arg(total).arg(clock);
}

void StatusBar::startProgress(int total)
{
    endProgress();
    setProgress(0, total);
}

void StatusBar::setProgress(int done, int total)
{
    if (!m_progress)
        return;
    if (m_progress->isHidden()) {
        m_since.start();
        m_clock->start();
        m_progress->show();
    }
    m_done = done;
    m_total = total;
    // A maximum of 0 would make the bar a busy indicator.
    m_progress->setMaximum(qMax(total, 1));
    m_progress->setValue(qBound(0, done, qMax(total, 1)));
    showProgressText();
}

void StatusBar::endProgress()
{
    if (!m_progress)
        return;
    m_clock->stop();
    m_progress->hide();
    m_progress->reset();
}

bool StatusBar::showsProgress() const
{
    return m_progress && !m_progress->isHidden();
}

void StatusBar::showProgressText()
{
    // The text is set whole: QProgressBar's %v and %m cannot carry the clock.
    m_progress->setFormat(progressText(m_done, m_total, m_since.elapsed()));
}

} // namespace vbfleet
