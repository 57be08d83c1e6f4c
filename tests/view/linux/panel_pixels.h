#pragma once

// Window pixels and the reference renderings the Linux view's tests compare them with.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ambvst::testing {

// Pixels as 0x00RRGGBB, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> values;

    std::uint32_t at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

// The view shows exactly what editor_snapshot renders for the same settings: the same
// model, painters, canvas and fonts, so no tolerance is needed.
inline constexpr int pixelTolerance = 0;

// How many pixels have a channel that differs by more than pixelTolerance; every pixel
// when the sizes differ.
int differing(const Pixels& a, const Pixels& b);

// A PNG file as pixels; empty when it cannot be read.
Pixels readPng(const std::filesystem::path& file);
void writePng(const Pixels& p, const std::filesystem::path& file);

// editor_snapshot's rendering of a width x height window with these arguments.
Pixels snapshot(int width, int height, const std::string& arguments);

} // namespace ambvst::testing
