// The orvelo program from a terminal: options answered without a display, and a missing or
// unreachable display told in one line that names orvelo-cli.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/run_process.h"

namespace {

using orvelo::test::run_process;

// Sets or removes environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    void Set(const char* name, const char* value) {
        Remember(name);
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (auto& [name, value] : m_saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // No display that Qt could pick by itself: `display`, when given, names one nobody serves.
    void NoDisplay(const char* display = nullptr) {
        Set("DISPLAY", display);
        Set("WAYLAND_DISPLAY", nullptr);
        Set("QT_QPA_PLATFORM", nullptr);
    }

private:
    void Remember(const char* name) {
        const char* v = std::getenv(name);
        m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

size_t line_count(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST(OrveloProgram, HelpAndVersionNeedNoDisplay) {
    ScopedEnv env;
    env.NoDisplay();
    const auto help = run_process({ORVELO_GUI, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--simulate-device"), std::string::npos);
    EXPECT_NE(help.out.find("orvelo-cli"), std::string::npos);
    const auto version = run_process({ORVELO_GUI, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("orvelo ", 0), 0u);
}

TEST(OrveloProgram, UnknownOptionIsAUsageError) {
    const auto r = run_process({ORVELO_GUI, "--frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option --frobnicate"), std::string::npos);
}

TEST(OrveloProgram, WithoutADisplayItSaysSoInOneLineAndNamesTheCli) {
    ScopedEnv env;
    env.NoDisplay();
    const auto r = run_process({ORVELO_GUI, "--simulate-device"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(line_count(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("orvelo-cli"), std::string::npos);
}

TEST(OrveloProgram, UnreachableDisplayIsOneLineInsteadOfQtsAdvice) {
    ScopedEnv env;
    env.NoDisplay(":97");  // no X server answers there
    const auto r = run_process({ORVELO_GUI, "--simulate-device"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(line_count(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("orvelo-cli"), std::string::npos);
    EXPECT_EQ(r.err.find("platform plugin"), std::string::npos);
}

TEST(OrveloProgram, OpensAndClosesOnTheOffscreenPlatform) {
    ScopedEnv env;
    env.Set("QT_QPA_PLATFORM", "offscreen");
    const auto r = run_process({ORVELO_GUI, "--simulate-device", "--quit-on-first-paint"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("first-paint "), std::string::npos);
}

}  // namespace
