// Shared pieces of orvelo-cli's commands: exit codes, options, error reporting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvelo::cli {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitNoLink = 3 };

// Options that come before the command and choose the link.
struct GlobalOptions {
    std::string serialPort;  // --serial DEVICE
    bool simulate = false;   // --simulate-device
};

using Args = std::vector<std::string>;

// "orvelo-cli: <message>" and a hint on stderr; returns kExitUsage.
int usage_error(const std::string& message);
// "orvelo-cli: <message>" on stderr; returns `code`.
int report_error(const std::string& message, int code = kExitFailed);

// The file a command reads, checked before the command does anything with it: when there is no
// such file, says so the one way every command does and returns kExitFailed; else kExitOk.
int refuse_missing_input(const std::string& path);

// Parses a decimal or 0x-hex number no greater than `max`; false on anything else.
bool parse_number(const std::string& text, unsigned long max, unsigned long& value);

}  // namespace orvelo::cli
