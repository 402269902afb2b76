// The device-access fix in words: the window's offer names the device, the system's reason and
// root's commands one per line; the terminal's line joins them; both say whether the rule must
// be installed or only applied, in both languages.
#include "app/texts/access_words.h"

#include <gtest/gtest.h>

using namespace orvelo;

TEST(AccessWords, TheOfferAndTheLineFollowTheFix) {
    const DeviceAccessFix install{
        "", {"cp packaging/70-orvelo.rules /etc/udev/rules.d/", "udevadm control --reload"}};
    const DeviceAccessFix apply{"/usr/lib/udev/rules.d/70-orvelo.rules",
                                {"udevadm control --reload"}};
    const struct {
        const DeviceAccessFix& fix;
        Language language;
        const char* says;  // in the offer and the line
    } cases[] = {
        {install, Language::kEnglish, "the orvelo package"},
        {install, Language::kChinese, "安装 orvelo 软件包"},
        {apply, Language::kEnglish, "not yet applied"},
        {apply, Language::kChinese, "尚未应用"},
    };
    for (const auto& c : cases) {
        const std::string offer =
            access_fix_words(c.fix, "/dev/hidraw3", "Permission denied", c.language);
        const std::string line = access_fix_line(c.fix, c.language);
        for (const std::string& words : {offer, line}) {
            EXPECT_NE(words.find(c.says), std::string::npos) << words;
            EXPECT_EQ(words.find("{"), std::string::npos) << words;
            if (!c.fix.installedRule.empty()) {
                EXPECT_NE(words.find(c.fix.installedRule), std::string::npos) << words;
            }
        }
        EXPECT_NE(offer.find("/dev/hidraw3"), std::string::npos) << offer;
        EXPECT_NE(offer.find("Permission denied"), std::string::npos) << offer;
        EXPECT_NE(offer.find(join_commands(c.fix, "\n")), std::string::npos) << offer;
        EXPECT_NE(line.find(join_commands(c.fix, " && ")), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_FALSE(access_fix_title(c.language).empty());
    }
}
