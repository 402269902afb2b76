// Which file the firmware dialog takes: the rules of its "open file", for every front end.
#pragma once

#include <string>

namespace orvelo {

// A firmware file is named *.lin or *.img, in any letter case. `path` in UTF-8.
bool is_firmware_file_name(const std::string& path);
// Whether the path travels whole in the firmware request (UTF-16 in the record's payload); a
// longer one would reach the worker cut, as another file's name.
bool firmware_path_fits(const std::string& path);

}  // namespace orvelo
