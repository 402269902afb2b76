// What the page builds itself from: every template it draws (the main window 102, the picture
// page 130, the test page 131, the firmware dialog 133, the About box 100) with each control's
// identifier, kind and caption, and the page's other words, in one language. The captions come
// from the tables both windows build their pages from (app/page_controls.h) and the texts; the
// page holds none of its own.
#pragma once

#include <string>

#include "app/texts/text_table.h"

namespace orvelo::web {

// The description as JSON: { templates: [{ id, caption?, controls: [{ id, kind, caption?,
// items?, name?, description?, accept? }] }], texts: { key: text } }.
std::string pages_json(Language language);

}  // namespace orvelo::web
