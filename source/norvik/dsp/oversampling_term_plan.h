#pragma once

#include "norvik/dsp/oversampling_filter.h"

#include <array>
#include <cstdint>

namespace norvik {

// Which terms of one of the 31-tap filters' sums the vector form computes, and the bound
// that tells it where the terms it leaves out could change an output's float
// (oversampling_kernels.h). The designed filters have taps that should be 0 (the
// half-band's every other tap, the window's ends) but come out near 1e-17 from the sine
// and cosine: those are left out.
struct TermPlan {
    std::array<float, filterTaps> taps{};  // per term, all of them
    std::array<unsigned, filterTaps> kept{};
    unsigned terms = 0;
    unsigned keptCount = 0;
    double boundSlope = 0.0;  // 0 when every term is kept
    double boundFloor = 0.0;
};

// Terms whose |tap| is at most this are left out: they move a sum by less than 2^-40 of
// the largest sample, far below a float's resolution at any sample that matters.
inline constexpr float negligibleTap = 0x1p-40f;

// The plan for a sum of terms <= 31 terms with these taps.
TermPlan planTerms(const float* taps, unsigned terms);

} // namespace norvik
