/*
 * Looks a text up in a compile-time table and returns an owned copy of it.
 */
#include "gui/gui_texts.h"

#include "app/texts/current_language.h"

namespace orvelo {

namespace {

constexpr auto kTexts = text_table<GuiText>({
    {"&Help", "帮助(&H)"},
});

}  // namespace

std::string gui_text(GuiText id) {
    return std::string(kTexts(id, current_language()));
}

}  // namespace orvelo
