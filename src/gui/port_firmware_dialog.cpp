#include "gui/port_firmware_dialog.h"

#include <QFileInfo>
#include <QShowEvent>

#include "app/firmware_choice.h"
#include "app/record_codes.h"
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "app/utf16.h"
#include "gui/elided_label.h"
#include "gui/file_chooser.h"
#include "gui/gui_texts.h"
#include "ui_port_firmware_dialog.h"

namespace orvelo {

namespace {

std::vector<uint8_t> path_as_utf16(const QString& path) {
    return utf8_to_utf16le(QFile::encodeName(path).toStdString());
}

}  // namespace

CommPort_dlg::CommPort_dlg(QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CommPort_dlg>()),
      m_fileChooser(&gui::system_file_chooser()) {
    m_ui->setupUi(this);
    // The template's modal frame: a title and a close box, no minimise or maximise, and a size
    // that follows the controls, never the chosen file's name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_ui->openPortButton, &QPushButton::clicked, this, &CommPort_dlg::OnOpenPort);
    connect(m_ui->closePortButton, &QPushButton::clicked, this, &CommPort_dlg::OnClosePort);
    connect(m_ui->openFirmwareButton, &QPushButton::clicked, this, &CommPort_dlg::OnOpenFirmware);
    connect(m_ui->sendFirmwareButton, &QPushButton::clicked, this, &CommPort_dlg::OnSendFirmware);
}

CommPort_dlg::~CommPort_dlg() = default;

void CommPort_dlg::SetFileChooser(gui::FileChooser* chooser) {
    m_fileChooser = chooser != nullptr ? chooser : &gui::system_file_chooser();
}

void CommPort_dlg::SetSendEnabled(bool enabled) {
    m_ui->sendFirmwareButton->setEnabled(enabled);
}

void CommPort_dlg::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) OnInitDialog();
    QDialog::showEvent(event);
}

void CommPort_dlg::OnInitDialog() {
    m_ui->portCombo->clear();
    for (const QString& name : m_comNames) {
        if (name.isEmpty()) break;
        m_ui->portCombo->addItem(name);
    }
    m_ui->portCombo->setCurrentIndex(m_ui->portCombo->count() > 0 ? 0 : -1);
    // The port half is shown but not offered: this dialog serves the firmware update.
    m_ui->portCombo->setEnabled(false);
    m_ui->openPortButton->setEnabled(false);
    m_ui->closePortButton->setEnabled(false);
    setWindowTitle(qs(text(Text::MenuUpdate)));
    m_ui->portGroup->setTitle(qs(page_text(PageText::PortGroup)));
    m_ui->openFirmwareButton->setText(qs(page_text(PageText::OpenFirmware)));
    m_ui->sendFirmwareButton->setText(qs(page_text(PageText::SendFirmware)));
    ShowChosenFile();
}

void CommPort_dlg::ShowChosenFile(const QString& note) {
    m_ui->firmwareFileLabel->setText(m_firmwarePath.isEmpty()
                                         ? qs(page_text(PageText::NoFirmwareChosen))
                                         : QFileInfo(m_firmwarePath).fileName());
    m_ui->firmwareFileLabel->setToolTip(m_firmwarePath);
    m_ui->firmwareNoteLabel->setText(note);
    m_ui->firmwareNoteLabel->setVisible(!note.isEmpty());
}

void CommPort_dlg::OnOpenPort() {
    // An empty box gives -1, that is 255 in the byte: beyond any port, which the hub refuses.
    const uint8_t index = static_cast<uint8_t>(m_ui->portCombo->currentIndex());
    notify_main_window(m_hMainWnd, CMY_MESSAGE_0, &index, 1);
}

void CommPort_dlg::OnClosePort() {
    const uint8_t zero = 0;
    notify_main_window(m_hMainWnd, CMY_MESSAGE_1, &zero, 1);
}

void CommPort_dlg::OnOpenFirmware() {
    const QString path = m_fileChooser->ChooseFileToOpen(this, gui::firmware_file_filters());
    if (path.isEmpty() || !is_firmware_file_name(QFile::encodeName(path).toStdString())) return;
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!firmware_path_fits(QFile::encodeName(full).toStdString())) {
        ShowChosenFile(qs(page_text(PageText::FirmwarePathTooLong)));
        return;
    }
    m_firmwarePath = full;
    ShowChosenFile();
}

void CommPort_dlg::OnSendFirmware() {
    if (m_firmwarePath.isEmpty()) return;
    const std::vector<uint8_t> buff = path_as_utf16(m_firmwarePath);
    notify_main_window(m_hMainWnd, CMY_MESSAGE_2, buff.data(), static_cast<uint16_t>(buff.size()));
}

}  // namespace orvelo
