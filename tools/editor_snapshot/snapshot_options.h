#pragma once

// The settings of one editor snapshot and their command-line form.

#include "norvik/editor/surface.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvik::snapshot {

struct Options {
    std::filesystem::path output = "editor.png";
    std::optional<std::filesystem::path> artwork;  // no folder: the procedural panel
    int width = 1600;
    int height = 800;
    int page = 0;
    double sampleRate = 48000.0;
    bool stereo = true;
    int slot = 0;
    int hover = -1;
    int focus = -1;
    bool listControls = false;
    // Parameter ID and normalised value, applied in order.
    std::vector<std::pair<std::uint32_t, double>> values;
    // Input L, input R (dBFS), reduction (dB), output L, output R (dBFS).
    std::array<double, 5> meters{-160.0, -160.0, 0.0, -160.0, -160.0};
    // Peak holds of input L/R and output L/R (dBFS); unset: the meter levels.
    std::optional<std::array<double, 4>> holds;
};

// Parses the arguments after the program name. On failure returns nothing and
// describes the offending argument in error.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// The usage text.
const char* usage();

// A model showing the options: values, meters, host format, slot, page, hover, focus.
// Fails (and says why) for a control index outside the table.
std::optional<Surface> makeSurface(const Options& options, std::string& error);

} // namespace norvik::snapshot
