// The process's command line and console in UTF-8 on every system. On Windows the arguments
// that main() receives are in the ANSI code page, which cannot hold most names (a Chinese file
// name arrives as question marks): they are taken from the wide command line instead.
#pragma once

#include <string>
#include <vector>

namespace orvelo {

// The program's arguments in UTF-8, argv[0] first.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Makes the console show UTF-8 output as text (Windows); nothing elsewhere.
void use_utf8_console();

// Makes standard output carry bytes unchanged, for a picture written there: Windows' C library
// writes every "\n" to it as "\r\n" otherwise. Nothing elsewhere.
void use_binary_stdout();

// A serial port name as users of this system know them, for examples in messages.
const char* example_serial_port();

}  // namespace orvelo
