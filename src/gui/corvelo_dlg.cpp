#include "gui/corvelo_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "app/texts/window_texts.h"
#include "gui/about_dlg.h"
#include "gui/gui_texts.h"
#include "gui/picture_preview.h"
#include "gui/qt_settings.h"
#include "gui/status_pane.h"
#include "platform/trace.h"
#include "ui_corvelo_dlg.h"

// The resources live in a static library: name them once so that the linker keeps them.
static void init_orvelo_resources() {
    Q_INIT_RESOURCE(orvelo);
}

namespace orvelo {

namespace {

// Wide enough that a short message keeps its title readable beside the title bar's buttons.
constexpr int kMessageMinWidth = 320;

// The PNG sizes only: the SVG is their source, and loading it would bring in Qt's SVG
// renderer at start-up for nothing.
QIcon app_icon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/res/orvelo-%1.png").arg(size), QSize(size, size));
    return icon;
}

// The tab image at 24 and, for screens of twice the density, at 48 pixels.
QIcon tab_image() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/res/picture-tab.png"), QSize(24, 24));
    icon.addFile(QStringLiteral(":/res/picture-tab-48.png"), QSize(48, 48));
    return icon;
}

}  // namespace

CorveloDlg::CorveloDlg(const GuiOptions& options, QWidget* parent)
    : CorveloDlg(options, std::make_unique<gui::QtSettings>(), parent) {}

CorveloDlg::CorveloDlg(const GuiOptions& options, std::unique_ptr<Settings> settings,
                       QWidget* parent)
    : QMainWindow(parent),
      m_options(options),
      m_ui(std::make_unique<Ui::CorveloDlg>()),
      m_session(*this, options, std::move(settings)) {
    init_orvelo_resources();
    m_ui->setupUi(this);
    setWindowIcon(app_icon());
    setWindowTitle(QStringLiteral("QUORVANE"));
    CreateMenuBar();
    CreateTabs();
    CreateStatusBar();
    m_firmwareDlg = new CommPort_dlg(this);
    model().Show();
    // The design's dialog ends on Esc; the window runs the same steps as its close box.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

CorveloDlg::~CorveloDlg() {
    ShutDown();
}

void CorveloDlg::CreateMenuBar() {
    QMenu* popMenu1 = m_ui->m_menuBar->addMenu(qs(text(Text::MenuUpdate)));
    m_updateAction = popMenu1->addAction(qs(text(Text::MenuUpdate)));
    connect(m_updateAction, &QAction::triggered, this, [this] { OnMenuCommand(ID_MENU_UPDATE); });
    // X11 and Wayland give a program no system menu to extend: the About item lives in a
    // help menu of the menu bar.
    QMenu* help = m_ui->m_menuBar->addMenu(qs(gui_text(GuiText::HelpMenu)));
    m_aboutAction = help->addAction(qs(window_text(WindowText::AboutItem)));
    m_aboutAction->setMenuRole(QAction::AboutRole);
    connect(m_aboutAction, &QAction::triggered, this, &CorveloDlg::OnAbout);
}

void CorveloDlg::CreateTabs() {
    QTabWidget* tab = m_ui->m_tab;
    m_picturePage = new m_dlg1(model(), m_options.simulateDevice, tab);
    m_iconPage = new m_dlg2(model(), tab);
    tab->addTab(m_picturePage, qs(text(Text::TabPicture)));
    if (m_options.testPage) {
        tab->addTab(m_iconPage, qs(window_text(WindowText::TestTab)));
    } else {
        // Created, never shown: the design keeps the test page out of the tab control.
        m_iconPage->hide();
    }
    tab->setCurrentIndex(0);
    UpdateTabImages(0);
    connect(tab, &QTabWidget::currentChanged, this, &CorveloDlg::OnTabSelChange);
}

void CorveloDlg::CreateStatusBar() {
    QStatusBar* bar = m_ui->m_statusBar;
    for (int i = 0; i < kStatusPanes; ++i) {
        auto* pane = new StatusPane(bar);
        pane->setObjectName(QStringLiteral("m_pane%1").arg(i));
        bar->addWidget(pane, 1);
        m_panes[static_cast<size_t>(i)] = pane;
    }
    QProgressBar* progress = m_ui->m_progress;
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setAccessibleName(qs(page_text(PageText::ProgressName)));
    auto* holder = new QHBoxLayout(m_panes[kStatusPaneProgress]);
    holder->setContentsMargins(0, 2, 0, 2);
    holder->addWidget(progress);

    const QFontMetrics fm = m_panes[0]->fontMetrics();
    const int pane =
        widest_pane_text([&](const std::string& s) { return fm.horizontalAdvance(qs(s)); }) + 24;
    setMinimumWidth(std::max(minimumSizeHint().width(), kStatusPanes * pane + 24));
    if (width() < minimumWidth()) resize(minimumWidth(), height());
}

void CorveloDlg::Start(const HubOptions& hubOptions) {
    m_session.Start(hubOptions);
}

void CorveloDlg::StartAfterFirstPaint(const HubOptions& hubOptions,
                                      std::chrono::milliseconds latest) {
    m_pendingHubOptions = hubOptions;
    m_startPending = true;
    // A window that is never painted (started minimised, say) still gets its link.
    QTimer::singleShot(latest, this, [this] {
        if (m_startPending) {
            m_startPending = false;
            Start(m_pendingHubOptions);
        }
    });
}

bool CorveloDlg::event(QEvent* event) {
    if (event->type() == QEvent::Paint && m_startPending) {
        m_startPending = false;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] { Start(m_pendingHubOptions); });
    }
    return QMainWindow::event(event);
}

void CorveloDlg::ShutDown() {
    if (m_session.IsShutDown()) return;
    m_session.ShutDown([this] { hide(); });
    emit shutDownFinished();
}

void CorveloDlg::RequestClose() {
    m_session.CloseWithoutAsking();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && w->isModal()) w->close();
    }
    close();
    ShutDown();
}

void CorveloDlg::closeEvent(QCloseEvent* event) {
    // Esc, the close box and the window manager all come here.
    if (!m_session.MayClose()) {
        event->ignore();
        return;
    }
    ShutDown();
    event->accept();
}

void CorveloDlg::SetPaneText(int pane, const std::string& textUtf8) {
    if (pane < 0 || pane >= kStatusPanes) return;
    QLabel* label = m_panes[static_cast<size_t>(pane)];
    label->setText(qs(textUtf8));
    label->setToolTip(label->text());
}

void CorveloDlg::SetProgress(int position) {
    m_ui->m_progress->setValue(std::clamp(position, 0, 100));
}

void CorveloDlg::SetNote(const std::string& textUtf8) {
    m_picturePage->SetNote(qs(textUtf8));
}

void CorveloDlg::SetEnabled(PageControl control, bool enabled) {
    switch (control) {
        case PageControl::OpenPicture:
            m_picturePage->OpenButton()->setEnabled(enabled);
            break;
        case PageControl::SendPicture:
            m_picturePage->SendButton()->setEnabled(enabled);
            break;
        case PageControl::Drop:
            setAcceptDrops(enabled);
            break;
        case PageControl::SendFirmware:
            m_firmwareDlg->SetSendEnabled(enabled);
            break;
        case PageControl::Choices:
            m_picturePage->SetChoicesEnabled(enabled);
            break;
        case PageControl::Format:
            m_picturePage->FormatButton()->setEnabled(enabled);
            m_iconPage->SetFormatEnabled(enabled);
            break;
        case PageControl::kCount:
            break;
    }
}

void CorveloDlg::ShowFrame(const PictureCanvas& frame) {
    m_picturePage->Preview()->SetFrame(frame);
}

void CorveloDlg::WatchDeviceScreen(sim::DeviceModel& device) {
    m_session.WatchDeviceScreen(device);
}

void CorveloDlg::ShowChoices(const PictureChoices& choices) {
    m_picturePage->ShowChoices(choices);
}

void CorveloDlg::ShowDeviceScreen(const PictureCanvas& screen) {
    m_picturePage->DeviceScreen()->SetFrame(screen);
}

void CorveloDlg::ShowMessage(const std::string& textUtf8) {
    if (IsShutDown()) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("orvelo"), qs(textUtf8), QMessageBox::Ok,
                    this);
    // QMessageBox sizes itself to its text; a spacer in its grid keeps it wide enough.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(kMessageMinWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
            grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

bool CorveloDlg::AskYesNo(const std::string& question) {
    if (IsShutDown()) return false;
    QMessageBox box(QMessageBox::Question, QStringLiteral("orvelo"), qs(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("questionBox"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CorveloDlg::OfferDeviceAccessFix(const std::string& title, const std::string& textUtf8) {
    if (IsShutDown()) return;
    auto* box =
        new QMessageBox(QMessageBox::Information, qs(title), qs(textUtf8), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("udevFixBox"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not blocking: the window goes on working (over a serial port, say) while it is shown.
    box->open();
}

void CorveloDlg::RunLater(std::function<void()> fn) {
    // Safe from any thread; a wake-up already on its way runs this call too, and a window
    // gone by then drops the wake-up with its events.
    bool wake = false;
    {
        std::lock_guard lock(m_laterMutex);
        wake = m_later.empty();
        m_later.push_back(std::move(fn));
    }
    if (wake) QMetaObject::invokeMethod(this, "RunPendingLater", Qt::QueuedConnection);
}

void CorveloDlg::RunPendingLater() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(m_laterMutex);
        calls.swap(m_later);
    }
    for (auto& call : calls) call();
}

QString CorveloDlg::PaneText(int pane) const {
    if (pane < 0 || pane >= kStatusPanes) return {};
    return m_panes[static_cast<size_t>(pane)]->text();
}

QProgressBar* CorveloDlg::ProgressBar() const {
    return m_ui->m_progress;
}

void CorveloDlg::OnMenuCommand(int id) {
    trace("ffff=%d\r\n", id);
    if (id != ID_MENU_UPDATE || IsShutDown()) return;
    m_firmwareDlg->SetPortNames(m_session.PortNames());
    m_firmwareDlg->m_hMainWnd = m_session.MainWindow();
    m_firmwareDlg->exec();
}

void CorveloDlg::OnAbout() {
    if (IsShutDown()) return;
    CAboutDlg about(this);
    about.exec();
}

void CorveloDlg::OnTabSelChange(int selected) {
    UpdateTabImages(selected);
    trace("CurSel=%d\r\n", selected);
}

void CorveloDlg::UpdateTabImages(int selected) {
    QTabWidget* tab = m_ui->m_tab;
    for (int i = 0; i < tab->count(); ++i)
        tab->setTabIcon(i, i == selected ? tab_image() : QIcon());
}

namespace {

// The local file a drag carries, if it carries one.
QString dragged_file(const QMimeData* mime) {
    if (!mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().first().isLocalFile())
        return {};
    return mime->urls().first().toLocalFile();
}

}  // namespace

void CorveloDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (dragged_file(event->mimeData()).isEmpty()) return;
    // A copy: the file stays where it is, whatever the page makes of it.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CorveloDlg::dropEvent(QDropEvent* event) {
    const QString path = dragged_file(event->mimeData());
    if (path.isEmpty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_ui->m_tab->setCurrentWidget(m_picturePage);
    m_picturePage->OpenPicture(path);
}

}  // namespace orvelo
