// The pages' controls found by their identifier (the "controlId" property each widget of a page
// template carries), and a page's captions set from its description (app/page_controls.h) in
// the current language: what each page does when it is set up.
#pragma once

#include "app/page_controls.h"

class QWidget;

namespace orvelo::gui {

// The widget inside `page` whose identifier is `id`; null when there is none.
QWidget* control_by_id(const QWidget* page, int id);

void set_page_captions(QWidget* page, const PageDescription& description);

}  // namespace orvelo::gui
