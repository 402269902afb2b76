#include "platform/console.h"

namespace orvelo {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void use_utf8_console() {}

void use_binary_stdout() {}

const char* example_serial_port() {
    return "/dev/ttyUSB0";
}

}  // namespace orvelo
