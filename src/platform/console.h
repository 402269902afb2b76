// The process's command line and console in UTF-8 on every system. On Windows the arguments
// that main() receives are in the ANSI code page, which cannot hold most names (a Chinese file
// name arrives as question marks): they are taken from the wide command line instead. Text
// written to a Windows console goes as UTF-16, whatever the console's code page, which is left
// as the user had it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// printf's formats checked as our C library reads them: mingw's C++ takes the GNU formats
// (%zu, %llu), which the Microsoft archetype it assumes for "printf" would flag.
#if defined(__MINGW32__)
#define ORVELO_PRINTF_FORMAT(string_index, first_checked) \
    __attribute__((format(gnu_printf, string_index, first_checked)))
#else
#define ORVELO_PRINTF_FORMAT(string_index, first_checked) \
    __attribute__((format(printf, string_index, first_checked)))
#endif

namespace orvelo {

// The program's arguments in UTF-8, argv[0] first.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Writes UTF-8 text to standard output or standard error so that its reader gets the
// characters. On Windows: to a console through WriteConsoleW; to a pipe or a file as UTF-8
// bytes with every line ending in one CR LF ("\n" and "\r\n" alike). Elsewhere: the bytes as
// they are. Anything the stream buffered is written first. False when the write failed.
bool write_text(std::FILE* stream, std::string_view text);

// printf into write_text(). False when the text could not be formatted or written.
bool print_text(std::FILE* stream, const char* format, ...) ORVELO_PRINTF_FORMAT(2, 3);
bool vprint_text(std::FILE* stream, const char* format, va_list args) ORVELO_PRINTF_FORMAT(2, 0);

// Makes standard output carry bytes unchanged, for a picture written there: Windows' C library
// writes every "\n" to it as "\r\n" otherwise. Nothing elsewhere.
void use_binary_stdout();

// A serial port name as users of this system know them, for examples in messages.
const char* example_serial_port();

}  // namespace orvelo
