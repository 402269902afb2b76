// Every command of orvelo-cli; main.cpp lists them in its command table.
#pragma once

#include "cli/cli.h"

namespace orvelo::cli {

// These share the signature of Command::run in cli/command_table.h. run() in main.cpp calls the
// chosen one with args holding only what followed the command's name, and returns its result as
// the program's exit code.
int cmd_sync_time(const GlobalOptions& options, const Args& args);
int cmd_display(const GlobalOptions& options, const Args& args);
int cmd_icons(const GlobalOptions& options, const Args& args);
int cmd_battery(const GlobalOptions& options, const Args& args);
int cmd_format(const GlobalOptions& options, const Args& args);
int cmd_send_picture(const GlobalOptions& options, const Args& args);
int cmd_send_firmware(const GlobalOptions& options, const Args& args);
int cmd_convert(const GlobalOptions& options, const Args& args);
int cmd_inspect(const GlobalOptions& options, const Args& args);
int cmd_list(const GlobalOptions& options, const Args& args);

}  // namespace orvelo::cli
