#include "gui/corvelo_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>

#include "app/status_texts.h"
#include "gui/about_dlg.h"
#include "gui/gui_texts.h"
#include "gui/hid_access.h"
#include "gui/status_pane.h"
#include "platform/process_flags.h"
#include "platform/trace.h"
#include "ui_corvelo_dlg.h"

// The resources live in a static library: name them once so that the linker keeps them.
static void init_orvelo_resources() {
    Q_INIT_RESOURCE(orvelo);
}

namespace orvelo {

namespace {

constexpr int kStatusPaneWhy = 1;
constexpr auto kLatestStart = std::chrono::milliseconds(500);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The PNG sizes only: the SVG is their source, and loading it would bring in Qt's SVG
// renderer at start-up for nothing.
QIcon app_icon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/res/orvelo-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon tab_image() {
    return QIcon(QStringLiteral(":/res/picture-tab.png"));
}

// The texts a pane shows in normal use: the panes are made wide enough for the longest, so
// that none is clipped. The language is chosen for the whole run before the window is built.
int widest_pane_text(const QFontMetrics& fm) {
    const Text ids[] = {Text::PortClosedAtStart, Text::PortOpen,        Text::PortError,
                        Text::PortClosed,        Text::DeviceConnected, Text::DeviceDisconnected,
                        Text::FirmwareStarted,   Text::FirmwareOk,      Text::FirmwareFail,
                        Text::PictureStarted,    Text::PictureOk,       Text::PictureFail};
    int widest = 0;
    for (Text id : ids) widest = std::max(widest, fm.horizontalAdvance(qs(text(id))));
    widest = std::max(widest, fm.horizontalAdvance(qs(text(Text::PictureRunning, 100))));
    widest = std::max(widest, fm.horizontalAdvance(qs(text(Text::FirmwareRunning, 100))));
    for (GuiText id : {GuiText::DeviceNoPermission, GuiText::WhyDeviceFailed, GuiText::WhyRefused,
                       GuiText::WhyNoReply, GuiText::WhyFileUnusable, GuiText::WhyStopped,
                       GuiText::FirmwareNoLink, GuiText::CommandNoLink})
        widest = std::max(widest, fm.horizontalAdvance(qs(gui_text(id))));
    return widest;
}

}  // namespace

CorveloDlg::CorveloDlg(const GuiOptions& options, QWidget* parent)
    : QMainWindow(parent), m_options(options), m_ui(std::make_unique<Ui::CorveloDlg>()) {
    init_orvelo_resources();
    g_isChinese = options.chinese ? 1 : 0;
    m_ui->setupUi(this);
    setWindowIcon(app_icon());
    setWindowTitle(QStringLiteral("QUORVANE"));
    setAcceptDrops(true);
    m_hub = std::make_unique<CorveloHub>(*this);
    CreateMenuBar();
    CreateTabs();
    CreateStatusBar();
    m_firmwareDlg = new CommPort_dlg(this);
    // The design's dialog ends on Esc; the window runs the same shutdown as its close box.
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
    m_aboutAction = help->addAction(qs(gui_text(GuiText::AboutItem)));
    m_aboutAction->setMenuRole(QAction::AboutRole);
    connect(m_aboutAction, &QAction::triggered, this, &CorveloDlg::OnAbout);
}

void CorveloDlg::CreateTabs() {
    QTabWidget* tab = m_ui->m_tab;
    m_picturePage = new m_dlg1(tab);
    m_iconPage = new m_dlg2(tab);
    tab->addTab(m_picturePage, qs(text(Text::TabPicture)));
    if (m_options.testPage) {
        tab->addTab(m_iconPage, qs(gui_text(GuiText::TestTab)));
    } else {
        // Created, never shown: the design keeps the test page out of the tab control.
        m_iconPage->hide();
    }
    m_picturePage->m_hMainWnd = m_hub->MainWindow();
    m_iconPage->m_hMainWnd = m_hub->MainWindow();
    tab->setCurrentIndex(0);
    UpdateTabImages(0);
    connect(tab, &QTabWidget::currentChanged, this, &CorveloDlg::OnTabSelChange);
    connect(m_picturePage, &m_dlg1::pictureRefused, this, &CorveloDlg::OnPictureRefused);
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
    progress->setAccessibleName(qs(gui_text(GuiText::ProgressName)));
    auto* holder = new QHBoxLayout(m_panes[3]);
    holder->setContentsMargins(0, 2, 0, 2);
    holder->addWidget(progress);
    m_panes[0]->setText(qs(text(Text::PortClosedAtStart)));

    const int pane = widest_pane_text(m_panes[0]->fontMetrics()) + 24;
    setMinimumWidth(std::max(minimumSizeHint().width(), kStatusPanes * pane + 24));
    if (width() < minimumWidth()) resize(minimumWidth(), height());
}

void CorveloDlg::Start(const HubOptions& hubOptions) {
    if (m_started || m_shutDown) return;
    m_started = true;
    m_hub->Start(hubOptions);
    if (m_options.chinese) {
        // The hub starts in English, as the design's window does; --chinese asks otherwise.
        g_isChinese = 1;
        SetPaneText(kStatusPaneLink, text(Text::PortClosedAtStart));
    }
    if (!m_options.serialDevice.empty()) {
        // After the window is up, so that a failure's message box has a window to sit on.
        QTimer::singleShot(0, this, [this] {
            if (!m_shutDown) m_hub->OpenSerialPort(m_options.serialDevice);
        });
    }
}

void CorveloDlg::StartAfterFirstPaint(const HubOptions& hubOptions) {
    m_pendingHubOptions = hubOptions;
    m_startPending = true;
    // A window that is never painted (started minimised, say) still gets its link.
    QTimer::singleShot(kLatestStart, this, [this] {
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
    if (m_shutDown) return;
    m_shutDown = true;
    g_exitRequested = 1;
    hide();
    m_picturePage->StopAnimation();
    // Stops the worker and the HID link and joins them, serving their last records meanwhile.
    if (m_started) m_hub->Stop();
    emit shutDownFinished();
}

void CorveloDlg::RequestClose() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && w->isModal()) w->close();
    }
    close();
    ShutDown();
}

void CorveloDlg::closeEvent(QCloseEvent* event) {
    ShutDown();
    event->accept();
}

void CorveloDlg::SetPaneText(int pane, const std::string& textUtf8) {
    if (pane < 0 || pane >= kStatusPanes) return;
    QLabel* label = m_panes[static_cast<size_t>(pane)];
    label->setText(qs(textUtf8));
    label->setToolTip(label->text());
    // The reason of the last failure belongs to it alone.
    if (pane == kStatusPaneTransfer) m_panes[kStatusPaneWhy]->clear();
}

void CorveloDlg::OnTransferEnded(const TransferEnd& end) {
    GuiText why;
    switch (end.outcome) {
        case TransferOutcome::Ok:
            return;
        case TransferOutcome::DeviceFailed:
            why = GuiText::WhyDeviceFailed;
            break;
        case TransferOutcome::Refused:
            why = GuiText::WhyRefused;
            break;
        case TransferOutcome::NoReply:
            why = GuiText::WhyNoReply;
            break;
        case TransferOutcome::FileUnusable:
            why = GuiText::WhyFileUnusable;
            break;
        case TransferOutcome::Stopped:
            why = GuiText::WhyStopped;
            break;
        default:
            return;
    }
    // Pane 2 says that it failed, in the device tool's words; pane 1, otherwise unused, why.
    SetPaneText(kStatusPaneWhy, gui_text(why));
}

void CorveloDlg::OnRequestDropped(uint32_t code, DropReason reason) {
    // The design drops a firmware request without a link silently; the user pressed "send"
    // and should learn why nothing happens.
    if (code == CMY_MESSAGE_2 && reason == DropReason::NoLink)
        SetPaneText(kStatusPaneTransfer, gui_text(GuiText::FirmwareNoLink));
}

void CorveloDlg::OnLinkChanged(const LinkState& state) {
    if (state.hidConnected || m_accessCheckQueued) return;
    // Outside the record's handling: the HID link's thread is waiting for it to finish.
    m_accessCheckQueued = true;
    QTimer::singleShot(0, this, &CorveloDlg::CheckHidAccess);
}

void CorveloDlg::OnCommandSent(uint8_t, bool sent) {
    if (!sent) SetPaneText(kStatusPaneTransfer, gui_text(GuiText::CommandNoLink));
}

void CorveloDlg::SetProgress(int position) {
    m_ui->m_progress->setValue(std::clamp(position, 0, 100));
}

void CorveloDlg::ShowMessage(const std::string& textUtf8) {
    if (m_shutDown) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("orvelo"), qs(textUtf8), QMessageBox::Ok,
                    this);
    box.exec();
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
    if (id != ID_MENU_UPDATE || m_shutDown) return;
    const size_t count = m_hub->PortCount();
    for (size_t i = 0; i < count && i < m_firmwareDlg->m_comNames.size(); ++i)
        m_firmwareDlg->m_comNames[i] = qs(m_hub->PortName(i));
    if (count < m_firmwareDlg->m_comNames.size()) m_firmwareDlg->m_comNames[count].clear();
    m_firmwareDlg->m_hMainWnd = m_hub->MainWindow();
    m_firmwareDlg->exec();
}

void CorveloDlg::OnAbout() {
    if (m_shutDown) return;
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

void CorveloDlg::OnPictureRefused(const QString& reason) {
    const QString line = qs(gui_text(GuiText::PictureRefused)).arg(reason);
    SetPaneText(kStatusPaneTransfer, line.toStdString());
}

void CorveloDlg::CheckHidAccess() {
    m_accessCheckQueued = false;
    if (m_shutDown || m_hub->Link().hidConnected) return;
    if (PaneText(kStatusPaneLink) != qs(text(Text::DeviceDisconnected))) return;
    const std::optional<HidRefusal> refusal = refused_hid_device();
    if (!refusal) return;
    SetPaneText(kStatusPaneLink, gui_text(GuiText::DeviceNoPermission));
    if (!refusal->permission || m_udevFixOffered) return;
    m_udevFixOffered = true;
    const QString body = udev_fix_text(qs(refusal->path), qs(refusal->message));
    auto* box = new QMessageBox(QMessageBox::Information, qs(gui_text(GuiText::UdevFixTitle)), body,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("udevFixBox"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not blocking: the window goes on working (over a serial port, say) while it is shown.
    box->open();
}

void CorveloDlg::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void CorveloDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    m_ui->m_tab->setCurrentWidget(m_picturePage);
    m_picturePage->OpenPicture(urls.first().toLocalFile());
}

}  // namespace orvelo
