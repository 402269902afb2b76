// The manual page and the bash completion of orvelo-cli against the program's own table of
// commands and options: every command and every option (with its short spelling, its value
// and the values it chooses from) is in both, and nothing else is. The manual page is read as
// written (its .TP entries, nested by .RS and .RE); the completion is run by bash as the shell
// runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "picture/picture_fit.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

using namespace orvelo;
using namespace orvelo::cli;
using namespace orvelo::test;

namespace {

const std::string kManPage = std::string(ORVELO_PACKAGING) + "/orvelo-cli.1";
const std::string kCompletion = std::string(ORVELO_PACKAGING) + "/orvelo-cli.bash-completion";
constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

using Words = std::set<std::string>;

// ---- the manual page

// A tag line of roff as it reads: the macro's arguments (quoted ones whole) joined as the font
// macros join them, font changes dropped, "\-" a hyphen.
std::string plain_text(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text[0] == '.') {
        const size_t space = text.find(' ');
        const std::string macro =
            text.substr(1, space == std::string::npos ? text.size() : space - 1);
        const std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
        // .B and .I set their arguments apart with blanks; .BR, .BI, .IR … alternate fonts
        // between arguments set side by side.
        const bool alternating = macro.size() == 2 &&
                                 std::string_view("BIR").find(macro[0]) != std::string_view::npos &&
                                 std::string_view("BIR").find(macro[1]) != std::string_view::npos;
        std::vector<std::string> args;
        std::string arg;
        bool quoted = false, inArg = false;
        for (char c : rest) {
            if (c == '"') {
                quoted = !quoted;
                inArg = true;
            } else if (c == ' ' && !quoted) {
                if (inArg) args.push_back(arg);
                arg.clear();
                inArg = false;
            } else {
                arg.push_back(c);
                inArg = true;
            }
        }
        if (inArg) args.push_back(arg);
        text.clear();
        for (const std::string& a : args) {
            if (!text.empty() && !alternating) text += ' ';
            text += a;
        }
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
        } else if (text[i + 1] == 'f') {
            i += 2;  // a font change: \fB, \fI, \fR, \fP
        } else if (text[i + 1] == '-') {
            out.push_back('-');
            ++i;
        } else if (text[i + 1] == '(' && i + 3 < text.size()) {
            out.push_back('?');  // a special character: \(mu
            i += 3;
        } else {
            out.push_back(text[i + 1]);
            ++i;
        }
    }
    return out;
}

std::vector<std::string> split_blanks(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// An entry of a list: its tag in words, and how deep in .RS it stands.
struct Entry {
    int depth;
    std::vector<std::string> words;
};

// The entries of every section, by the section's name.
std::map<std::string, std::vector<Entry>> read_manual(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::vector<Entry>> sections;
    std::string section, line;
    int depth = 0;
    bool tagNext = false;
    while (std::getline(in, line)) {
        if (tagNext) {
            sections[section].push_back({depth, split_blanks(plain_text(line))});
            tagNext = false;
        } else if (line.rfind(".SH ", 0) == 0) {
            section = plain_text(line);
            depth = 0;
        } else if (line == ".TP") {
            tagNext = true;
        } else if (line == ".RS") {
            ++depth;
        } else if (line == ".RE") {
            --depth;
        }
    }
    return sections;
}

// An option's entry: its spellings (the leading words that start with '-', commas dropped),
// and what follows them.
struct OptionEntry {
    Words spellings;
    std::string value;
};

OptionEntry option_entry(const std::vector<std::string>& words) {
    OptionEntry e;
    size_t i = 0;
    for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i) {
        std::string w = words[i];
        if (w.back() == ',') w.pop_back();
        e.spellings.insert(w);
    }
    for (; i < words.size(); ++i) e.value += (e.value.empty() ? "" : " ") + words[i];
    return e;
}

Words spellings(const Option& option) {
    Words words = {std::string(option.name)};
    if (!option.alias.empty()) words.insert(std::string(option.alias));
    return words;
}

// The option entries of `entries` against the table's options: each option once, with its
// value as the help writes it, and no entry that is no option of the table. The entries one
// deeper under an option, when there are any, are its choices (a value of few choices may be
// told in a sentence instead: its tag names them all already).
void expect_options_listed(const std::vector<Entry>& entries, std::span<const Option> options,
                           const std::string& where) {
    std::map<std::string, Words> listed;  // an option's name, the choices under it
    const Option* current = nullptr;
    for (const Entry& e : entries) {
        if (e.depth == 0) {
            const OptionEntry o = option_entry(e.words);
            current = nullptr;
            for (const Option& t : options)
                if (spellings(t) == o.spellings) current = &t;
            if (current == nullptr) {
                ADD_FAILURE() << where << ": the entry '" << (e.words.empty() ? "" : e.words[0])
                              << "' is no option of the table";
                continue;
            }
            const std::string name(current->name);
            EXPECT_EQ(listed.count(name), 0u) << where << ": " << name << " twice";
            listed[name];
            EXPECT_EQ(o.value, option_value_words(*current)) << where << ": " << name;
        } else if (e.depth == 1 && current != nullptr && !e.words.empty()) {
            listed[std::string(current->name)].insert(e.words.front());
        }
    }
    for (const Option& t : options) {
        const auto found = listed.find(std::string(t.name));
        if (found == listed.end()) {
            ADD_FAILURE() << where << ": no entry for " << t.name;
            continue;
        }
        Words chosen;
        for (const OptionChoice& c : t.choices) chosen.insert(std::string(c.word));
        if (!found->second.empty()) {
            EXPECT_EQ(found->second, chosen) << where << ": the values of " << t.name;
        }
    }
}

// ---- the completion

// What the completion offers for the command line `words`, the last one being completed, in
// an empty folder (no file names in the way).
Words completions(const TempDir& dir, const std::vector<std::string>& words) {
    const std::string script = std::string("source ") + kBashCompletion + R"( || exit 9
source "$1" || exit 9
shift
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
_orvelo_cli orvelo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}")";
    std::vector<std::string> argv = {"bash", "-c", script, "completion", kCompletion};
    argv.insert(argv.end(), words.begin(), words.end());
    const ProcessResult r = run_process(argv, dir.path(""));
    EXPECT_EQ(r.status, 0) << r.err;
    Words offered;
    for (const std::string& w : split_blanks(r.out)) offered.insert(w);
    return offered;
}

Words all_spellings(std::span<const Option> options) {
    Words words;
    for (const Option& o : options) words.merge(spellings(o));
    return words;
}

}  // namespace

TEST(CliDocs, TheManualPageListsEveryCommandAndOptionAndNothingElse) {
    const auto sections = read_manual(kManPage);
    ASSERT_TRUE(sections.count("OPTIONS")) << kManPage;
    ASSERT_TRUE(sections.count("COMMANDS")) << kManPage;

    expect_options_listed(sections.at("OPTIONS"), global_options(), "OPTIONS");

    // The commands and, nested under each, its options.
    std::map<std::string, std::vector<Entry>> underCommand;
    std::string current;
    Words listed;
    for (const Entry& e : sections.at("COMMANDS")) {
        if (e.depth == 0) {
            ASSERT_FALSE(e.words.empty());
            current = e.words.front();
            EXPECT_TRUE(listed.insert(current).second) << current << " twice";
            underCommand[current];
        } else {
            underCommand[current].push_back(Entry{e.depth - 1, e.words});
        }
    }
    Words table;
    for (const Command& c : commands()) table.insert(std::string(c.name));
    EXPECT_EQ(listed, table);
    for (const Command& c : commands()) {
        const std::string name(c.name);
        if (!underCommand.count(name)) continue;
        expect_options_listed(underCommand.at(name), c.options, name);
    }
}

TEST(CliDocs, TheCompletionOffersEveryCommandAndOptionAndNothingElse) {
    ASSERT_TRUE(std::ifstream(kBashCompletion).good())
        << kBashCompletion << " is missing: scripts/install-deps.sh installs bash-completion";
    const TempDir dir("cli-completion");
    Words table;
    for (const Command& c : commands()) table.insert(std::string(c.name));
    EXPECT_EQ(completions(dir, {"orvelo-cli", ""}), table);
    EXPECT_EQ(completions(dir, {"orvelo-cli", "-"}), all_spellings(global_options()));
    for (const Command& c : commands()) {
        const std::string name(c.name);
        EXPECT_EQ(completions(dir, {"orvelo-cli", name, "-"}), all_spellings(c.options)) << name;
        // After a link option too.
        EXPECT_EQ(completions(dir, {"orvelo-cli", "--serial", "/dev/ttyS0", name, "-"}),
                  all_spellings(c.options))
            << name;
        for (const Option& o : c.options) {
            if (o.choices.empty()) continue;
            Words chosen;
            for (const OptionChoice& choice : o.choices) chosen.insert(std::string(choice.word));
            EXPECT_EQ(completions(dir, {"orvelo-cli", name, std::string(o.name), ""}), chosen)
                << name << " " << o.name;
        }
    }
}

// The words of the fit modes are the table's: the manual page and the completion follow a mode
// added to the program.
TEST(CliDocs, TheFitModesAreTheProgramsOwn) {
    const Command* convert = find_command("convert");
    ASSERT_NE(convert, nullptr);
    const Option* fit = nullptr;
    for (const Option& o : convert->options)
        if (o.name == "--fit") fit = &o;
    ASSERT_NE(fit, nullptr);
    Words modes, offered;
    for (FitMode mode : kFitModes) modes.insert(std::string(fit_mode_name(mode)));
    for (const OptionChoice& c : fit->choices) offered.insert(std::string(c.word));
    EXPECT_EQ(offered, modes);
    EXPECT_EQ(fit->choices.size(), kFitModeCount);
}
