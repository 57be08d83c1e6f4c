#include "ambrel/legacy_fir.h"

#include "ambrel/extended_precision.h"
#include "ambrel/legacy_fir_kernels.h"
#include "simd/gradual_underflow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Why the fast sums give the extended sum's floats.
//
// Output o is float(R), R the extended sum of the products p_t = w_t * h_t in tap order.
// Write S for the exact sum of the p_t, A for the exact sum of |p_t|, u = 2^-53 and
// g = (n - 1) u / (1 - (n - 1) u).
//
// 1. Every product is exact, in double and in the x87 registers alike: w_t and h_t are
//    floats, multiples of 2^-149 with 24-bit significands, so p_t has at most 48
//    significant bits and, unless it is 0, lies between 2^-298 and 2^256.
// 2. R adds the products in tap order from +0, each addition rounded to the x87 precision:
//    a 64-bit significand, or 53 bits where the thread's precision control is set to double
//    (Windows starts threads so). The x87 exponent range is wider than double's. Either way
//    the classic bound of recursive summation holds: |R - S| <= g A.
// 3. The fast sum D adds the same terms in double (one vector lane per output), where taps
//    that mirror each other (equal values) first add their two samples: a term is then
//    (w_a + w_b) h_a with two roundings (the sum of two floats, the product with h_a) in
//    place of the exact products w_a h_a + w_b h_b, and |w_a + w_b| <= |w_a| + |w_b|.
//    Filters are folded only from 16 taps on, so with at most n / 2 + 2 terms each term
//    meets at most n / 2 + 3 <= n - 1 roundings in all, and again
//    |D - S| <= g A, the bound of summing with u whatever the order. Nothing underflows or
//    overflows: every intermediate is a multiple of 2^-298 (float samples and taps are
//    multiples of 2^-149, and rounding to 53 bits cannot leave that grid) and below 2^266.
//    Hence |R - D| <= 2 g A.
// 3a. At the fma and avx512 levels each term enters the sum as one fused multiply-add,
//    D' = fma(x, h, D), rounded once. For an unfolded tap the product x h of two floats is exact
//    in double, so fma(x, h, D) is D + x h rounded once: exactly the plain multiply and
//    add. For a folded pair the product of the rounded sum (w_a + w_b) with h_a is not
//    rounded on its own: each such term meets one rounding fewer than above, and the same
//    bound holds (the classic bound only needs every rounding to be one of at most n - 1 of
//    relative size u). The grid argument holds as well: the exact fma result is a multiple
//    of 2^-298 below 2^266, and so is its rounding. Again |R - D| <= 2 g A.
// 3b. The avx512 level sums every tap on its own, each product fused into the sum as in 3a,
//    in some order (taps of one parity after the other's): the bound of 3 holds whatever
//    the order. Its padding adds zero taps: with a finite sample the product is +0 or -0,
//    which leaves a sum unchanged (a sum that starts from +0 never becomes -0: no exact
//    cancellation gives -0 under round to nearest, and nothing underflows); with an
//    infinite or NaN sample the sum is NaN and 7 applies.
// 4. A is bounded by blocks of 16 taps: M_b, the largest |w| among the block's samples
//    (exact), times H_b, the block's sum of |h_t| (computed once and rounded up), summed
//    over the blocks: A <= sum M_b H_b. The kernel computes that sum as B in double with
//    non-negative terms, so A <= B / (1 - blocks u) to first order. At the avx512 level
//    M is instead the largest |w| over every row the pass of the output reads (a superset
//    of its window) and H the sum of every |h_t| (rounded up), B = M H rounded, so
//    A <= M H <= B / (1 - u): the case of one block.
// 5. E = B * c with c = (n + 1) 2^-52 = 2 (n + 1) u, lo = D - E and hi = D + E, all rounded
//    to double. With |D| <= (1 + g) A, hi >= D + E (1 - u) - u |D| >= D + A u (2n + 0.9)
//    while 2 g A <= A u (2n - 1.9) for n up to 4096 (our filters have at most 1015 taps),
//    and likewise for lo: [lo, hi] holds both R and D.
// 6. Rounding to float (to nearest, ties to even, with gradual underflow and overflow to
//    infinity) never decreases. If lo and hi round to the same float, bit for bit so that
//    +0 and -0 differ, every number between them rounds to it: float(D) = float(R). The
//    x87 store rounds R straight to float (no detour through double), so float(R) is the
//    legacy output.
// 7. Otherwise, or when D or E is not finite (an infinity or NaN in the window, a bound too
//    large), the output is computed by the extended sum itself. Sums that land on or near a
//    rounding boundary, ties included, take that way; for real signals about one output in
//    a million or fewer.
//
// Premises: both control words round to nearest (the C++ default), the x87 precision
// control is 64 or 53 bits, and the SSE control word does not flush subnormals: the fast
// path clears flush-to-zero and denormals-are-zero for its duration, because the x87 sum
// it stands for ignores both.
namespace ambrel {
namespace {

constexpr std::uint64_t roundUp(std::uint64_t value, std::uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Doubles per widest vector: the kernels' loads never straddle a cache line.
constexpr std::uint64_t alignment = 4;

// The rows of each parity that passes over q rows of outputs per lane read: the last pass
// starts at q - rowsPerPass and reads rowsPerPass + tapsPerBlock - 1 rows from each block of
// taps on, the taps padded to whole blocks; a whole number of blocks of eight rows.
std::uint64_t rowsRead(std::uint64_t q, std::uint64_t taps, std::uint64_t step) {
    const std::uint64_t blocks = roundUp((taps + step - 1) / step, firkernels::tapsPerBlock);
    return roundUp(q + blocks + firkernels::tapsPerBlock, 8);
}

// The first element of a buffer that starts a block of `doubles` doubles in memory (the
// buffers hold that many more than they use).
double* firstAligned(std::vector<double>& buffer, std::uint64_t doubles) {
    double* first = buffer.data();
    const std::uint64_t bytes = doubles * sizeof(double);
    const auto misalignment = reinterpret_cast<std::uintptr_t>(first) % bytes;
    return misalignment == 0 ? first : first + (bytes - misalignment) / sizeof(double);
}

// Rows of outputs per lane of the row layout for a run of that many outputs.
std::uint64_t rowsPerLaneFor(std::uint64_t outputs) {
    return roundUp((outputs + firkernels::lanesPerRow - 1) / firkernels::lanesPerRow, firkernels::rowsPerPass);
}

// One output of the rule, as convolveExtended() computes it.
float extendedSum(const float* window, const float* taps, std::uint64_t n) {
    Extended sum = 0.0L;
    for (std::uint64_t t = 0; t < n; ++t) {
        sum += window[t] * static_cast<Extended>(taps[t]);
    }
    return static_cast<float>(sum);
}

} // namespace

// Four outputs share each pass so that their additions overlap; each sum still runs in tap
// order on its own accumulator.
void convolveExtended(const float* window, std::uint64_t step, const float* taps, std::uint64_t n,
                      std::uint64_t count, float* out, std::uint64_t outStride) {
    std::uint64_t o = 0;
    for (; o + 4 <= count; o += 4) {
        const float* w0 = window + o * step;
        const float* w1 = w0 + step;
        const float* w2 = w1 + step;
        const float* w3 = w2 + step;
        Extended a0 = 0.0L;
        Extended a1 = 0.0L;
        Extended a2 = 0.0L;
        Extended a3 = 0.0L;
        for (std::uint64_t t = 0; t < n; ++t) {
            const Extended h = taps[t];
            a0 += w0[t] * h;
            a1 += w1[t] * h;
            a2 += w2[t] * h;
            a3 += w3[t] * h;
        }
        out[o * outStride] = static_cast<float>(a0);
        out[(o + 1) * outStride] = static_cast<float>(a1);
        out[(o + 2) * outStride] = static_cast<float>(a2);
        out[(o + 3) * outStride] = static_cast<float>(a3);
    }
    for (; o < count; ++o) {
        out[o * outStride] = extendedSum(window + o * step, taps, n);
    }
}

FirPhase FirPhase::from(const std::vector<float>& taps) {
    // Subnormal taps must widen exactly, whatever the calling thread's flush modes.
    simd::GradualUnderflow exactSubnormals;
    FirPhase phase;
    phase.taps = taps;
    phase.wideTaps.assign(taps.begin(), taps.end());
    phase.wideTaps.resize(taps.size() + FirPhase::paddingTaps, 0.0);
    double magnitude = 0.0;
    for (float tap : taps) {
        magnitude += std::fabs(static_cast<double>(tap));
    }
    // At most 1014 roundings of 2^-53 each (filters have at most 1015 taps): 2^-40 more is
    // safely above.
    phase.tapMagnitude = magnitude * (1.0 + 0x1p-40);
    const std::uint64_t blocks = roundUp(taps.size(), blockTaps) / blockTaps;
    phase.blockMagnitudes.resize(blocks);
    for (std::uint64_t b = 0; b < blocks; ++b) {
        double sum = 0.0;
        const std::uint64_t end = std::min<std::uint64_t>(taps.size(), (b + 1) * blockTaps);
        for (std::uint64_t t = b * blockTaps; t < end; ++t) {
            sum += std::fabs(static_cast<double>(taps[t]));
        }
        // At most 15 roundings of 2^-53 each in the sum: 2^-30 more is safely above.
        phase.blockMagnitudes[b] = sum * (1.0 + 0x1p-30);
    }
    const std::uint64_t n = taps.size();
    phase.leading = n;
    // Short filters stay unfolded: the bound below counts on n / 2 + 3 <= n - 1.
    for (std::uint64_t leading = 0; leading < 2 && n >= FirPhase::blockTaps; ++leading) {
        bool mirrored = true;
        for (std::uint64_t i = 0; leading + i < n - 1 - i; ++i) {
            mirrored = mirrored && std::bit_cast<std::uint32_t>(taps[leading + i]) ==
                                       std::bit_cast<std::uint32_t>(taps[n - 1 - i]);
        }
        if (mirrored) {
            phase.leading = leading;
            phase.pairs = (n - leading) / 2;
            break;
        }
    }
    return phase;
}

void FirWindow::prepare(std::uint64_t step, std::uint64_t taps, std::uint64_t maximumOutputs) {
    const std::uint64_t blocks = roundUp(taps, FirPhase::blockTaps) / FirPhase::blockTaps;
    const std::uint64_t capacity = roundUp(std::max<std::uint64_t>(maximumOutputs, 1), firkernels::outputsPerGroup);
    const std::uint64_t laneLength = roundUp(capacity + roundUp(taps, step) / step + alignment, alignment);
    // Block b of output o covers the samples from o * step + 16 b on, 16 of them.
    const std::uint64_t magnitudeLength = step * (capacity - 1) + FirPhase::blockTaps * blocks;

    // One copy of each lane per shift s < alignment, holding lane[k + s] at k, so that the
    // kernel reads tap t of a group from the copy that puts it on a vector boundary.
    std::vector<double> lanes(step * alignment * laneLength + alignment, 0.0);
    std::vector<std::uint64_t> tapOffsets(taps);
    for (std::uint64_t t = 0; t < taps; ++t) {
        const std::uint64_t index = t / step;
        const std::uint64_t shift = index % alignment;
        tapOffsets[t] = (t % step * alignment + shift) * laneLength + index - shift;
    }
    std::vector<float> magnitudes(magnitudeLength, 0.0f);
    std::vector<double> blockLargest(capacity + FirPhase::blockTaps / step * blocks, 0.0);
    // The row layout: at most Q rows of outputs per lane, and the rows their taps read.
    const std::uint64_t rowLanes = firkernels::lanesPerRow;
    const std::uint64_t rowsPerLane = rowsPerLaneFor(capacity);
    const std::uint64_t rowsPerParity = rowsRead(rowsPerLane, taps, step);
    const std::uint64_t rowBlocks = rowsPerParity / 8;
    std::vector<double> rows(step * rowsPerParity * rowLanes + rowLanes, 0.0);
    std::vector<double> rowBlockLargest(step * rowBlocks * rowLanes, 0.0);
    std::vector<float> results(std::max(capacity, rowsPerLane * rowLanes), 0.0f);
    std::vector<std::uint64_t> undecided(std::max(capacity / firkernels::outputsPerGroup, rowsPerLane / 8), 0);

    step_ = step;
    taps_ = taps;
    blocks_ = blocks;
    capacity_ = capacity;
    laneLength_ = laneLength;
    window_ = nullptr;
    level_ = simd::Level::reference;
    outputs_ = 0;
    paddedOutputs_ = 0;
    lanes_ = std::move(lanes);
    tapOffsets_ = std::move(tapOffsets);
    magnitudes_ = std::move(magnitudes);
    blockLargest_ = std::move(blockLargest);
    results_ = std::move(results);
    undecided_ = std::move(undecided);
    rowsPerLane_ = rowsPerLane;
    rowsPerParity_ = rowsPerParity;
    rowBlocks_ = rowBlocks;
    rows_ = std::move(rows);
    rowBlockLargest_ = std::move(rowBlockLargest);
}

double* FirWindow::alignedLanes() { return firstAligned(lanes_, alignment); }

double* FirWindow::alignedRows() { return firstAligned(rows_, firkernels::lanesPerRow); }

void FirWindow::load(simd::Level level, const float* window, std::uint64_t outputs) {
    window_ = window;
    level_ = level;
    outputs_ = outputs;
    paddedOutputs_ = roundUp(outputs, firkernels::outputsPerGroup);
    if (level == simd::Level::reference) {
        return;
    }
    // Subnormal samples must widen exactly, whatever the host set.
    simd::GradualUnderflow exactSubnormals;
    if (level >= simd::Level::avx512) {
        loadRows(window);
    } else {
        loadLanes(window);
    }
}

void FirWindow::loadRows(const float* window) {
    const std::uint64_t step = step_;
    const std::uint64_t lanes = firkernels::lanesPerRow;
    rowsPerLane_ = rowsPerLaneFor(outputs_);
    const firkernels::RowsTask task{
        window,
        // Samples the run's outputs read; beyond them the padded outputs read zeros.
        (outputs_ - 1) * step + taps_,
        step,
        rowsPerLane_,
        // The rows this run's passes read (rowsPerParity_ is for the longest run).
        rowsRead(rowsPerLane_, taps_, step),
        alignedRows(),
        rowsPerParity_ * lanes,
        rowBlockLargest_.data(),
        rowBlocks_ * lanes,
    };
    firkernels::rowsAvx512(task);
}

void FirWindow::loadLanes(const float* window) {
    const std::uint64_t step = step_;
    const std::uint64_t valid = (outputs_ - 1) * step + taps_;
    const std::uint64_t laneUsed = paddedOutputs_ + roundUp(taps_, step) / step;
    double* lanes = alignedLanes();
    for (std::uint64_t s = 0; s < step; ++s) {
        // The unshifted copy first (samples beyond the run are zeros, also past laneUsed
        // for the shifted copies to read), then the others as moves of it.
        double* lane = lanes + s * alignment * laneLength_;
        const std::uint64_t inside = valid > s ? std::min(laneUsed, (valid - s + step - 1) / step) : 0;
        for (std::uint64_t k = 0; k < inside; ++k) {
            lane[k] = static_cast<double>(window[k * step + s]);
        }
        std::fill(lane + inside, lane + laneUsed + alignment, 0.0);
        for (std::uint64_t shift = 1; shift < alignment; ++shift) {
            std::copy_n(lane + shift, laneUsed, lane + shift * laneLength_);
        }
    }

    // The largest magnitude over 16 samples from every block start, by doubling widths:
    // after the pass of width w, m[k] is the largest over [k, k + 2w).
    const std::uint64_t length = step * (paddedOutputs_ - 1) + FirPhase::blockTaps * blocks_;
    float* m = magnitudes_.data();
    for (std::uint64_t k = 0; k < valid; ++k) {
        m[k] = std::fabs(window[k]);
    }
    std::fill(m + valid, m + length, 0.0f);
    for (std::uint64_t width = 1; width < FirPhase::blockTaps; width *= 2) {
        for (std::uint64_t k = 0; k + width < length; ++k) {
            m[k] = std::max(m[k], m[k + width]);
        }
    }
    // Output o's block b starts at sample (o + b * 16 / step) * step.
    const std::uint64_t starts = paddedOutputs_ + FirPhase::blockTaps / step * (blocks_ - 1);
    for (std::uint64_t j = 0; j < starts; ++j) {
        blockLargest_[j] = m[j * step];
    }
}

std::uint64_t FirWindow::sumRows(const FirPhase& phase, float* out, std::uint64_t outStride) {
    const std::uint64_t lanes = firkernels::lanesPerRow;
    const std::uint64_t q = rowsPerLane_;
    const firkernels::BlockedTask task{
        alignedRows(),
        rowsPerParity_ * lanes,
        step_,
        phase.wideTaps.data(),
        taps_,
        rowBlockLargest_.data(),
        rowBlocks_ * lanes,
        phase.tapMagnitude,
        static_cast<double>(taps_ + 1) * 0x1p-52,
        q,
        results_.data(),
        undecided_.data(),
    };
    firkernels::blockedSumsAvx512(task);

    // Output j q + r is row r of lane j.
    if (outStride <= 2) {
        firkernels::resultsInOrderAvx512(results_.data(), q, outputs_, out, outStride);
    } else {
        const float* results = results_.data();
        for (std::uint64_t j = 0; j < lanes; ++j) {
            for (std::uint64_t r = 0; r < q && j * q + r < outputs_; ++r) {
                out[(j * q + r) * outStride] = results[r * lanes + j];
            }
        }
    }
    std::uint64_t extended = 0;
    for (std::uint64_t word = 0; word < q / 8; ++word) {
        for (std::uint64_t bits = undecided_[word]; bits != 0; bits &= bits - 1) {
            const auto bit = static_cast<std::uint64_t>(std::countr_zero(bits));
            const std::uint64_t o = bit % lanes * q + word * 8 + bit / lanes;
            if (o < outputs_) {
                out[o * outStride] = extendedSum(window_ + o * step_, phase.taps.data(), taps_);
                ++extended;
            }
        }
    }
    return extended;
}

std::uint64_t FirWindow::sumLanes(const FirPhase& phase, float* out, std::uint64_t outStride) {
    const std::uint64_t n = taps_;
    const std::uint64_t step = step_;
    const std::uint64_t count = outputs_;
    // Each pass of the kernels sums eight vectors of outputs.
    const std::uint64_t doublesPerVector = level_ >= simd::Level::avx2 ? 4 : 2;
    const std::uint64_t groups = paddedOutputs_ / firkernels::outputsPerGroup;
    std::fill_n(undecided_.begin(), groups, 0u);
    const firkernels::SumTask task{
        alignedLanes(),
        tapOffsets_.data(),
        phase.wideTaps.data(),
        n,
        phase.leading,
        phase.pairs,
        blockLargest_.data(),
        FirPhase::blockTaps / step,
        phase.blockMagnitudes.data(),
        blocks_,
        static_cast<double>(n + 1) * 0x1p-52,
        roundUp(count, 8 * doublesPerVector),
        results_.data(),
        undecided_.data(),
    };
    if (level_ >= simd::Level::fma) {
        firkernels::sumsFma(task);
    } else if (level_ == simd::Level::avx2) {
        firkernels::sumsAvx2(task);
    } else {
        firkernels::sumsSse2(task);
    }

    const float* results = results_.data();
    for (std::uint64_t o = 0; o < count; ++o) {
        out[o * outStride] = results[o];
    }
    std::uint64_t extended = 0;
    for (std::uint64_t g = 0; g < groups; ++g) {
        for (std::uint64_t bits = undecided_[g]; bits != 0; bits &= bits - 1) {
            const std::uint64_t o =
                g * firkernels::outputsPerGroup + static_cast<std::uint64_t>(std::countr_zero(bits));
            if (o < count) {
                out[o * outStride] = extendedSum(window_ + o * step, phase.taps.data(), n);
                ++extended;
            }
        }
    }
    return extended;
}

std::uint64_t convolveFast(FirWindow& window, const FirPhase& phase, float* out, std::uint64_t outStride) {
    if (window.level_ == simd::Level::reference) {
        convolveExtended(window.window_, window.step_, phase.taps.data(), window.taps_, window.outputs_, out,
                         outStride);
        return 0;
    }
    simd::GradualUnderflow exactSubnormals;
    return window.level_ >= simd::Level::avx512 ? window.sumRows(phase, out, outStride)
                                                : window.sumLanes(phase, out, outStride);
}

} // namespace ambrel
