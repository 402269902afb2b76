// An output file's failure (platform/file/output_failure.h) in words, in either language:
// orvelo-cli words it in English, the window in the language of its texts.
#pragma once

#include <string>

#include "app/texts/text_table.h"
#include "platform/file/output_failure.h"

namespace orvelo {

// One sentence; empty for OutputProblem::kNone.
std::string output_failure_words(const OutputFailure& why, Language language);

}  // namespace orvelo
