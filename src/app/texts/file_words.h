// A file the user named for reading that is not there, in either language: every command of
// orvelo-cli says it the same way (in English), naming the file once.
#pragma once

#include <string>
#include <string_view>

#include "app/texts/text_table.h"

namespace orvelo {

std::string missing_file_words(std::string_view file, Language language);

}  // namespace orvelo
