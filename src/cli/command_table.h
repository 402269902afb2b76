// orvelo-cli's options and commands, each command with its own options: what --help shows,
// what the program accepts before it hands the arguments to a command, and what the manual
// page (packaging/orvelo-cli.1) and the bash completion (packaging/orvelo-cli.bash-completion)
// must list, which tests/cli checks.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "cli/cli.h"

namespace orvelo::cli {

// One value of an option that takes a fixed set of them.
struct OptionChoice {
    std::string_view word;
    std::string_view summary;
};

struct Option {
    std::string_view name;     // "--output"
    std::string_view alias;    // its short spelling ("-o"), or empty
    std::string_view value;    // what follows it ("FILE"); empty for a switch or a fixed set
    std::string_view summary;  // for --help, one sentence without a full stop
    std::span<const OptionChoice> choices = {};  // the values it takes, when they are a set

    bool TakesValue() const { return !value.empty() || !choices.empty(); }
    bool Is(std::string_view word) const {
        return word == name || (!alias.empty() && word == alias);
    }
};

struct Command {
    std::string_view name;
    std::string_view arguments;  // what follows the name besides its options, for --help
    std::string_view summary;    // for --help
    std::span<const Option> options;
    int (*run)(const GlobalOptions& options, const Args& args);
};

// The options that come before the command, and the commands, in --help's order.
std::span<const Option> global_options();
std::span<const Command> commands();

// The command named `name`; null when there is none.
const Command* find_command(std::string_view name);

// The first argument that looks like one of `command`'s long options ("--…") and is not one
// of them, skipping the values of those that take one; empty when there is none. A command's
// own parsing comes after, so that it accepts no option this table does not know.
std::string unknown_option(const Command& command, const Args& args);

// The words an option's value is written as in --help and the manual page: its placeholder,
// or its choices joined by '|'.
std::string option_value_words(const Option& option);

// The help, every line at most kHelpWidth columns.
constexpr size_t kHelpWidth = 80;
std::string help_text();

}  // namespace orvelo::cli
