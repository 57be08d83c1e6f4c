#include "editor_snapshot/snapshot_options.h"
#include "editor_snapshot/snapshot_render.h"

#include "norvik/cairo/cairo_backing.h"
#include "norvik/dsp/extras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace norvik::snapshot {
namespace {

TEST(SnapshotOptions, ReadsEveryOption) {
    std::string error;
    const auto o = parseOptions({"--out", "x.png", "--artwork", "art", "--size", "1000x700", "--page", "2", "--set",
                                 "0=0.25", "--set", "316=1", "--meters", "-6,-12.5,3,0,-160", "--holds",
                                 "-1,-2,-3,-4", "--rate", "96000", "--mono", "--slot", "B", "--hover", "3", "--focus",
                                 "-1"},
                                error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->output, "x.png");
    EXPECT_EQ(o->artwork, std::filesystem::path("art"));
    EXPECT_EQ(o->width, 1000);
    EXPECT_EQ(o->height, 700);
    EXPECT_EQ(o->page, 2);
    ASSERT_EQ(o->values.size(), 2u);
    EXPECT_EQ(o->values[1], std::make_pair(316u, 1.0));
    EXPECT_DOUBLE_EQ(o->meters[1], -12.5);
    ASSERT_TRUE(o->holds);
    EXPECT_DOUBLE_EQ((*o->holds)[3], -4.0);
    EXPECT_DOUBLE_EQ(o->sampleRate, 96000.0);
    EXPECT_FALSE(o->stereo);
    EXPECT_EQ(o->slot, 1);
    EXPECT_EQ(o->hover, 3);
    EXPECT_EQ(o->focus, -1);
}

TEST(SnapshotOptions, RejectsBadArgumentsWithTheirName) {
    const std::vector<std::vector<std::string>> cases = {
        {"--size", "1600"},      {"--size", "0x800"},        {"--size", "1600x800x2"}, {"--page", "3"},
        {"--set", "0"},          {"--set", "0=1.5"},         {"--set", "0=nan"},       {"--set", "150=0.5"},
        {"--set", "x=0.5"},      {"--meters", "0,0,0,0"},    {"--meters", "0,0,0,0,inf"},
        {"--holds", "0,0,0,0,0"}, {"--rate", "0"},           {"--slot", "C"},          {"--hover", "two"},
        {"--bogus", "1"},        {"--out"},                  {"stray"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(parseOptions(args, error)) << args[0];
        EXPECT_NE(error.find(args[0]), std::string::npos) << error;
    }
}

TEST(SnapshotOptions, SurfaceShowsTheOptions) {
    Options o;
    o.values = {{0, 0.25}, {static_cast<std::uint32_t>(extraIds[extra::eqEnable]), 1.0}};
    o.meters = {-6.0, -160.0, 4.5, 0.0, -200.0};
    o.stereo = false;
    o.page = 1;
    o.hover = 2;
    std::string error;
    const auto s = makeSurface(o, error);
    ASSERT_TRUE(s) << error;
    EXPECT_DOUBLE_EQ(s->legacyValues[0], 0.25);
    EXPECT_DOUBLE_EQ(s->extraValues[extra::eqEnable], 1.0);
    EXPECT_NEAR(s->meterLevel[0], std::pow(10.0, -6.0 / 20.0), 1e-12);
    EXPECT_EQ(s->meterLevel[1], 0.0);  // -160 dB and below is silence
    EXPECT_DOUBLE_EQ(s->meterLevel[2], 4.5);
    EXPECT_DOUBLE_EQ(s->meterLevel[3], 1.0);
    EXPECT_EQ(s->meterLevel[4], 0.0);
    EXPECT_EQ(s->meterPeak[0], s->meterLevel[0]);  // holds follow the levels by default
    EXPECT_FALSE(s->hostStereo);
    EXPECT_EQ(s->page, 1);
    EXPECT_EQ(s->hover, 2);
}

TEST(SnapshotOptions, ControlIndexOutsideTheTableIsRefused) {
    Options o;
    o.focus = 100000;
    std::string error;
    EXPECT_FALSE(makeSurface(o, error));
    EXPECT_NE(error.find("100000"), std::string::npos) << error;
}

TEST(SnapshotRender, IncompleteArtworkFolderIsRefused) {
    Options o;
    o.artwork = std::filesystem::temp_directory_path() / "norvik-no-artwork-here";
    std::string error;
    const auto s = makeSurface(o, error);
    ASSERT_TRUE(s);
    CairoBacking backing;
    EXPECT_FALSE(renderFrame(*s, o, backing, error));
    EXPECT_NE(error.find("norvik-no-artwork-here"), std::string::npos) << error;
}

} // namespace
} // namespace norvik::snapshot
