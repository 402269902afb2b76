/*
 * Shows the port and firmware dialog from its FirmwareDialogModel. Each opening copies the port
 * names and the window handle into the model, opens it, then refills the combo and the texts.
 * Choosing, sending or switching the send button changes the model first and then calls Draw,
 * which reads everything back, so a new action that alters what is shown must do the same.
 */
#include "gui/port_firmware_dialog.h"

#include <QFile>
#include <QShowEvent>

#include "gui/elided_label.h"
#include "gui/file_chooser.h"
#include "gui/gui_texts.h"
#include "ui_port_firmware_dialog.h"

namespace orvelo {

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
    // The layout now sets the dialog's size from its size hint, so a resize() call elsewhere would
    // not last.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_ui->openPortButton, &QPushButton::clicked, this, &CommPort_dlg::OnOpenPort);
    connect(m_ui->closePortButton, &QPushButton::clicked, this, &CommPort_dlg::OnClosePort);
    connect(m_ui->openFirmwareButton, &QPushButton::clicked, this, &CommPort_dlg::OnOpenFirmware);
    connect(m_ui->sendFirmwareButton, &QPushButton::clicked, this, &CommPort_dlg::OnSendFirmware);
}

// Defined here because unique_ptr needs the complete Ui::CommPort_dlg to delete it.
CommPort_dlg::~CommPort_dlg() = default;

void CommPort_dlg::SetPortNames(const std::vector<std::string>& names) {
    // Overwrites every entry, so no name from a longer earlier list survives: with 3 names,
    // entries 0 to 2 are set and the rest emptied. Names beyond the array's size are dropped.
    for (size_t i = 0; i < m_comNames.size(); ++i)
        m_comNames[i] = i < names.size() ? qs(names[i]) : QString();
}

void CommPort_dlg::SetFileChooser(gui::FileChooser* chooser) {
    m_fileChooser = chooser != nullptr ? chooser : &gui::system_file_chooser();
}

void CommPort_dlg::SetSendEnabled(bool enabled) {
    m_model.SetSendEnabled(enabled);
    // Qt hands the focus on by itself when the focused button goes off.
    Draw();
}

void CommPort_dlg::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not reset the dialog. The others are openings by the program.
    if (!event->spontaneous()) OnInitDialog();
    QDialog::showEvent(event);
}

void CommPort_dlg::OnInitDialog() {
    std::vector<std::string> names;
    for (const QString& name : m_comNames) {
        // The first empty entry ends the list, so names placed after a gap are not offered.
        if (name.isEmpty()) break;
        names.push_back(name.toStdString());
    }
    m_model.SetPortNames(std::move(names));
    m_model.SetMainWindow(m_hMainWnd);
    // The model gets its names and the window handle before it is opened.
    m_model.Open();
    // The dialog can be shown repeatedly; without this the names would pile up with each opening.
    m_ui->portCombo->clear();
    for (const std::string& name : m_model.PortNames()) m_ui->portCombo->addItem(qs(name));
    // Selects the first port, or -1 when the list is empty.
    m_ui->portCombo->setCurrentIndex(m_ui->portCombo->count() > 0 ? 0 : -1);
    // Read on each opening, so the captions are renewed every time the dialog is shown.
    const FirmwareDialogTexts texts = m_model.Texts();
    setWindowTitle(qs(texts.title));
    m_ui->portGroup->setTitle(qs(texts.portGroup));
    m_ui->openFirmwareButton->setText(qs(texts.openFirmware));
    m_ui->sendFirmwareButton->setText(qs(texts.sendFirmware));
    Draw();
}

void CommPort_dlg::Draw() {
    const std::pair<FirmwareControl, QWidget*> controls[] = {
        {FirmwareControl::PortList, m_ui->portCombo},
        {FirmwareControl::OpenPort, m_ui->openPortButton},
        {FirmwareControl::ClosePort, m_ui->closePortButton},
        {FirmwareControl::OpenFirmware, m_ui->openFirmwareButton},
        {FirmwareControl::SendFirmware, m_ui->sendFirmwareButton},
    };
    // The model alone decides what is enabled; a state set directly on a widget is overwritten by
    // the next Draw.
    for (const auto& [control, widget] : controls) widget->setEnabled(m_model.IsEnabled(control));
    m_ui->firmwareFileLabel->setText(qs(m_model.ChosenFileName()));
    // Reverses the encodeName of OnOpenFirmware, since the model keeps the path as bytes in the
    // file system's encoding.
    m_ui->firmwareFileLabel->setToolTip(QFile::decodeName(m_model.ChosenPath().c_str()));
    const QString note = qs(m_model.Note());
    m_ui->firmwareNoteLabel->setText(note);
    // The label is hidden when there is no note, and the fixed-size layout then shrinks the dialog
    // to match.
    m_ui->firmwareNoteLabel->setVisible(!note.isEmpty());
}

void CommPort_dlg::OnOpenPort() {
    // The index is -1 when no port is listed, and it is passed on as it is.
    m_model.OpenPort(m_ui->portCombo->currentIndex());
}

void CommPort_dlg::OnClosePort() {
    m_model.ClosePort();
}

void CommPort_dlg::OnOpenFirmware() {
    const QString path = m_fileChooser->ChooseFileToOpen(this, gui::firmware_file_filters());
    // There is no test for an empty path here, unlike on the picture page: the model receives that
    // as well.
    m_model.Choose(QFile::encodeName(path).toStdString());
    Draw();
}

void CommPort_dlg::OnSendFirmware() {
    m_model.Send();
    Draw();
}

}  // namespace orvelo
