// The udev advice follows what is on the disk: a rule installed anywhere udev reads only needs
// applying; without one, the rule has to be put in place first.
#include "platform/hid/linux/udev_rule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

using namespace orvelo;
namespace fs = std::filesystem;

TEST(UdevRule, TheAdviceFollowsWhereTheRuleIsInstalled) {
    const test::TempDir temp("udev");
    const fs::path& root = temp.folder();
    const std::vector<std::string> folders = {(root / "etc").string(), (root / "usr").string()};
    const std::string apply =
        "udevadm control --reload && udevadm trigger --subsystem-match=hidraw";
    struct Case {
        const char* name;
        std::vector<int> installedIn;  // indexes into folders
        int expectedFolder;            // -1: not installed
    };
    for (const Case& c :
         {Case{"nowhere", {}, -1}, Case{"the package's folder", {1}, 1},
          Case{"both: the administrator's copy is the one udev takes", {0, 1}, 0}}) {
        fs::remove_all(root);
        for (const std::string& folder : folders) fs::create_directories(folder);
        for (const int i : c.installedIn) std::ofstream(folders[i] + "/70-orvelo.rules") << "#\n";
        // A folder of that name is no rule.
        if (c.installedIn.empty()) fs::create_directories(folders[1] + "/70-orvelo.rules");

        const DeviceAccessFix fix = udev_fix(folders);
        if (c.expectedFolder < 0) {
            EXPECT_EQ(fix.installedRule, "") << c.name;
            EXPECT_EQ(join_commands(fix, " && "),
                      "cp packaging/70-orvelo.rules /etc/udev/rules.d/ && " + apply)
                << c.name;
        } else {
            EXPECT_EQ(fix.installedRule, folders[c.expectedFolder] + "/70-orvelo.rules") << c.name;
            EXPECT_EQ(join_commands(fix, " && "), apply) << c.name;
        }
    }
}
