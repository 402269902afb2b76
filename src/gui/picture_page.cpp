#include "gui/picture_page.h"

#include <QFile>
#include <QGuiApplication>

#include "app/picture_page_model.h"
#include "app/texts/page_texts.h"
#include "gui/file_chooser.h"
#include "gui/gui_texts.h"
#include "gui/picture_preview.h"
#include "gui/wrapped_label.h"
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

}  // namespace

m_dlg1::m_dlg1(PicturePageModel& model, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::m_dlg1>()),
      m_model(model),
      m_fileChooser(&gui::system_file_chooser()) {
    m_ui->setupUi(this);
    OnInitDialog();
    connect(m_ui->openPictureButton, &QPushButton::clicked, this, &m_dlg1::OnOpenPicture);
    connect(m_ui->sendPictureButton, &QPushButton::clicked, this,
            [this] { m_model.SendPicture(); });
    connect(m_ui->syncTimeButton, &QPushButton::clicked, this, [this] { m_model.SyncTime(); });
    connect(m_ui->formatButton, &QPushButton::clicked, this, [this] { m_model.Format(); });
    connect(m_ui->pictureOrTimeButton, &QPushButton::clicked, this,
            [this] { m_model.PictureOrTime(); });
    connect(m_ui->pictureKindCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_model.ChoosePictureKind(index); });
    // "Button6" has no action: it keeps its place and its caption only.
}

m_dlg1::~m_dlg1() = default;

void m_dlg1::OnInitDialog() {
    trace("OnInitDialog\r\n");
    m_ui->pictureKindCombo->clear();
    m_ui->pictureKindCombo->addItem(qs(page_text(PageText::PowerOnPicture)));
    m_ui->pictureKindCombo->addItem(qs(page_text(PageText::PlayLoopPicture)));
    m_ui->pictureKindCombo->setCurrentIndex(m_model.PictureKindIndex());
    m_ui->openPictureButton->setText(qs(page_text(PageText::OpenPicture)));
    m_ui->sendPictureButton->setText(qs(page_text(PageText::SendPicture)));
    m_ui->syncTimeButton->setText(qs(page_text(PageText::SyncTime)));
    m_ui->pictureOrTimeButton->setText(qs(page_text(PageText::PictureOrTime)));
    m_ui->formatButton->setText(qs(page_text(PageText::Format)));
}

void m_dlg1::SetFileChooser(gui::FileChooser* chooser) {
    m_fileChooser = chooser != nullptr ? chooser : &gui::system_file_chooser();
}

gui::PicturePreview* m_dlg1::Preview() const {
    return m_ui->preview;
}

QPushButton* m_dlg1::OpenButton() const {
    return m_ui->openPictureButton;
}

QPushButton* m_dlg1::SendButton() const {
    return m_ui->sendPictureButton;
}

void m_dlg1::SetNote(const QString& text) {
    m_ui->noteLabel->SetWrappedText(text);
}

QString m_dlg1::Note() const {
    return m_ui->noteLabel->text();
}

void m_dlg1::OnOpenPicture() {
    const QString path = m_fileChooser->ChooseFileToOpen(this, gui::picture_file_filters());
    if (path.isEmpty()) return;
    OpenPicture(path);
}

void m_dlg1::OpenPicture(const QString& path) {
    BusyCursor busy;
    // Paths reach the picture code as UTF-8; a name that is not valid UTF-8 keeps its bytes.
    m_model.OpenPicture(QFile::encodeName(path).toStdString());
}

}  // namespace orvelo
