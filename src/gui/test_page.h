// The status icon test page m_dlg2: fifteen buttons, each sending one fixed request (an icon
// mask, a battery state, the format, the clock or the 12/24-hour toggle) to the main window
// through the page model, which asks before the format as it does for "reset".
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class m_dlg2;
}

class QPushButton;

namespace orvelo {

class PicturePageModel;

class m_dlg2 : public QWidget {
    Q_OBJECT
public:
    explicit m_dlg2(PicturePageModel& model, QWidget* parent = nullptr);
    ~m_dlg2() override;

    // Button `index` (0 to 14, ids 1003 to 1017); what each sends is app/test_page_requests.h.
    QPushButton* Button(int index) const;
    // The format button as the model says (PageControl::Format).
    void SetFormatEnabled(bool enabled);

private:
    std::unique_ptr<Ui::m_dlg2> m_ui;
    PicturePageModel& m_model;
};

}  // namespace orvelo
