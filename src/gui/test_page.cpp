#include "gui/test_page.h"

#include "app/picture_page_model.h"
#include "app/test_page_requests.h"
#include "ui_test_page.h"

namespace orvelo {

m_dlg2::m_dlg2(PicturePageModel& model, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::m_dlg2>()), m_model(model) {
    m_ui->setupUi(this);
    for (int i = 0; i < 15; ++i) {
        connect(Button(i), &QPushButton::clicked, this,
                [this, i] { m_model.TestPageRequest(static_cast<size_t>(i)); });
    }
}

void m_dlg2::SetFormatEnabled(bool enabled) {
    for (size_t i = 0; i < kTestPageRequests.size(); ++i)
        if (PicturePageModel::IsTestPageFormat(i)) Button(static_cast<int>(i))->setEnabled(enabled);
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
