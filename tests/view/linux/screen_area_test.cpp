#include "view/linux/screen_area.h"

#include <gtest/gtest.h>

namespace ambvst::testing {
namespace {

using norvik::PixelRect;

// Two monitors side by side: 2560 x 1440 and, to its right, 1920 x 1080.
TEST(ScreenArea, IsTheWorkAreaOfTheMonitorThePointIsOn) {
    const std::vector<PixelRect> monitors{{0, 0, 2560, 1440}, {2560, 0, 4480, 1080}};
    const PixelRect screen{0, 0, 4480, 1440};
    struct Case {
        std::vector<PixelRect> monitors;
        std::optional<PixelRect> desktop;
        int x;
        int y;
        PixelRect expected;
    };
    const Case cases[] = {
        {monitors, std::nullopt, 100, 100, {0, 0, 2560, 1440}},
        {monitors, std::nullopt, 3000, 500, {2560, 0, 4480, 1080}},
        {monitors, std::nullopt, 2560, 0, {2560, 0, 4480, 1080}},    // right and bottom are outside
        {monitors, std::nullopt, 3000, 1300, {2560, 0, 4480, 1080}},  // below the smaller one: nearest
        {monitors, std::nullopt, -500, 100, {0, 0, 2560, 1440}},
        {{}, std::nullopt, 3000, 500, screen},                        // no monitors known
        // A panel along the top of all monitors.
        {monitors, PixelRect{0, 32, 4480, 1440}, 3000, 500, {2560, 32, 4480, 1080}},
        {monitors, PixelRect{0, 32, 4480, 1440}, 100, 100, {0, 32, 2560, 1440}},
        // A desktop area that only covers the first monitor says nothing about the second.
        {monitors, PixelRect{0, 0, 2560, 1400}, 3000, 500, {2560, 0, 4480, 1080}},
        {{}, PixelRect{0, 0, 4480, 1400}, 0, 0, {0, 0, 4480, 1400}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(monitorWorkArea(c.monitors, screen, c.desktop, c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

} // namespace
} // namespace ambvst::testing
