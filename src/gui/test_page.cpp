/*
 * Ties the test page's buttons to the model by position: a click on button i asks for entry i of
 * kTestPageRequests. The ids counted from IDC_TEST_FIRST must therefore keep the order of that
 * table.
 */
#include "gui/test_page.h"

#include "app/page_controls.h"
#include "app/picture_page_model.h"
#include "app/test_page_requests.h"
#include "gui/page_captions.h"
#include "ui_test_page.h"

namespace orvelo {

m_dlg2::m_dlg2(PicturePageModel& model, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::m_dlg2>()), m_model(model) {
    m_ui->setupUi(this);
    gui::set_page_captions(this, test_page_description());
    for (int i = 0; i < static_cast<int>(kTestPageRequests.size()); ++i) {
        connect(Button(i), &QPushButton::clicked, this,
                [this, i] { m_model.TestPageRequest(static_cast<size_t>(i)); });
    }
}

void m_dlg2::SetFormatEnabled(bool enabled) {
    for (size_t i = 0; i < kTestPageRequests.size(); ++i)
        if (PicturePageModel::IsTestPageFormat(i)) Button(static_cast<int>(i))->setEnabled(enabled);
}

// Defaulted here, where ui_test_page.h has made Ui::m_dlg2 complete; the unique_ptr could not
// delete the type the header merely declares.
m_dlg2::~m_dlg2() = default;

QPushButton* m_dlg2::Button(int index) const {
    if (index < 0 || index > IDC_TEST_LAST - IDC_TEST_FIRST) return nullptr;
    return qobject_cast<QPushButton*>(gui::control_by_id(this, IDC_TEST_FIRST + index));
}

}  // namespace orvelo
