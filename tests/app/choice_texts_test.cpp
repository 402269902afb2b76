// The fit choice's items: one for every mode, in both languages, each its own; a value that is
// no mode is no item.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/texts/choice_texts.h"
#include "platform/process_flags.h"

using namespace orvelo;

TEST(ChoiceTexts, EveryFitModeHasItsOwnItemInBothLanguages) {
    const struct {
        uint32_t chinese;
        FitMode mode;
        const char* item;
    } cases[] = {
        {0, FitMode::Stretch, "stretch"}, {0, FitMode::Crop, "crop"}, {0, FitMode::Fit, "fit"},
        {1, FitMode::Stretch, "拉伸"},    {1, FitMode::Crop, "裁剪"}, {1, FitMode::Fit, "完整显示"},
    };
    for (const auto& c : cases) {
        g_isChinese = c.chinese;
        EXPECT_EQ(fit_mode_text(c.mode), c.item);
    }
    for (uint32_t chinese : {0u, 1u}) {
        g_isChinese = chinese;
        std::set<std::string> items;
        for (FitMode mode : kFitModes) {
            EXPECT_FALSE(fit_mode_text(mode).empty());
            EXPECT_TRUE(items.insert(fit_mode_text(mode)).second) << fit_mode_text(mode);
        }
    }
    g_isChinese = 0;
}

// Not "stretch": a value past the modes shows as nothing rather than as another mode.
TEST(ChoiceTexts, AValueThatIsNoModeHasNoItem) {
    EXPECT_EQ(fit_mode_text(FitMode::kCount), "");
    EXPECT_EQ(fit_mode_text(static_cast<FitMode>(7)), "");
}
