// The language every text is set in: the process flag g_isChinese as it is at this moment, so
// that a text follows the flag when it is set, as the window's texts always have.
#pragma once

#include "app/texts/text_table.h"

namespace orvelo {

Language current_language();

}  // namespace orvelo
