#include "gui/test_page.h"

#include "app/test_page_requests.h"
#include "ui_test_page.h"

namespace orvelo {

m_dlg2::m_dlg2(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::m_dlg2>()) {
    m_ui->setupUi(this);
    for (int i = 0; i < 15; ++i) {
        connect(Button(i), &QPushButton::clicked, this,
                [this, i] { send_test_page_request(m_hMainWnd, static_cast<size_t>(i)); });
    }
}

m_dlg2::~m_dlg2() = default;

QPushButton* m_dlg2::Button(int index) const {
    QPushButton* const buttons[15] = {
        m_ui->icon24GButton,        m_ui->iconUsbButton,       m_ui->iconBluetooth1Button,
        m_ui->iconBluetooth2Button, m_ui->iconNButton,         m_ui->iconCButton,
        m_ui->iconSButton,          m_ui->iconWButton,         m_ui->iconW2Button,
        m_ui->iconW3Button,         m_ui->batteryNormalButton, m_ui->batteryChargingButton,
        m_ui->formatButton,         m_ui->updateTimeButton,    m_ui->hours2412Button,
    };
    return index >= 0 && index < 15 ? buttons[index] : nullptr;
}

}  // namespace orvelo
