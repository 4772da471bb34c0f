#include "app/MainToolbar.h"

#include "app/Icons.h"
#include "app/ViewToolButton.h"
#include "app/Twips.h"

#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>

namespace vbfleet {

namespace {
// Design sizes, in twips.
constexpr double kToolbarHeight = 525;
constexpr double kButtonWidth = 825;
constexpr double kBandMargin = 30;
} // namespace

MainToolbar::MainToolbar(QWidget *parent)
    : QFrame(parent)
    , m_tlbComp(new QToolBar(this))
{
    setObjectName(QStringLiteral("clbComp"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAccessibleName(QStringLiteral("ツールバー"));
    const int margin = twipsToPx(kBandMargin, parent);
    auto *band = new QHBoxLayout(this);
    band->setContentsMargins(margin, margin, margin, margin);

    m_tlbComp->setObjectName(QStringLiteral("tlbComp"));
    m_tlbComp->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tlbComp->setIconSize(QSize(16, 16));
    m_tlbComp->setMovable(false);
    m_tlbComp->setFloatable(false);
    m_tlbComp->setContentsMargins(0, 0, 0, 0);
    band->addWidget(m_tlbComp);
    band->addStretch(1);

    struct Button {
        const char *caption;
        const char *key;
        const char *image;
    };
    const Button buttons[] = {
        {"新規", "New", "New"},      {"開く", "Open", "Open"},    {"保存", "Save", "Save"},
        {nullptr, nullptr, nullptr}, {"追加", "Add", "Add"},      {"削除", "Delete", "Delete"},
        {nullptr, nullptr, nullptr}, {"選択", "SelComp", "Comp"}, {"自動判別", "AutoComp", "Comp"},
        {"全て", "AllComp", "Comp"}, {nullptr, nullptr, nullptr}, {"最新", "Refresh", "Refresh"},
        {"表示", "View", "View"},
    };
    for (const Button &b : buttons) {
        if (b.key == nullptr) {
            m_tlbComp->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QToolButton *button = nullptr;
        if (key == u"View")
            button = m_viewButton = new ViewToolButton(m_tlbComp);
        else
            button = new QToolButton(m_tlbComp);
        button->setObjectName(QStringLiteral("tlbComp_") + key);
        button->setProperty("key", key);
        button->setText(QString::fromUtf8(b.caption));
        button->setAccessibleName(QString::fromUtf8(b.caption));
        button->setIcon(icons::toolbar(QString::fromLatin1(b.image)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumSize(twipsToPx(kButtonWidth, parent), twipsToPx(kToolbarHeight, parent));
        button->setFocusPolicy(Qt::NoFocus);
        m_tlbComp->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, key] { emit buttonClicked(key); });
    }
    connect(m_viewButton, &ViewToolButton::dropDownClicked, this,
            [this] { emit buttonDropDown(QStringLiteral("View")); });
}

QToolButton *MainToolbar::button(const QString &key) const
{
    return m_tlbComp->findChild<QToolButton *>(QStringLiteral("tlbComp_") + key);
}

} // namespace vbfleet
