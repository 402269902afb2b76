#include "gui/about_dlg.h"

#include "ui_about_dlg.h"

namespace orvelo {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
    m_ui->setupUi(this);
    // The template's box cannot be resized; its size follows the texts and the font.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace orvelo
