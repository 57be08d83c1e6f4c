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

// The 512-bit form works on another layout of the window, so that one load of samples
// serves several outputs and taps. A run is cut into eight streams, one per vector lane:
// lane j holds outputs j Q to j Q + Q - 1. Row i of parity p holds, in lane j, the sample
// window[(j Q + i) step + p]; output q of every lane reads rows q + k of parity p with the
// tap h[p + k step], for the k with p + k step < taps. For every pass
// of rowsPerPass rows of outputs from q0 on (Q is a multiple of rowsPerPass):
//   D = the products summed in double, each fused into its sum (the fma level's rounding),
//       with the taps of each parity padded by zero taps to a multiple of tapsPerBlock;
//   M = the largest of rowBlockLargest over the blocks of eight rows that the pass reads;
//   E = boundScale * (M * tapMagnitude);
//   results[q * 8 + j] = float(D) of output q of lane j, and bit (q % 8) * 8 + j of
//   undecided[q / 8] is set (the kernel writes each word whole) unless D and E are finite
//   and D - E and D + E round to the same float.
struct BlockedTask {
    const double* rows;             // 64-byte aligned; parity p's rows from rows + p * parityStride
    std::uint64_t parityStride;
    std::uint64_t step;             // 1 or 2, the number of parities
    const double* taps;             // h, followed by zeros to cover the padding
    std::uint64_t tapCount;         // the taps' number without the padding
    const double* rowBlockLargest;  // per parity (from p * rowBlockStride), per block of eight rows: eight lanes
    std::uint64_t rowBlockStride;
    double tapMagnitude;            // the sum of |h|, rounded up
    double boundScale;
    std::uint64_t rowsPerLane;      // Q
    float* results;
    std::uint64_t* undecided;
};

// Rows are loads of eight doubles: the layout keeps each row on one cache line.
inline constexpr std::uint64_t lanesPerRow = 8;
// A pass sums this many rows of outputs over blocks of this many taps at a time; a pass
// reads rowsPerPass + tapsPerBlock - 1 rows past its block's first.
inline constexpr std::uint64_t rowsPerPass = 16;
inline constexpr std::uint64_t tapsPerBlock = 2;

void blockedSumsAvx512(const BlockedTask& task);

// The results of blockedSumsAvx512 in output order: out[o * outStride] = the result of
// output o (lane o / Q, row o % Q) for o < outputs, for an outStride of 1 or 2 (the
// upsampler's phases interleave); nothing else of out is written.
void resultsInOrderAvx512(const float* results, std::uint64_t rowsPerLane, std::uint64_t outputs, float* out,
                          std::uint64_t outStride);

// Lays a window out as the rows above: for p < step and i < rowCount, row i of parity p
// gets, in lane j, double(window[(j rowsPerLane + i) step + p]) where that index is below
// `valid` and 0 beyond it, and rowBlockLargest gets per block of eight rows the largest
// |sample| of each lane (passing NaN over: an output that reads one has a NaN sum and the
// extended sum decides it whatever its bound). rowCount is a multiple of eight.
struct RowsTask {
    const float* window;
    std::uint64_t valid;
    std::uint64_t step;
    std::uint64_t rowsPerLane;
    std::uint64_t rowCount;
    double* rows;
    std::uint64_t parityStride;
    double* rowBlockLargest;
    std::uint64_t rowBlockStride;
};

void rowsAvx512(const RowsTask& task);

} // namespace ambrel::firkernels
