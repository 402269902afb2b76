/*
 * Holds the commands and options of orvelo-cli as compile-time tables and answers questions about
 * them: which command a name means, which argument is no option of it, and what the help says. A
 * command's entry ties its name, argument words, summary and options to the function that runs it.
 * The help text is laid out from the same tables, option by option and choice by choice, through
 * one row writer and one word wrapper. Static assertions stop the build when a fit mode lacks its
 * help or a one-shot device command lacks its entry.
 */
#include "cli/command_table.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "app/device_command_table.h"
#include "app/texts/text_fill.h"
#include "cli/commands.h"
#include "picture/picture_fit.h"
#include "platform/console.h"

namespace orvelo::cli {

namespace {

// "{0}" in a summary is this system's example of a serial port.
constexpr Option kGlobalOptions[] = {
    {"--serial", "", "DEVICE", "use the serial port DEVICE (for example {0})"},
    {"--simulate-device", "", "", "use a simulated device instead of hardware"},
    {"--trace", "", "", "print the link's diagnostic lines"},
    {"--help", "-h", "", "show this help"},
    {"--version", "", "", "show the version"},
};

constexpr OptionChoice kSlotChoices[] = {
    {"1", "the power-on picture"},
    {"2", "a picture of the loop (the default)"},
};

// --slot leaves its value word empty because it has choices: option_value_words then builds "1|2"
// from them.
constexpr Option kSendPictureOptions[] = {
    {"--slot", "", "", "where the device keeps the picture", kSlotChoices},
    {"--device-screen", "", "PNG",
     "with --simulate-device, write what the device then shows as a PNG file"},
};

// What each fit mode does, in the order of FitMode: a mode without its words does not compile.
constexpr std::string_view kFitModeHelp[] = {
    "fill the screen whatever the picture's shape (the default)",
    "fill the screen keeping the shape; what does not fit is cut, around --crop-at",
    "show the whole picture keeping its shape, on the --background colour",
};
static_assert(std::size(kFitModeHelp) == kFitModeCount, "every fit mode needs its help");

// Pairs each mode's name with its help by index while compiling. The assertion above compares only
// the counts, so reordering FitMode means reordering kFitModeHelp too, or the help describes the
// wrong mode.
constexpr auto kFitChoices = [] {
    std::array<OptionChoice, kFitModeCount> choices{};
    for (size_t i = 0; i < kFitModeCount; ++i)
        choices[i] = {fit_mode_name(kFitModes[i]), kFitModeHelp[i]};
    return choices;
}();

constexpr Option kConvertOptions[] = {
    {"--output", "-o", "FILE", "write the picture file to FILE instead of jpg.bin"},
    {"--preview", "", "PNG", "also write what the device's screen will show as a PNG file"},
    {"--frames", "", "FOLDER", "GIF only: write every frame as a PNG file, and their delays"},
    {"--fit", "", "", "how the picture becomes 160 x 128", kFitChoices},
    {"--background", "", "RRGGBB", "fit's background colour (black by default)"},
    {"--crop-at", "", "X,Y", "crop's centre in picture pixels (the picture's centre by default)"},
    {"--smooth", "", "", "make each screen pixel the average of the picture pixels it covers"},
    {"--gif-fit", "", "", "rewrite a GIF larger than the screen to fit it"},
};

constexpr Option kInspectOptions[] = {
    {"--dump", "", "FILE", "write the decoded JPEG as a PPM file (- for standard output)"},
};

// The order here is the order in the help. The options listed serve the help and unknown_option,
// but cmd_send_picture and cmd_inspect compare their arguments with their own literals, so a new
// option for them has to be added in both places.
constexpr Command kCommands[] = {
    {"list",
     "",
     "show the device's HID interfaces (and whether they can be opened) and the serial ports",
     {},
     cmd_list},
    {"sync-time", "", "set the device clock to this computer's local time", {}, cmd_sync_time},
    {"display", "0|1", "show the time (0) or the pictures (1)", {}, cmd_display},
    {"icons", "MASK", "show the status icons of a 16-bit mask", {}, cmd_icons},
    {"battery", "VALUE|normal|charging", "show a battery state (0..255)", {}, cmd_battery},
    {"format", "", "clear the device's picture storage", {}, cmd_format},
    {"send-picture", "[FILE]", "download FILE (default jpg.bin) to the device", kSendPictureOptions,
     cmd_send_picture},
    {"send-firmware", "FILE", "download a firmware file (*.lin or *.img)", {}, cmd_send_firmware},
    {"convert", "PICTURE",
     "make the device's picture file from a JPEG or GIF, and PNG previews of the 160 x 128 "
     "screen; - as FILE or PNG is standard output",
     kConvertOptions, cmd_convert},
    {"inspect", "PICTURE",
     "tell a picture's format, size and sampling and whether it can be converted (exit 1 if "
     "not)",
     kInspectOptions, cmd_inspect},
};

// The command that sends each of the device's one-shot commands, in the order of
// DeviceCommand: a one-shot command added without its command here does not compile.
constexpr std::string_view kOneShotCommandNames[] = {"icons", "battery", "format", "sync-time",
                                                     "display"};
static_assert(std::size(kOneShotCommandNames) == kDeviceCommandCount,
              "every one-shot command of the device needs its orvelo-cli command");

// The count asserted above cannot notice a misspelt or removed command, so this looks each name up
// in kCommands. It compares names only, not which device command the function behind the name
// sends.
constexpr bool every_one_shot_has_its_command() {
    for (std::string_view name : kOneShotCommandNames) {
        if (std::none_of(std::begin(kCommands), std::end(kCommands),
                         [name](const Command& c) { return c.name == name; }))
            return false;
    }
    return true;
}
static_assert(every_one_shot_has_its_command(), "a one-shot command names no orvelo-cli command");

// `text` broken at blanks into lines that start at `column` and end by kHelpWidth; the first
// line goes on after the `used` columns already written on it.
void add_wrapped(std::string& out, std::string_view text, size_t column, size_t used) {
    // Empty text adds nothing, not even a line end, so a row made by add_row needs a summary to
    // finish its line.
    bool first = true;
    while (!text.empty()) {
        // At least 1, since the unsigned subtraction would wrap to a huge width if the column lay
        // beyond kHelpWidth.
        const size_t room = kHelpWidth > column ? kHelpWidth - column : 1;
        size_t cut = text.size();
        if (cut > room) {
            // The search includes position `room` itself, so a line may fill the width exactly:
            // "ab cd ef" with room 5 breaks at the blank at 5 into "ab cd" and "ef". A first word
            // longer than the room is not split; it runs over the width up to the next blank or
            // the end of the text.
            cut = text.rfind(' ', room);
            if (cut == std::string_view::npos || cut == 0)
                cut = std::min(text.find(' '), text.size());
        }
        // The first line is padded only by what is missing: a choice "1" at indent 10 has used 11
        // columns, so 18 blanks bring its summary to column 29. Later lines get the full column.
        out.append(first ? (column > used ? column - used : 1) : column, ' ');
        out.append(text.substr(0, cut));
        out.push_back('\n');
        // The blanks at the break are dropped, or the next line would start to the right of its
        // column.
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        first = false;
    }
}

// A row: `head` at `indent`, the summary beside it from `column`, or below it when the head
// reaches into that column.
void add_row(std::string& out, size_t indent, const std::string& head, std::string_view summary,
             size_t column) {
    out.append(indent, ' ');
    out.append(head);
    size_t used = indent + head.size();
    // At least two blanks must separate head and summary. For column 29 a head that ends at 27
    // keeps its summary beside it; one that ends at 28 pushes it to the next line, where nothing
    // is used yet and the padding is the full column.
    if (used + 2 > column) {
        out.push_back('\n');
        used = 0;
    }
    add_wrapped(out, summary, column, used);
}

// Alias first, then name and value, as in "-o, --output FILE".
std::string option_head(const Option& option) {
    std::string head = option.alias.empty() ? std::string() : std::string(option.alias) + ", ";
    head += option.name;
    if (option.TakesValue()) head += " " + option_value_words(option);
    return head;
}

}  // namespace

std::span<const Option> global_options() {
    return kGlobalOptions;
}

std::span<const Command> commands() {
    return kCommands;
}

// Matches the whole name exactly, without abbreviations. The pointer leads into the static table,
// so the caller must not free it; nullptr means there is no such command.
const Command* find_command(std::string_view name) {
    for (const Command& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// Returns the first argument that starts with "--" and is no option of the command, or an empty
// string. The argument after an option that takes a value is skipped unjudged: for send-picture,
// "--device-screen a.png --foo" steps over "a.png" and returns "--foo". Plain words and
// single-dash arguments such as "-" pass, and a value missing at the end is not reported here.
std::string unknown_option(const Command& command, const Args& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const auto known = std::find_if(command.options.begin(), command.options.end(),
                                        [&](const Option& o) { return o.Is(args[i]); });
        if (known != command.options.end()) {
            if (known->TakesValue()) ++i;
        } else if (args[i].rfind("--", 0) == 0) {
            return args[i];
        }
    }
    return {};
}

std::string option_value_words(const Option& option) {
    if (option.choices.empty()) return std::string(option.value);
    std::string words;
    for (const OptionChoice& choice : option.choices) {
        if (!words.empty()) words += '|';
        words += choice.word;
    }
    return words;
}

std::string help_text() {
    // Global options' summaries start at column 23, commands' below them at 6, their options'
    // summaries at 29 and the words of an option's choices at 10.
    constexpr size_t kGlobalColumn = 23, kCommandIndent = 6, kOptionColumn = 29, kChoiceIndent = 10;
    std::string out =
        "Usage: orvelo-cli [--serial DEVICE | --simulate-device] COMMAND [ARGS]\n"
        "\n"
        "Talks to the USB picture device over HID (the default), a serial port or a\n"
        "simulated device, and prepares pictures for it.\n"
        "\n"
        "Options:\n";
    const std::string_view example = example_serial_port();
    // Only the global summaries go through fill_in; a "{0}" in a command's or its option's summary
    // would be printed as it stands.
    for (const Option& o : kGlobalOptions)
        add_row(out, 2, option_head(o), fill_in(o.summary, {example}), kGlobalColumn);
    out += "\nCommands:\n";
    for (const Command& c : kCommands) {
        std::string head(c.name);
        if (!c.options.empty()) head += " [OPTIONS]";
        if (!c.arguments.empty()) head += " " + std::string(c.arguments);
        out += "  " + head + "\n";
        // The head's line has already ended, so no columns are used and the summary starts at the
        // indent.
        add_wrapped(out, c.summary, kCommandIndent, 0);
        for (const Option& o : c.options) {
            add_row(out, kCommandIndent, option_head(o), o.summary, kOptionColumn);
            // Choices are indented deeper than their option but share its summary column, so both
            // sets of explanations line up.
            for (const OptionChoice& choice : o.choices)
                add_row(out, kChoiceIndent, std::string(choice.word), choice.summary,
                        kOptionColumn);
        }
    }
    // These numbers are typed into the text, so they must be kept in step with the exit status
    // constants by hand.
    out += "\nExit status: 0 done, 1 failed, 2 usage error, 3 the link could not be opened.\n";
    return out;
}

}  // namespace orvelo::cli
