#pragma once

#include <cstddef>

// The vector form of the oversampled dynamics' 31-tap interpolation and decimation
// filters (see oversampled_dynamics_vector.cpp for how it stands for the direct form).
// Internal to norvik/dsp.
namespace norvik::oversamplingkernels {

// One run of a filter's outputs, each lane of a vector a different output:
//   out[i] = float(sum over t < terms of float(taps[t] * sources[t][i])),
// summed in double in the order of t from +0, then 0 where not finite and clamped to
// +-clampLimit, for i < frames (a multiple of outputsPerPass).
//
// Only the terms listed in `kept` enter the vector sums. Where the others are left out
// (boundSlope > 0), an output keeps the vector sum D only if every double within
// B = boundSlope * M + boundFloor of D rounds to the same float, M being the largest
// |sample| the output reads (0 gives B = 0); with one kept term, only if B <= |D| 2^-26.
// oversampling_term_plan.cpp proves that the full sum then has D's float. Any other output
// is summed in full, term by term.
struct FilterRun {
    const float* const* sources;  // per term: the samples it multiplies, from output 0 on
    const float* taps;            // per term
    unsigned terms;
    const unsigned* kept;  // ascending term indices
    unsigned keptCount;
    // Output i reads only rows[r][i + d] for r < rowCount and 0 <= d <= reach; each row
    // holds reach + frames samples. reach <= outputsPerPass.
    const float* const* rows;
    unsigned rowCount;
    unsigned reach;
    double boundSlope;  // 0 when every term is kept: nothing to decide
    double boundFloor;
    float clampLimit;
    std::size_t frames;
    float* output;
};
inline constexpr std::size_t outputsPerPass = 32;

// out[i] = in[i] where finite, clamped to +-limit, else 0, for i < count (in and out may be
// the same buffer): the core's input at 1x, sixteen samples at a time.
void clampedSamplesAvx512(const float* in, float* out, std::size_t count, float limit);

// Each returns how many outputs it summed in full.
std::size_t filterRunSse2(const FilterRun& run);
std::size_t filterRunAvx2(const FilterRun& run);
std::size_t filterRunAvx512(const FilterRun& run);

} // namespace norvik::oversamplingkernels
