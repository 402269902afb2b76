/*
 * Prints the command line's errors in one form, handing back the exit code so that a caller can
 * report and return in one statement, and parses bounded numbers strictly.
 */
#include "cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

namespace orvelo::cli {

int usage_error(const std::string& message) {
    print_text(stderr, "orvelo-cli: %s\nTry 'orvelo-cli --help' for more information.\n",
               message.c_str());
    return kExitUsage;
}

int report_error(const std::string& message, int code) {
    print_text(stderr, "orvelo-cli: %s\n", message.c_str());
    return code;
}

bool parse_number(const std::string& text, unsigned long max, unsigned long& value) {
    // strtoul would accept a sign and turn "-1" into a huge value.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (*digits == '\0') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(digits, &end, hex ? 16 : 10);
    // Overflow shows in errno, trailing characters in *end; `value` changes only on success.
    if (errno != 0 || *end != '\0' || v > max) return false;
    value = v;
    return true;
}

}  // namespace orvelo::cli
