// orvelo-cli's help and its table of commands and options, run as a user runs the program: the
// help fits a terminal of 80 columns, and every option of the table is one the program takes,
// before a command and after it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

using namespace orvelo;
using namespace orvelo::cli;
using namespace orvelo::test;

namespace {

ProcessResult run_cli(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ORVELO_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, dir.path(""));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The columns a line of UTF-8 takes on a terminal: one a character, two for the wide ones of
// East Asian scripts, a tab up to the next multiple of eight.
size_t display_columns(std::string_view line) {
    size_t columns = 0;
    for (size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length && i + k < line.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        i += length;
        if (c == U'\t') {
            columns = (columns / 8 + 1) * 8;
        } else {
            const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                              (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                              (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
            columns += wide ? 2 : 1;
        }
    }
    return columns;
}

// Every way an option is written.
std::vector<std::string_view> spellings(const Option& option) {
    std::vector<std::string_view> words = {option.name};
    if (!option.alias.empty()) words.push_back(option.alias);
    return words;
}

// A value the option takes.
std::string sample_value(const Option& option) {
    return option.choices.empty() ? std::string("x") : std::string(option.choices[0].word);
}

}  // namespace

TEST(CliHelp, DisplayColumnsCountCharactersNotBytes) {
    EXPECT_EQ(display_columns(""), 0u);
    EXPECT_EQ(display_columns("  convert PICTURE"), 17u);
    EXPECT_EQ(display_columns("160 × 128"), 9u);
    EXPECT_EQ(display_columns("图片"), 4u);
    EXPECT_EQ(display_columns("a\tb"), 9u);
}

TEST(CliHelp, EveryLineFitsEightyColumns) {
    const TempDir dir("cli-help-width");
    const ProcessResult help = run_cli(dir, {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::vector<std::string> lines = lines_of(help.out);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(help_text().find('\t'), std::string::npos);
    for (const std::string& line : lines) {
        EXPECT_LE(display_columns(line), kHelpWidth) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "'" << line << "' ends in a blank";
    }
}

// Each command on a line of its own, its summary and options below it, and every option of the
// table with its value.
TEST(CliHelp, ShowsEveryCommandAndOption) {
    const std::vector<std::string> lines = lines_of(help_text());
    auto line_starting = [&lines](const std::string& start) {
        for (const std::string& line : lines)
            if (line.rfind(start, 0) == 0) return true;
        return false;
    };
    for (const Option& o : global_options()) {
        std::string head = o.alias.empty() ? "" : std::string(o.alias) + ", ";
        head += o.name;
        EXPECT_TRUE(line_starting("  " + head)) << head;
    }
    for (const Command& c : commands()) {
        EXPECT_TRUE(line_starting("  " + std::string(c.name))) << c.name;
        for (const Option& o : c.options) {
            std::string head = o.alias.empty() ? "" : std::string(o.alias) + ", ";
            head += std::string(o.name);
            if (o.TakesValue()) head += " " + option_value_words(o);
            EXPECT_TRUE(line_starting("      " + head)) << c.name << " " << head;
            for (const OptionChoice& choice : o.choices)
                EXPECT_TRUE(line_starting("          " + std::string(choice.word))) << choice.word;
        }
    }
}

TEST(CliHelp, EveryOptionOfTheTableIsTakenByTheProgram) {
    const TempDir dir("cli-options-taken");
    for (const Option& o : global_options()) {
        for (std::string_view spelling : spellings(o)) {
            std::vector<std::string> args = {std::string(spelling)};
            if (o.TakesValue()) args.push_back(sample_value(o));
            args.push_back("no-such-command");
            const ProcessResult r = run_cli(dir, args);
            EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << spelling << ": " << r.err;
        }
    }
    for (const Command& c : commands()) {
        for (const Option& o : c.options) {
            for (std::string_view spelling : spellings(o)) {
                // No link is opened: the picture or file named is not there, or is missing.
                std::vector<std::string> args = {"--serial", "no-such-port", std::string(c.name),
                                                 std::string(spelling)};
                if (o.TakesValue()) args.push_back(sample_value(o));
                const ProcessResult r = run_cli(dir, args);
                EXPECT_EQ(r.err.find("unknown option"), std::string::npos)
                    << c.name << " " << spelling << ": " << r.err;
                EXPECT_NE(r.status, -1) << c.name << " " << spelling;
            }
        }
    }
}

// An option that is not in a command's table is refused before the command runs, whatever the
// command, with status 2; so is one before the command.
TEST(CliHelp, OptionsOutsideTheTableAreRefused) {
    const TempDir dir("cli-options-refused");
    for (const Command& c : commands()) {
        const ProcessResult r =
            run_cli(dir, {"--serial", "no-such-port", std::string(c.name), "--frobnicate"});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find("unknown option '--frobnicate' for " + std::string(c.name)),
                  std::string::npos)
            << c.name << ": " << r.err;
    }
    const ProcessResult r = run_cli(dir, {"--frobnicate", "list"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option '--frobnicate'"), std::string::npos) << r.err;
}

// A value that looks like an option is the option's value, not another option.
TEST(CliHelp, AnOptionsValueIsNotTakenForAnOption) {
    const Command* convert = find_command("convert");
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(unknown_option(*convert, {"a.jpg", "-o", "--odd-name.bin"}), "");
    EXPECT_EQ(unknown_option(*convert, {"a.jpg", "--smooth", "--odd-name.bin"}), "--odd-name.bin");
    EXPECT_EQ(unknown_option(*convert, {"a.jpg", "--preview", "-"}), "");
}
