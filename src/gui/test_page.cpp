#include "gui/test_page.h"

#include "ui_test_page.h"

namespace orvelo {

const m_dlg2::Request m_dlg2::kRequests[15] = {
    {CMY_MESSAGE_100, 0x0000},  // 2.4G icon
    {CMY_MESSAGE_100, 0x0001},  // USB icon
    {CMY_MESSAGE_100, 0x0002},  // Bluetooth 1 icon
    {CMY_MESSAGE_100, 0x0004},  // Bluetooth 2 icon
    {CMY_MESSAGE_100, 0x0100},  // N icon
    {CMY_MESSAGE_100, 0x0200},  // C icon
    {CMY_MESSAGE_100, 0x0400},  // S icon
    {CMY_MESSAGE_100, 0x0800},  // W icon
    {CMY_MESSAGE_100, 0x0000},  // captioned "W图标", but sends 0 like the 2.4G button
    {CMY_MESSAGE_100, 0x1000},  // W icon
    {CMY_MESSAGE_101, 31},      // battery normal
    {CMY_MESSAGE_101, 80},      // battery charging
    {CMY_MESSAGE_102, 0},       // format
    {CMY_MESSAGE_103, 0},       // update time
    {CMY_MESSAGE_105, 0},       // 24 or 12 hours
};

m_dlg2::m_dlg2(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::m_dlg2>()) {
    m_ui->setupUi(this);
    for (int i = 0; i < 15; ++i) {
        connect(Button(i), &QPushButton::clicked, this, [this, i] { Send(kRequests[i]); });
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

void m_dlg2::Send(const Request& request) {
    const uint8_t payload[2] = {static_cast<uint8_t>(request.value),
                                static_cast<uint8_t>(request.value >> 8)};
    notify_main_window(m_hMainWnd, request.code, payload, sizeof payload);
}

}  // namespace orvelo
