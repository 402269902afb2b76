#include "gui/picture_page.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <system_error>

#include "gui/file_chooser.h"
#include "gui/gui_texts.h"
#include "gui/page_texts.h"
#include "gui/picture_preview.h"
#include "picture/jpeg/jpeg_encoder.h"
#include "picture/picture_file.h"
#include "platform/file/atomic_file.h"
#include "platform/process_flags.h"
#include "platform/trace.h"
#include "ui_picture_page.h"

namespace orvelo {

namespace {

// The busy cursor for as long as a picture is being read, converted and written.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Paths reach the picture code as UTF-8; a name that is not valid UTF-8 keeps its bytes.
std::string local_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

m_dlg1::m_dlg1(QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::m_dlg1>()),
      m_fileChooser(&gui::system_file_chooser()),
      m_picture([this](const PictureCanvas& frame, uint16_t) { PostFrame(frame); }) {
    m_ui->setupUi(this);
    connect(m_ui->openPictureButton, &QPushButton::clicked, this, &m_dlg1::OnOpenPicture);
    connect(m_ui->sendPictureButton, &QPushButton::clicked, this, &m_dlg1::OnSendPicture);
    connect(m_ui->syncTimeButton, &QPushButton::clicked, this,
            [this] { OnRequest(CMY_MESSAGE_103); });
    connect(m_ui->formatButton, &QPushButton::clicked, this,
            [this] { OnRequest(CMY_MESSAGE_102); });
    connect(m_ui->pictureOrTimeButton, &QPushButton::clicked, this,
            [this] { OnRequest(CMY_MESSAGE_105); });
    // "Button6" has no action: it keeps its place and its caption only.
    OnInitDialog();
}

m_dlg1::~m_dlg1() {
    // Before any member goes: the animation thread posts to this page.
    EndAnimation();
}

void m_dlg1::OnInitDialog() {
    trace("OnInitDialog\r\n");
    m_ui->pictureKindCombo->clear();
    m_ui->pictureKindCombo->addItem(gui::page_text(gui::PageText::PowerOnPicture));
    m_ui->pictureKindCombo->addItem(gui::page_text(gui::PageText::PlayLoopPicture));
    m_ui->pictureKindCombo->setCurrentIndex(1);
    m_ui->openPictureButton->setText(gui::page_text(gui::PageText::OpenPicture));
    m_ui->sendPictureButton->setText(gui::page_text(gui::PageText::SendPicture));
    m_ui->syncTimeButton->setText(gui::page_text(gui::PageText::SyncTime));
    m_ui->pictureOrTimeButton->setText(gui::page_text(gui::PageText::PictureOrTime));
    m_ui->formatButton->setText(gui::page_text(gui::PageText::Format));
    m_ui->preview->SetFrame(*m_picture.m_pCanvas);
}

void m_dlg1::SetFileChooser(gui::FileChooser* chooser) {
    m_fileChooser = chooser != nullptr ? chooser : &gui::system_file_chooser();
}

gui::PicturePreview* m_dlg1::Preview() const {
    return m_ui->preview;
}

void m_dlg1::OnOpenPicture() {
    const QString path = m_fileChooser->ChooseFileToOpen(this, gui::picture_file_filters());
    if (path.isEmpty()) return;
    OpenPicture(path);
}

bool m_dlg1::OpenPicture(const QString& path) {
    switch (picture_kind(local_path(path))) {
        case PictureKind::kJpeg:
            return OpenJpeg(path);
        case PictureKind::kGif:
            return OpenGif(path);
        case PictureKind::kOther:
            break;
    }
    const QString separator = g_isChinese.load() != 0 ? QStringLiteral("：") : QStringLiteral(": ");
    Refuse(gui::page_text(gui::PageText::NotAPictureName) + separator + QFileInfo(path).fileName());
    return false;
}

// The conversion's steps in an order that keeps everything as it was until the new picture
// is known to be good and "jpg.bin" holds it: only then does a playing animation stop.
bool m_dlg1::OpenJpeg(const QString& path) {
    BusyCursor busy;
    auto canvas = std::make_unique<PictureCanvas>();
    const ConversionResult result = decode_jpeg_to_canvas(local_path(path), *canvas);
    if (!result.ok) {
        Refuse(result.refusal);
        return false;
    }
    if (PictureRefusal why; !encode_canvas_jpeg(kPictureFileName, *canvas, why.output)) {
        why.kind = RefusalKind::kCannotWrite;
        Refuse(why);
        return false;
    }
    EndAnimation();
    {
        std::lock_guard<std::mutex> lock(m_picture.m_canvasLock);
        *m_picture.m_pCanvas = *canvas;
    }
    m_ui->preview->SetFrame(*canvas);
    emit pictureOpened(path);
    return true;
}

bool m_dlg1::OpenGif(const QString& path) {
    BusyCursor busy;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    const ConversionResult result = read_gif_picture(local_path(path), *bytes);
    if (!result.ok) {
        Refuse(result.refusal);
        return false;
    }
    if (PictureRefusal why;
        !replace_file_atomically(kPictureFileName, bytes->data(), bytes->size(), why.output)) {
        why.kind = RefusalKind::kCannotWrite;
        Refuse(why);
        return false;
    }
    // One writer of the canvas at a time: the earlier animation has ended (joined) before the
    // new one starts, and the new one begins its pass on white.
    EndAnimation();
    m_picture.m_strGifPath = local_path(path);
    m_picture.m_gifData = std::move(bytes);
    try {
        m_picture.m_pGifThread = std::thread([this] { gif_animation_thread(m_picture); });
    } catch (const std::system_error& e) {
        // "jpg.bin" already holds the GIF; only the preview cannot play it.
        PictureRefusal why;
        why.kind = RefusalKind::kAnimationFailed;
        why.system = e.what();
        Refuse(why);
        return false;
    }
    emit pictureOpened(path);
    return true;
}

void m_dlg1::Refuse(const QString& reason) {
    emit pictureRefused(reason);
}

void m_dlg1::Refuse(const PictureRefusal& why) {
    Refuse(QString::fromStdString(refusal_words(why, ui_language())));
}

void m_dlg1::StopAnimation() {
    EndAnimation();
}

void m_dlg1::EndAnimation() {
    stop_gif_picture(m_picture);
    std::lock_guard<std::mutex> lock(m_mailbox.lock);
    m_mailbox.frame.reset();
}

void m_dlg1::PostFrame(const PictureCanvas& frame) {
    auto copy = std::make_unique<PictureCanvas>(frame);
    bool ask = false;
    {
        std::lock_guard<std::mutex> lock(m_mailbox.lock);
        m_mailbox.frame.swap(copy);
        ask = !m_mailbox.deliveryAsked;
        m_mailbox.deliveryAsked = true;
    }
    // A queued call: the frame is painted on the GUI thread, and this thread goes on at once.
    if (ask) QMetaObject::invokeMethod(this, &m_dlg1::ShowPostedFrame, Qt::QueuedConnection);
}

void m_dlg1::ShowPostedFrame() {
    std::unique_ptr<PictureCanvas> frame;
    {
        std::lock_guard<std::mutex> lock(m_mailbox.lock);
        frame.swap(m_mailbox.frame);
        m_mailbox.deliveryAsked = false;
    }
    if (frame) m_ui->preview->SetFrame(*frame);
}

void m_dlg1::OnSendPicture() {
    // The slot on the device: 1 the power-on picture, 2 a file of the picture loop.
    const uint8_t slot = static_cast<uint8_t>(m_ui->pictureKindCombo->currentIndex() + 1);
    notify_main_window(m_hMainWnd, CMY_MESSAGE_16, &slot, 1);
}

void m_dlg1::OnRequest(uint32_t code) {
    const uint8_t gLocal_Buffer[2] = {0, 0};
    notify_main_window(m_hMainWnd, code, gLocal_Buffer, sizeof gLocal_Buffer);
}

}  // namespace orvelo
