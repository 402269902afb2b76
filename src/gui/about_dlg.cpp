#include "gui/about_dlg.h"

#include "app/texts/window_texts.h"
#include "gui/gui_texts.h"
#include "ui_about_dlg.h"

namespace orvelo {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
    m_ui->setupUi(this);
    // One version everywhere: the project's, as --version prints it.
    m_ui->m_versionLabel->setText(qs(window_text(WindowText::AboutVersion, ORVELO_VERSION)));
    m_ui->m_licenceLabel->setText(qs(window_text(WindowText::AboutLicence)));
    // The template's box cannot be resized; its size follows the texts and the font.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace orvelo
