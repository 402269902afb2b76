// The status icon test page m_dlg2: fifteen buttons, each sending one fixed request (an icon
// mask, a battery state, the format, the clock or the 12/24-hour toggle) to the main window.
#pragma once

#include <QWidget>
#include <memory>

#include "platform/notify.h"

namespace Ui {
class m_dlg2;
}

class QPushButton;

namespace orvelo {

class m_dlg2 : public QWidget {
    Q_OBJECT
public:
    explicit m_dlg2(QWidget* parent = nullptr);
    ~m_dlg2() override;

    // The main window, receiver of every record; set by the main window after creating the page.
    WindowHandle m_hMainWnd = 0;

    // Button `index` (0 to 14, ids 1003 to 1017); what each sends is app/test_page_requests.h.
    QPushButton* Button(int index) const;

private:
    std::unique_ptr<Ui::m_dlg2> m_ui;
};

}  // namespace orvelo
