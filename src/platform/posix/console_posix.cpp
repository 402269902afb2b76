/*
 * Hands arguments, text and an example port name over with their bytes unchanged; stdout needs no
 * switch, since POSIX has no separate text mode.
 */
#include "platform/console.h"

namespace orvelo {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool write_text(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

void use_binary_stdout() {}

const char* example_serial_port() {
    return "/dev/ttyUSB0";
}

}  // namespace orvelo
