#include "app/frmComp.h"

#include "app/Icons.h"
#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "app/ViewToolButton.h"
#include "build/LogModel.h"
#include "list/ProjectListModel.h"
#include "services/CompileLogWriter.h"
#include "services/FileSystem.h"
#include "services/Messages.h"
#include "services/PathService.h"
#include "services/Settings.h"
#include "services/SettingsStore.h"
#include "services/TextCodec.h"
#include "services/ui/RecentFileList.h"
#include "services/ui/SplitterLayout.h"
#include "services/ui/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace vbfleet {

namespace {
// Design sizes of the window, in twips.
constexpr double kClientWidth = 8595;
constexpr double kClientHeight = 7350;
constexpr double kBandHeight = 585;
constexpr double kToolbarHeight = 525;
constexpr double kButtonWidth = 825;
constexpr double kStbVBHeight = 390;
constexpr double kStbCompHeight = 360;
constexpr double kSplitterHeight = 45;

const char *const kButtonKeys[10]
    = {"New", "Open", "Save", "Add", "Delete", "SelComp", "AutoComp", "AllComp", "Refresh", "View"};

// The client area: it reports its resizes so the window can lay itself out.
class ClientArea : public QWidget {
public:
    ClientArea(QWidget *parent, std::function<void()> onResize)
        : QWidget(parent)
        , m_onResize(std::move(onResize))
    {
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_onResize(); }

private:
    std::function<void()> m_onResize;
};
} // namespace

frmComp::frmComp(const AppContext &context, QWidget *parent)
    : QMainWindow(parent)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("frmComp"));
    setWindowTitle(m_ctx.title);
    setWindowIcon(icons::window());
    createControls();
    // Today's fonts need more room than the design sizes gave the toolbar.
    const int width = std::max(px(kClientWidth), m_tlbComp->sizeHint().width() + px(120));
    resize(width, px(kClientHeight) + menuBar()->sizeHint().height());
}

frmComp::~frmComp() = default;

int frmComp::px(double twips) const
{
    return twipsToPx(twips, this);
}

double frmComp::twips(int px) const
{
    return pxToTwips(px, this);
}

void frmComp::createControls()
{
    m_client = new ClientArea(this, [this] {
        dockBars();
        LayoutWindow();
    });
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    createToolbar();
    createStatusBars();
    createLists();
    createMenus();
}

void frmComp::createToolbar()
{
    m_clbComp = new QFrame(m_client);
    m_clbComp->setObjectName(QStringLiteral("clbComp"));
    m_clbComp->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    m_clbComp->setAccessibleName(QStringLiteral("ツールバー"));
    auto *band = new QHBoxLayout(m_clbComp);
    band->setContentsMargins(px(30), px(30), px(30), px(30));

    m_tlbComp = new QToolBar(m_clbComp);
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
        QToolButton *button = key == u"View" ? new ViewToolButton(m_tlbComp) : new QToolButton(m_tlbComp);
        button->setObjectName(QStringLiteral("tlbComp_") + key);
        button->setProperty("key", key);
        button->setText(QString::fromUtf8(b.caption));
        button->setAccessibleName(QString::fromUtf8(b.caption));
        button->setIcon(icons::toolbar(QString::fromLatin1(b.image)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumSize(px(kButtonWidth), px(kToolbarHeight));
        button->setFocusPolicy(Qt::NoFocus);
        m_tlbComp->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, key] { tlbComp_ButtonClick(key); });
        if (auto *view = qobject_cast<ViewToolButton *>(button))
            connect(view, &ViewToolButton::dropDownClicked, this, [this, key] { tlbComp_ButtonDropDown(key); });
    }
}

void frmComp::createStatusBars()
{
    using Bevel = StatusPanel::Bevel;
    m_stbVB = new StatusBar(m_client);
    m_stbVB->setObjectName(QStringLiteral("stbVB"));
    m_stbVB->setAccessibleName(QStringLiteral("VBのパス"));
    m_stbVB->addPanel(QString(), QStringLiteral("VBのパス"), px(1440), px(1440), false, Bevel::Raised, Qt::AlignCenter);
    m_stbVB->addPanel(QStringLiteral("VBPath"), QString(), px(6750), px(1440), true, Bevel::Inset);
    m_stbVB->resize(px(8235), px(kStbVBHeight));

    m_stbComp = new StatusBar(m_client);
    m_stbComp->setObjectName(QStringLiteral("stbComp"));
    m_stbComp->setAccessibleName(QStringLiteral("ステータスバー"));
    m_stbComp->addPanel(QStringLiteral("Count"), QString(), px(1440), px(1440), false, Bevel::Inset);
    m_stbComp->addPanel(QStringLiteral("FileName"), QString(), px(3165), px(1440), true, Bevel::Inset);
    m_stbComp->addPanel(QStringLiteral("Info"), QString(), px(3165), px(1440), true, Bevel::Inset);
    m_stbComp->addPanel(QStringLiteral("Save"), QStringLiteral("保存"), px(500), px(500), false, Bevel::None,
                        Qt::AlignCenter);
}

void frmComp::createLists()
{
    m_projects = new ProjectListModel(this);
    m_projects->setDecorationProvider([](EntryIcon icon) -> QVariant { return icons::entry(icon); });
    m_lsvProject = new ProjectListView(m_projects, m_client);
    m_lsvProject->setObjectName(QStringLiteral("lsvProject"));
    m_lsvProject->setAccessibleName(QStringLiteral("プロジェクト一覧"));
    m_lsvProject->setColumnWidths({px(2800), px(600), px(3000), px(2000), px(1440), px(2000)});
    connect(m_lsvProject, &ProjectListView::rightButtonPressed, this, &frmComp::onProjectRightButton);
    connect(m_lsvProject, &ProjectListView::mouseReleased, this, [this] { UpdateCommandState(); });
    connect(m_lsvProject, &ProjectListView::headerClicked, this, &frmComp::SortProjectsByColumn);
    connect(m_lsvProject, &ProjectListView::filesDropped, this, &frmComp::AddDroppedProjects);

    m_picVS = new QWidget(m_client);
    m_picVS->setObjectName(QStringLiteral("picVS"));
    m_picVS->setAccessibleName(QStringLiteral("分割バー"));
    m_picVS->setCursor(Qt::SizeVerCursor);

    m_log = new LogModel(this);
    m_lsvlog = new QTreeView(m_client);
    m_lsvlog->setObjectName(QStringLiteral("lsvlog"));
    m_lsvlog->setAccessibleName(QStringLiteral("ログ"));
    m_lsvlog->setModel(m_log);
    m_lsvlog->setRootIsDecorated(false);
    m_lsvlog->setUniformRowHeights(true);
    m_lsvlog->setItemsExpandable(false);
    m_lsvlog->setAllColumnsShowFocus(true);
    m_lsvlog->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lsvlog->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lsvlog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lsvlog->setContextMenuPolicy(Qt::PreventContextMenu);
    m_lsvlog->header()->setStretchLastSection(false);
    m_lsvlog->header()->resizeSection(0, px(2000));
    m_lsvlog->header()->resizeSection(1, px(2000));
    m_lsvlog->header()->resizeSection(2, px(1440));
    QPalette palette = m_lsvlog->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    m_lsvlog->setPalette(palette);
    m_lsvlog->viewport()->installEventFilter(this);
}

QAction *frmComp::addItem(QMenu *menu, std::vector<QAction *> &group, const QString &name, int index,
                          const QString &caption, const QKeySequence &shortcut)
{
    QAction *item = nullptr;
    if (caption == u"-") {
        item = menu->addSeparator();
    } else {
        item = menu->addAction(caption);
        if (!shortcut.isEmpty()) {
            // Shown in the menu; the window's own shortcut runs it, after the
            // menu's preparation has decided whether it is enabled.
            item->setShortcut(shortcut);
            item->setShortcutContext(Qt::WidgetShortcut);
        }
    }
    item->setObjectName(name + u'_' + QString::number(index));
    group.push_back(item);
    return item;
}

void frmComp::addShortcut(const QKeySequence &keys, std::function<void()> prepare, QAction *item)
{
    auto *shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [prepare, item] {
        prepare();
        if (item->isEnabled() && item->isVisible())
            item->trigger();
    });
}

void frmComp::createMenus()
{
    auto group = [this](QMenu *menu, std::vector<QAction *> &items, const QString &name,
                        std::initializer_list<std::pair<QString, QKeySequence>> entries, void (frmComp::*click)(int)) {
        int index = 0;
        for (const auto &[caption, keys] : entries) {
            QAction *item = addItem(menu, items, name, index, caption, keys);
            connect(item, &QAction::triggered, this, [this, click, index] { (this->*click)(index); });
            ++index;
        }
    };
    const QString sep = QStringLiteral("-");

    m_mnuFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    group(m_mnuFile, m_mnuF, QStringLiteral("mnuF"),
          {{QStringLiteral("新規作成(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N)},
           {QStringLiteral("開く(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O)},
           {sep, {}},
           {QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S)},
           {sep, {}},
           {QStringLiteral("VBのパス"), {}},
           {sep, {}},
           {QString(), {}},
           {QString(), {}},
           {QString(), {}},
           {QString(), {}},
           {QString(), {}},
           {sep, {}},
           {QStringLiteral("終了(&X)"), QKeySequence(Qt::CTRL | Qt::Key_Q)}},
          &frmComp::mnuF_Click);
    connect(m_mnuFile, &QMenu::aboutToShow, this, &frmComp::PrepareFileMenu);

    m_mnuEdit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    m_mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    group(m_mnuEdit, m_mnuE, QStringLiteral("mnuE"),
          {{QStringLiteral("追加(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A)},
           {QStringLiteral("削除(&D)"), QKeySequence(Qt::Key_Delete)},
           {sep, {}},
           {QStringLiteral("ログクリア"), {}}},
          &frmComp::mnuE_Click);
    connect(m_mnuEdit, &QMenu::aboutToShow, this, &frmComp::PrepareEditMenu);

    m_mnuCompile = menuBar()->addMenu(QStringLiteral("コンパイル(&C)"));
    m_mnuCompile->setObjectName(QStringLiteral("mnuCompile"));
    group(m_mnuCompile, m_mnuC, QStringLiteral("mnuC"),
          {{QStringLiteral("選択プロジェクト(&S)"), {}},
           {QStringLiteral("更新日時で自動判別(&A)"), {}},
           {sep, {}},
           {QStringLiteral("全てコンパイル"), {}}},
          &frmComp::mnuC_Click);
    connect(m_mnuCompile, &QMenu::aboutToShow, this, &frmComp::PrepareCompileMenu);

    m_mnuView = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    m_mnuView->setObjectName(QStringLiteral("mnuView"));
    group(m_mnuView, m_mnuV, QStringLiteral("mnuV"),
          {{QStringLiteral("ツールバー(&T)"), {}},
           {QStringLiteral("ステータスバー(&S)"), {}},
           {sep, {}},
           {QStringLiteral("大きいアイコン(&G)"), {}},
           {QStringLiteral("小さいアイコン(&M)"), {}},
           {QStringLiteral("一覧(&L)"), {}},
           {QStringLiteral("詳細(&D)"), {}},
           {sep, {}},
           {QStringLiteral("最新情報に更新(&R)"), QKeySequence(Qt::Key_F5)}},
          &frmComp::mnuV_Click);
    for (int i : {0, 1, 3, 4, 5, 6})
        m_mnuV[size_t(i)]->setCheckable(true);
    connect(m_mnuView, &QMenu::aboutToShow, this, &frmComp::PrepareViewMenu);

    m_mnuHelp = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    group(m_mnuHelp, m_mnuH, QStringLiteral("mnuH"), {{QStringLiteral("バージョン情報(&A)"), {}}},
          &frmComp::mnuH_Click);

    // Never in the menu bar: the context menu of a selected entry.
    m_mnuPopup = new QMenu(QStringLiteral("ポップアップ"), this);
    m_mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    group(m_mnuPopup, m_mnuP, QStringLiteral("mnuP"),
          {{QStringLiteral("追加"), {}}, {QStringLiteral("削除"), {}}, {sep, {}}, {QStringLiteral("コンパイル"), {}}},
          &frmComp::mnuP_Click);

    addShortcut(
        QKeySequence(Qt::CTRL | Qt::Key_N), [this] { PrepareFileMenu(); }, m_mnuF[0]);
    addShortcut(
        QKeySequence(Qt::CTRL | Qt::Key_O), [this] { PrepareFileMenu(); }, m_mnuF[1]);
    addShortcut(
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { PrepareFileMenu(); }, m_mnuF[3]);
    addShortcut(
        QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { PrepareFileMenu(); }, m_mnuF[13]);
    addShortcut(
        QKeySequence(Qt::CTRL | Qt::Key_A), [this] { PrepareEditMenu(); }, m_mnuE[0]);
    addShortcut(
        QKeySequence(Qt::Key_Delete), [this] { PrepareEditMenu(); }, m_mnuE[1]);
    addShortcut(
        QKeySequence(Qt::Key_F5), [this] { PrepareViewMenu(); }, m_mnuV[8]);
}

void frmComp::dockBars()
{
    const int width = m_client->width();
    const int bandHeight = std::max(px(kBandHeight), m_clbComp->sizeHint().height());
    m_clbComp->setGeometry(0, 0, width, bandHeight);
    const int statusHeight = px(kStbCompHeight);
    m_stbComp->setGeometry(0, m_client->height() - statusHeight, width, statusHeight);
}

StatusPanel *frmComp::panel(const QString &key) const
{
    if (key == u"VBPath")
        return m_pnlVBPath ? m_pnlVBPath : m_stbVB->panel(key);
    return m_stbComp->panel(key);
}

QToolButton *frmComp::toolButton(const QString &key) const
{
    return m_tlbComp->findChild<QToolButton *>(QStringLiteral("tlbComp_") + key);
}

QAction *frmComp::menuItem(const QString &group, int index) const
{
    const std::vector<QAction *> *items = nullptr;
    if (group == u"mnuF")
        items = &m_mnuF;
    else if (group == u"mnuE")
        items = &m_mnuE;
    else if (group == u"mnuC")
        items = &m_mnuC;
    else if (group == u"mnuV")
        items = &m_mnuV;
    else if (group == u"mnuH")
        items = &m_mnuH;
    else if (group == u"mnuP")
        items = &m_mnuP;
    if (items == nullptr || index < 0 || size_t(index) >= items->size())
        return nullptr;
    return (*items)[size_t(index)];
}

QMenu *frmComp::menu(const QString &name) const
{
    return findChild<QMenu *>(name);
}

// ---------------------------------------------------------------- load

void frmComp::Form_Load()
{
    m_settings = std::make_unique<SettingsStore>(m_ctx.settingsFile);
    m_settings->setSection(m_ctx.exeName);

    const QString codePage = readSetting(*m_settings, Setting::CodePage).toString();
    const bool codePageKnown = TextCodec::configure(codePage);

    const QByteArray geometry = readSetting(*m_settings, Setting::Geometry).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    // The client area gets its size from the window's layout; it is needed now.
    layout()->activate();
    dockBars();

    setViewMode(ViewMode(readSetting(*m_settings, Setting::View).toInt()));

    const int vposDefault = int(std::lround(twips(m_client->width()))) / 2;
    double vpos = readSetting(*m_settings, Setting::VPos, vposDefault).toDouble();
    if (vpos > twips(m_client->height()))
        vpos = vposDefault;

    m_clbComp->setVisible(readSetting(*m_settings, Setting::ToolBar).toBool());
    m_stbComp->setVisible(readSetting(*m_settings, Setting::StatusBar).toBool());
    const QString candidate = readSetting(*m_settings, Setting::VBPath).toString();
    const QString cwd = QDir::toNativeSeparators(QDir::currentPath());
    m_prjPath = readSetting(*m_settings, Setting::PrjPath, cwd).toString();
    m_listPath = readSetting(*m_settings, Setting::ListPath, cwd).toString();

    m_recent = std::make_unique<RecentFileList>(*m_settings);
    m_recent->setSection(m_ctx.exeName);
    for (int i = 7; i <= 11; ++i)
        m_recent->attachMenuItem(m_mnuF[size_t(i)]);

    m_splitter = std::make_unique<SplitterLayout>();
    m_splitter->setBar(m_picVS);
    m_splitter->setUpper(m_lsvProject);
    m_splitter->setLower(m_lsvlog);
    m_splitter->setBarHeight(kSplitterHeight);
    m_splitter->setBarTop(vpos);

    m_pnlVBPath = m_stbVB->panel(QStringLiteral("VBPath"));
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i] = toolButton(QString::fromLatin1(kButtonKeys[i]));
    m_viewButton = qobject_cast<ViewToolButton *>(m_buttons[9]);
    m_pnlCount = m_stbComp->panel(QStringLiteral("Count"));
    m_pnlFileName = m_stbComp->panel(QStringLiteral("FileName"));
    m_pnlInfo = m_stbComp->panel(QStringLiteral("Info"));
    m_pnlSave = m_stbComp->panel(QStringLiteral("Save"));

    setListModified(false);

    show();
    LayoutWindow();
    repaintNow();

    m_runNumber = 0;

    if (!codePageKnown)
        message(msg::unknownCodePage(codePage, TextCodec::name()), mb::Exclamation);

    if (candidate.isEmpty() || !fs::isFile(candidate)) {
        message(msg::kNoCompiler, mb::Exclamation);
        m_pnlVBPath->clear();
        ChooseCompilerPath();
    } else {
        m_pnlVBPath->setText(candidate);
    }

    if (!m_ctx.commandLine.isEmpty())
        LoadCompileList(m_ctx.commandLine);

    m_logWriter = std::make_unique<CompileLogWriter>();
    m_logWriter->setFile(QDir(m_ctx.programFolder).filePath(QStringLiteral("compile.log")), m_ctx.logFallbackFolder);

    UpdateCommandState();
    appendLogRow(LogRow {});
}

void frmComp::ChooseCompilerPath()
{
    m_dlgComp.flags = fd::HideReadOnly | fd::PathMustExist | fd::FileMustExist;
    m_dlgComp.filter = QStringLiteral("VisualBasic | vb?.exe");
    m_dlgComp.title = QStringLiteral("Visual Basicの指定");
    m_dlgComp.fileName.clear();
    const QString current = compilerPath();
    m_dlgComp.initialDir = !current.isEmpty() && fs::isFile(current) ? PathService::folderOf(current)
                                                                     : QDir::toNativeSeparators(QDir::currentPath());
    if (m_ctx.dialogs->runFileDialog(this, m_dlgComp, FileDialogMode::Open))
        m_pnlVBPath->setText(m_dlgComp.fileName);
    UpdateCommandState();
}

// ---------------------------------------------------------------- closing

void frmComp::Exit()
{
    if (m_runDepth > 0) {
        // Finish the project in hand, then close once the run has wound down.
        m_exitRequested = true;
        m_compiling = false;
        return;
    }
    m_programClose = true;
    close();
}

void frmComp::closeEvent(QCloseEvent *event)
{
    if (m_programClose) {
        Form_Unload();
        event->accept();
        return;
    }
    if (m_compiling) {
        if (message(msg::kStopQuestion, mb::YesNo | mb::Information) == mb::Yes)
            m_compiling = false;
        event->ignore();
        return;
    }
    if (m_runDepth > 0) {
        // A stopped run is still winding down; it must not lose its window.
        showHint(QStringLiteral("コンパイルの終了を待っています"));
        event->ignore();
        return;
    }
    if (!QuerySaveCompileList()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmComp::Form_Unload()
{
    if (m_unloaded || !m_settings)
        return;
    m_unloaded = true;
    writeSetting(*m_settings, Setting::View, int(viewMode()));
    writeSetting(*m_settings, Setting::VPos, float(m_splitter->barTop()));
    writeSetting(*m_settings, Setting::ToolBar, !m_clbComp->isHidden());
    writeSetting(*m_settings, Setting::StatusBar, !m_stbComp->isHidden());
    writeSetting(*m_settings, Setting::VBPath, compilerPath());
    writeSetting(*m_settings, Setting::PrjPath, m_prjPath);
    writeSetting(*m_settings, Setting::ListPath, m_listPath);
    writeSetting(*m_settings, Setting::Geometry, saveGeometry());
    m_recent->save();
    m_settings->sync();
}

void frmComp::activateFromAnotherInstance()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- helpers

int frmComp::message(const QString &prompt, int flags)
{
    return m_ctx.dialogs->messageBox(this, prompt, flags, m_ctx.exeName);
}

void frmComp::repaintNow()
{
    if (isVisible())
        repaint();
}

bool frmComp::listModified() const
{
    return m_pnlSave && m_pnlSave->isEnabled();
}

void frmComp::setListModified(bool modified)
{
    m_pnlSave->setEnabled(modified);
}

QString frmComp::compilerPath() const
{
    return panel(QStringLiteral("VBPath"))->text();
}

bool frmComp::compilerUsable() const
{
    const QString path = compilerPath();
    return !path.isEmpty() && fs::isFile(path);
}

QString frmComp::fileName() const
{
    return m_stbComp->panel(QStringLiteral("FileName"))->text();
}

QString frmComp::logPath() const
{
    return m_logWriter ? m_logWriter->path() : QString();
}

bool frmComp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lsvlog->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::RightButton) {
            onLogRightButton(e->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vbfleet
