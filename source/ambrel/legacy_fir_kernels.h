#pragma once

#include <cstdint>

// The vector kernels behind convolveFast() (legacy_fir.cpp), one per SIMD level. Internal
// to ambrel.
namespace ambrel::firkernels {

// For every output o of a run (the caller pads the run to whole passes of eight vectors):
//   D = the products x(o, t) * wideTaps[t] for t < taps, summed in double with one vector
//       lane per output, where x(o, t) = samples[tapOffsets[t] + o]; taps that mirror each
//       other share one product: the first `leading` taps are added one by one, then for
//       i < pairs the taps a = leading + i and b = taps - 1 - i (equal by construction) as
//       (x(o, a) + x(o, b)) * wideTaps[a], then the middle tap leading + pairs if one is left;
//   E = boundScale * (the sum over b < blocks of blockLargest[o + b * blockStride] *
//       blockMagnitudes[b]);
//   results[o] = float(D), and bit o % 64 of undecided[o / 64] is set (the caller zeroes
//   the words) unless D and E are finite and D - E and D + E round to the same float.
struct SumTask {
    const double* samples;
    const std::uint64_t* tapOffsets;
    const double* wideTaps;
    std::uint64_t taps;
    std::uint64_t leading;
    std::uint64_t pairs;
    const double* blockLargest;
    std::uint64_t blockStride;  // 16 / step
    const double* blockMagnitudes;
    std::uint64_t blocks;
    double boundScale;
    std::uint64_t outputs;  // a multiple of eight vectors of the level
    float* results;
    std::uint64_t* undecided;
};

// Outputs per word of `undecided`, a multiple of every level's pass.
inline constexpr std::uint64_t outputsPerGroup = 64;

void sumsSse2(const SumTask& task);
void sumsAvx2(const SumTask& task);
// D with each tap term fused into its sum: fma(x, wideTap, sum), one rounding.
void sumsFma(const SumTask& task);
// As sumsFma(), eight doubles to a vector.
void sumsAvx512(const SumTask& task);

} // namespace ambrel::firkernels
