#pragma once

#include "simd/dispatch.h"

#include <cstdint>
#include <vector>

namespace ambrel {

// The legacy resampler's dot products: output o of a run is
//     float( sum over t < n of window[o * step + t] * taps[t] ),
// the sum taken in tap order in extended precision and rounded once to float.
// convolveExtended() is that rule as written; FirWindow and convolveFast() give the same
// floats at vector speed (see legacy_fir.cpp for why they are the same).

// Writes out[o * outStride] for o < count, every sum in extended precision.
void convolveExtended(const float* window, std::uint64_t step, const float* taps, std::uint64_t n,
                      std::uint64_t count, float* out, std::uint64_t outStride);

// One phase filter in the forms the fast sums read, derived from its float taps.
struct FirPhase {
    static constexpr std::uint64_t blockTaps = 16;
    // Zero taps after the last, for the kernels that pad each run of taps to whole blocks.
    static constexpr std::uint64_t paddingTaps = 16;

    std::vector<float> taps;              // as designed; the extended sum reads these
    std::vector<double> wideTaps;         // the same values in double (exact), then zeros (paddingTaps)
    std::vector<double> blockMagnitudes;  // per block of 16 taps, the sum of |tap|, rounded up
    double tapMagnitude = 0.0;            // the sum of every |tap|, rounded up
    // Mirror symmetry: taps[leading + i] == taps[taps.size() - 1 - i] for i < pairs, so the
    // fast sums add each such pair's samples before one multiply. The windowed-sinc phases
    // are symmetric about their centre, some after one leading tap; other filters get
    // leading = size and pairs = 0.
    std::uint64_t leading = 0;
    std::uint64_t pairs = 0;

    static FirPhase from(const std::vector<float>& taps);
};

// The window of one run of outputs laid out for the fast sums, with the scratch they fill.
// prepare() sizes everything (it may allocate); load() and convolveFast() never allocate.
class FirWindow {
public:
    // step is 1 or 2; taps is the filter length; maximumOutputs the longest run.
    void prepare(std::uint64_t step, std::uint64_t taps, std::uint64_t maximumOutputs);

    // Takes a run of `outputs` outputs (1 <= outputs <= maximumOutputs): tap t of output o
    // reads window[o * step + t]. The level picks the layout and the kernels of the run's
    // convolveFast() calls. The window must stay unchanged until the run's last
    // convolveFast(), which reads it where the fast sum cannot decide.
    void load(simd::Level level, const float* window, std::uint64_t outputs);

    std::uint64_t step() const { return step_; }
    std::uint64_t taps() const { return taps_; }
    std::uint64_t outputs() const { return outputs_; }

private:
    double* alignedLanes();
    double* alignedRows();
    void loadLanes(const float* window);
    void loadRows(const float* window);
    std::uint64_t sumLanes(const FirPhase& phase, float* out, std::uint64_t outStride);
    std::uint64_t sumRows(const FirPhase& phase, float* out, std::uint64_t outStride);

    friend std::uint64_t convolveFast(FirWindow&, const FirPhase&, float*, std::uint64_t);

    std::uint64_t step_ = 1;
    std::uint64_t taps_ = 0;
    std::uint64_t blocks_ = 0;
    std::uint64_t capacity_ = 0;  // outputs per run, rounded up to whole words of undecided_
    std::uint64_t laneLength_ = 0;
    const float* window_ = nullptr;
    simd::Level level_ = simd::Level::reference;
    std::uint64_t outputs_ = 0;
    std::uint64_t paddedOutputs_ = 0;
    std::vector<double> lanes_;        // the window in double, split by step: lane s holds window[k * step + s]
    std::vector<std::uint64_t> tapOffsets_;  // where tap t of output 0 lies in lanes_
    std::vector<float> magnitudes_;    // |window|, then the largest over each 16 samples
    std::vector<double> blockLargest_; // per output step: the largest |sample| of the 16 from there
    std::vector<float> results_;            // per output: the double sum rounded to float
    std::vector<std::uint64_t> undecided_;  // per output a bit: the extended sum decides
    // The row layout of the 512-bit kernel (legacy_fir_kernels.h): Q outputs per lane, the
    // rows of each parity, and per block of eight rows the largest |sample| of each lane.
    std::uint64_t rowsPerLane_ = 0;
    std::uint64_t rowsPerParity_ = 0;
    std::uint64_t rowBlocks_ = 0;
    std::vector<double> rows_;
    std::vector<double> rowBlockLargest_;
};

// Writes out[o * outStride] for every output of the loaded run with the phase's taps, the
// same floats as convolveExtended(), at the level the run was loaded at (the reference
// level is convolveExtended()). Returns how many outputs the extended sum had to decide.
// Clears the SSE flush-to-zero modes for its duration. The phase must have the window's
// tap count.
std::uint64_t convolveFast(FirWindow& window, const FirPhase& phase, float* out, std::uint64_t outStride);

} // namespace ambrel
