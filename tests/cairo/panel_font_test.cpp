#include "norvik/cairo/panel_font.h"

#include <gtest/gtest.h>

namespace norvik {
namespace {

TEST(PanelFont, PrefersTheDesignFaceThenCondensedSubstitutes) {
    const PanelFont bahnschrift{"Bahnschrift", PANGO_STRETCH_NORMAL};
    const PanelFont roboto{"Roboto Condensed", PANGO_STRETCH_NORMAL};
    const PanelFont dejavu{"DejaVu Sans", PANGO_STRETCH_CONDENSED};
    struct Case {
        std::vector<std::string> installed;
        std::optional<PanelFont> chosen;
    };
    const std::vector<Case> cases = {
        {{"DejaVu Sans", "Roboto Condensed", "Bahnschrift"}, bahnschrift},
        {{"DejaVu Sans", "Roboto", "Roboto Condensed"}, roboto},
        {{"Sans", "DejaVu Sans", "Roboto"}, dejavu},
        {{"roboto condensed"}, roboto},  // family names ignore case
        {{"Roboto", "DejaVu Sans Mono", "Sans"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(choosePanelFont(k.installed), k.chosen) << ::testing::PrintToString(k.installed);
    }
}

TEST(PanelFont, ThisMachineHasOneOfTheFaces) {
    // scripts/packages.txt installs Roboto Condensed.
    ASSERT_TRUE(panelFont().has_value());
}

} // namespace
} // namespace norvik
