// What a user reads from orvelo-cli, wherever its output goes: the words of a missing file, the
// ends of the diagnostic lines, help by the Windows way of asking. Run as a user runs it: the
// real program, its output caught through pipes (a file or a pipe gets UTF-8 bytes; on Windows
// every line ends in CR LF).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/texts/file_words.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

using namespace orvelo;
using namespace orvelo::test;

namespace {

#ifdef _WIN32
const std::string kLineEnd = "\r\n";
#else
const std::string kLineEnd = "\n";
#endif

ProcessResult run_cli(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ORVELO_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, dir.path(""));
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

// Every command that reads a file says the same of one that is not there, naming it once, before
// it makes anything or opens a link; a Chinese name comes back as it was given.
TEST(CliConsole, AMissingFileIsReportedAlikeByEveryCommand) {
    const TempDir dir("cli-missing");
    struct Case {
        std::vector<std::string> args;
        std::string file;
    } cases[] = {
        {{"convert", "missing.jpg"}, "missing.jpg"},
        {{"convert", "missing.gif", "--preview", "p.png"}, "missing.gif"},
        {{"convert", "照片.jpg"}, "照片.jpg"},
        {{"inspect", "missing.jpg"}, "missing.jpg"},
        {{"inspect", "missing.gif"}, "missing.gif"},
        {{"send-picture", "--slot", "1", "missing.bin"}, "missing.bin"},
        {{"send-picture"}, "jpg.bin"},
        {{"send-firmware", "missing.img"}, "missing.img"},
        {{"--simulate-device", "send-firmware", "固件.lin"}, "固件.lin"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = run_cli(dir, c.args);
        const std::string said = c.args[c.args.size() > 1 ? 1 : 0];
        EXPECT_EQ(r.status, 1) << said;
        EXPECT_EQ(r.err, "orvelo-cli: " + missing_file_words(c.file, Language::kEnglish) + kLineEnd)
            << said;
        EXPECT_EQ(count_of(r.err, c.file), 1u) << r.err;
        EXPECT_EQ(r.out, "") << said;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.folder())) << "a refused command made a file";
}

// The device's diagnostic lines end in "\r\n" as written, once: Windows' C library would add a
// CR of its own to each, giving CR CR LF. The other lines keep the system's line end.
TEST(CliConsole, TraceLinesEndInOneCrLf) {
    const TempDir dir("cli-trace");
    const ProcessResult r = run_cli(dir, {"--simulate-device", "--trace", "display", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(count_of(r.out, "\r\n"), 0u) << "no diagnostic line: " << r.out;
    EXPECT_EQ(count_of(r.out, "\r\r"), 0u) << r.out;
    EXPECT_NE(r.out.find("display set to 1" + kLineEnd), std::string::npos) << r.out;
}

// "/?" asks for help as Windows programs are asked: the same text as --help, status 0.
TEST(CliConsole, SlashQuestionMarkShowsTheHelp) {
    const TempDir dir("cli-help");
    const ProcessResult help = run_cli(dir, {"--help"});
    ASSERT_EQ(help.status, 0);
    ASSERT_NE(help.out.find("Usage: orvelo-cli"), std::string::npos) << help.out;
    const ProcessResult asked = run_cli(dir, {"/?"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(asked.out, help.out);
    EXPECT_EQ(asked.err, "");
}
