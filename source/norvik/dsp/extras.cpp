/*
 * Describes the 55 extra parameters and converts their values between plain and normalised form.
 * The records are assembled on first use from one sixteen-entry bank template, used three times,
 * plus the global entries. A separate compile-time table maps host identifiers to indices, and its
 * inverse yields extraIds. Both conversions take their range and curve from the same record, so
 * they undo each other apart from clamping and rounding to steps.
 */
#include "norvik/dsp/extras.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace norvik {
namespace {

struct BandSpec {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool logarithmic;
    std::int32_t steps;
};

// Each EQ bank repeats these sixteen entries; only the title prefix differs.
constexpr BandSpec bankTemplate[16] = {
    {"LOW Frequency", 20, 250, 80, true, 0},          {"LOW Gain", -18, 18, 0, false, 0},
    {"LOW Q", 0.2, 12, 1, true, 0},                   {"LOW Enable", 0, 1, 1, false, 1},
    {"LOW MID Frequency", 100, 2000, 350, true, 0},   {"LOW MID Gain", -18, 18, 0, false, 0},
    {"LOW MID Q", 0.2, 12, 1, true, 0},               {"LOW MID Enable", 0, 1, 1, false, 1},
    {"HIGH MID Frequency", 500, 8000, 2500, true, 0}, {"HIGH MID Gain", -18, 18, 0, false, 0},
    {"HIGH MID Q", 0.2, 12, 1, true, 0},              {"HIGH MID Enable", 0, 1, 1, false, 1},
    {"HIGH Frequency", 2000, 20000, 10000, true, 0},  {"HIGH Gain", -18, 18, 0, false, 0},
    {"HIGH Q", 0.2, 12, 1, true, 0},                  {"HIGH Enable", 0, 1, 1, false, 1},
};

constexpr BandSpec globals[6] = {
    {"EQ Enable", 0, 1, 1, false, 1},
    {"Dither Algorithm", 0, 1, 0, false, 1},
    {"TPDF Target Bits", 0, 2, 0, false, 2},
    {"Metering Peak/RMS", 0, 1, 0, false, 1},
    {"UI Scale", 0, 4, 1, false, 4},
    {"Dynamics oversampling", 0, 2, 0, false, 2},
};

constexpr BandSpec eqChannelSpec = {"EQ channel", 0, 2, 0, false, 2};

// Storage for the prefixed bank titles; built once with the table.
struct Titles {
    std::array<std::string, 32> prefixed;
};

// The MID and SIDE records keep pointers into the strings of titles, so titles must outlive the
// table and its strings must not be changed or moved afterwards.
std::array<ExtraSpec, extraCount> buildTable(Titles& titles) {
    std::array<ExtraSpec, extraCount> table{};
    auto fill = [&](int index, const BandSpec& b, const char* name) {
        table[static_cast<std::size_t>(index)] =
            ExtraSpec{name, b.minimum, b.maximum, b.defaultValue, b.logarithmic, b.steps};
    };
    for (int i = 0; i < 16; ++i) {
        fill(extra::stereoBank + i, bankTemplate[i], bankTemplate[i].name);
    }
    // The order of globals has to follow the indices from eqEnable (16) to dynamicsOversampling
    // (21).
    for (int i = 0; i < 6; ++i) {
        fill(extra::eqEnable + i, globals[i], globals[i].name);
    }
    for (int i = 0; i < 16; ++i) {
        auto& mid = titles.prefixed[static_cast<std::size_t>(i)];
        auto& side = titles.prefixed[static_cast<std::size_t>(16 + i)];
        mid = std::string("MID ") + bankTemplate[i].name;
        side = std::string("SIDE ") + bankTemplate[i].name;
        fill(extra::midBank + i, bankTemplate[i], mid.c_str());
        fill(extra::sideBank + i, bankTemplate[i], side.c_str());
    }
    fill(extra::eqChannel, eqChannelSpec, eqChannelSpec.name);
    return table;
}

// Offsets 0..72 from identifier 300 to the extra index, -1 for the gaps.
constexpr std::array<int, 73> buildIdTable() {
    std::array<int, 73> t{};
    for (auto& v : t) v = -1;
    // Offset 16 is eqEnable, which directly follows the stereo bank.
    for (int d = 0; d <= 16; ++d) t[static_cast<std::size_t>(d)] = d;
    t[20] = 17;
    t[21] = 18;
    t[30] = 19;
    t[31] = 20;
    t[32] = 21;
    // The mid bank, side bank and EQ channel are contiguous: identifier 340 gives index 22 and 372
    // gives 54.
    for (int d = 40; d <= 72; ++d) t[static_cast<std::size_t>(d)] = d - 40 + 22;
    return t;
}

constexpr std::array<int, 73> idTable = buildIdTable();

// Inverts idTable, so index 22 gets identifier 340. An index absent from idTable would keep
// identifier 0; the ranges above cover 0..54 without a hole.
constexpr std::array<std::uint32_t, extraCount> buildIds() {
    std::array<std::uint32_t, extraCount> ids{};
    for (int d = 0; d < 73; ++d) {
        if (idTable[static_cast<std::size_t>(d)] >= 0) {
            ids[static_cast<std::size_t>(idTable[static_cast<std::size_t>(d)])] =
                300u + static_cast<std::uint32_t>(d);
        }
    }
    return ids;
}

} // namespace

const std::array<std::uint32_t, extraCount> extraIds = buildIds();

// titles is declared before table so that it is constructed first and destroyed last, keeping the
// name pointers valid as long as the records.
const std::array<ExtraSpec, extraCount>& specs() {
    static Titles titles;
    static const std::array<ExtraSpec, extraCount> table = buildTable(titles);
    return table;
}

int extraIndex(unsigned id) {
    const unsigned d = id - 300u;  // identifiers below 300 wrap to large values
    if (d > 72u) {
        return -1;
    }
    return idTable[d];
}

// The index is not checked and must be below extraCount. A logarithmic range moves by equal
// ratios: LOW Frequency at 0.5 is 20 * sqrt(12.5), about 70.7. A linear one moves by equal
// differences: LOW Gain at 0.75 is -18 + 36 * 0.75 = 9.
double plain(unsigned index, double n) {
    const ExtraSpec& s = specs()[index];
    if (!std::isfinite(n)) {
        n = 0.0;
    }
    n = std::clamp(n, 0.0, 1.0);
    double v = s.logarithmic ? s.minimum * std::pow(s.maximum / s.minimum, n)
                             : s.minimum + (s.maximum - s.minimum) * n;
    // Stepped extras have a range as wide as their step count, so whole numbers are the steps: UI
    // Scale at 0.3 gives 1.2 and becomes 1.
    if (s.steps != 0) {
        v = std::round(v);
    }
    return v;
}

// Clamping comes before the logarithm, whose argument is then at least 1 because logarithmic
// ranges have positive minima. LOW Frequency 80 gives ln(4) / ln(12.5), about 0.549. An infinite
// value becomes the default, not the nearer limit.
double normalized(unsigned index, double v) {
    const ExtraSpec& s = specs()[index];
    if (!std::isfinite(v)) {
        v = s.defaultValue;
    }
    if (v > s.maximum) v = s.maximum;
    if (v < s.minimum) v = s.minimum;
    return s.logarithmic ? std::log(v / s.minimum) / std::log(s.maximum / s.minimum)
                         : (v - s.minimum) / (s.maximum - s.minimum);
}

Extras defaultExtras() {
    Extras values{};
    for (unsigned i = 0; i < static_cast<unsigned>(extraCount); ++i) {
        values[i] = normalized(i, specs()[i].defaultValue);
    }
    return values;
}

} // namespace norvik
