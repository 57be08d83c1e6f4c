// Compiled for AVX-512F with AVX2 and FMA (every *_avx512.cpp is, see
// cmake/ProjectOptions.cmake); called only when simd::activeLevel() is avx512. The sums of
// the fma level on the row layout of legacy_fir_kernels.h: each product fused into its
// sum as there, so legacy_fir.cpp's proof covers them.
//
// The narrower kernels read two samples per pair of mirrored taps; here a pass loads each
// row of samples once for two taps and sixteen rows of outputs (sixteen accumulators of
// eight outputs each, two taps held in registers), which takes the pass from load-bound to
// multiply-add-bound. The mirror symmetry is not used: it would cost that reuse.
#include "ambrel/legacy_fir_kernels.h"

#include <immintrin.h>

#include <cstdint>

namespace ambrel::firkernels {
namespace {

using V = __m512d;

// _mm512_cvtpd_ps, _mm512_cvtps_pd and _mm512_max_pd are used in their zero-masking forms:
// GCC 12's header for the plain forms reads an uninitialised value (harmless, but it fails
// the build's warnings).
__m256 toFloats(V a) { return _mm512_maskz_cvtpd_ps(0xFF, a); }
// max(a, b) is b where a is NaN, as maxpd.
V larger(V a, V b) { return _mm512_maskz_max_pd(0xFF, a, b); }

// Stores float(d) of every lane to out; returns a bit per lane, set unless d and e are
// finite and d - e and d + e round to the same float, bit for bit.
std::uint64_t undecided(V d, V e, float* out) {
    const V infinity = _mm512_set1_pd(__builtin_inf());
    const __m256i lo = _mm256_castps_si256(toFloats(_mm512_sub_pd(d, e)));
    const __m256i hi = _mm256_castps_si256(toFloats(_mm512_add_pd(d, e)));
    const unsigned same = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(lo, hi))));
    const __mmask8 finite =
        _mm512_cmp_pd_mask(_mm512_abs_pd(d), infinity, _CMP_LT_OQ) & _mm512_cmp_pd_mask(e, infinity, _CMP_LT_OQ);
    _mm256_storeu_ps(out, toFloats(d));
    return ~(same & finite) & 0xFFu;
}

// The taps of one parity: h[p + k step] for k < count (a multiple of tapsPerBlock; the
// padding reads the zeros after the taps).
struct ParityTaps {
    const double* first;
    std::uint64_t step;
    std::uint64_t count;
};

// Adds to acc[m] the terms of output q0 + m (m < rowsPerPass) of every lane, from the rows
// of one parity starting at row q0. Row k + d serves output q0 + m with tap k + d - m: each
// accumulator still takes its taps in order. The loops unroll fully, so the accumulators,
// the block's taps and one row live in registers (16 + 2 + 1 of the 32).
inline void sumParity(const double* rows, const ParityTaps& h, V (&acc)[rowsPerPass]) {
    constexpr std::uint64_t w = lanesPerRow;
    for (std::uint64_t k = 0; k < h.count; k += tapsPerBlock) {
        V tap[tapsPerBlock];
#pragma GCC unroll 8
        for (std::uint64_t b = 0; b < tapsPerBlock; ++b) {
            tap[b] = _mm512_set1_pd(h.first[(k + b) * h.step]);
        }
        const double* r = rows + k * w;
#pragma GCC unroll 32
        for (std::uint64_t d = 0; d < rowsPerPass + tapsPerBlock - 1; ++d) {
            const V x = _mm512_load_pd(r + d * w);
#pragma GCC unroll 8
            for (std::uint64_t b = 0; b < tapsPerBlock; ++b) {
                if (d >= b && d - b < rowsPerPass) {
                    acc[d - b] = _mm512_fmadd_pd(x, tap[b], acc[d - b]);
                }
            }
        }
    }
}

void onePass(const BlockedTask& k, std::uint64_t q0) {
    constexpr std::uint64_t w = lanesPerRow;
    V acc[rowsPerPass];
#pragma GCC unroll 32
    for (V& a : acc) {
        a = _mm512_setzero_pd();
    }
    V largest = _mm512_setzero_pd();
    for (std::uint64_t p = 0; p < k.step && p < k.tapCount; ++p) {
        const std::uint64_t taps = (k.tapCount - p + k.step - 1) / k.step;
        const ParityTaps h{k.taps + p, k.step, (taps + tapsPerBlock - 1) / tapsPerBlock * tapsPerBlock};
        sumParity(k.rows + p * k.parityStride + q0 * w, h, acc);
        // The pass reads rows q0 to q0 + rowsPerPass - 1 + taps - 1 of this parity.
        const double* blocks = k.rowBlockLargest + p * k.rowBlockStride;
        for (std::uint64_t b = q0 / 8; b <= (q0 + rowsPerPass - 1 + taps - 1) / 8; ++b) {
            // max(x, largest) gives largest where x is NaN (never the case: load() takes
            // the magnitudes so that a NaN is passed over).
            largest = larger(_mm512_loadu_pd(blocks + b * w), largest);
        }
    }
    const V bound = _mm512_mul_pd(_mm512_mul_pd(largest, _mm512_set1_pd(k.tapMagnitude)), _mm512_set1_pd(k.boundScale));
    // Eight rows of eight outputs to a word of undecided flags.
#pragma GCC unroll 4
    for (std::uint64_t word = 0; word < rowsPerPass / 8; ++word) {
        float* out = k.results + (q0 + 8 * word) * w;
        std::uint64_t bits = 0;
#pragma GCC unroll 8
        for (std::uint64_t m = 0; m < 8; ++m) {
            bits |= undecided(acc[8 * word + m], bound, out + m * w) << (8 * m);
        }
        k.undecided[q0 / 8 + word] = bits;
    }
}

} // namespace
} // namespace ambrel::firkernels

void ambrel::firkernels::rowsAvx512(const RowsTask& task) {
    constexpr std::uint64_t w = lanesPerRow;
    // Window indices fit 32 bits: runs hold a few thousand samples.
    const auto lanesApart = static_cast<int>(task.rowsPerLane * task.step);
    const __m256i laneStarts =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(lanesApart));
    const __m256i valid = _mm256_set1_epi32(static_cast<int>(task.valid));
    for (std::uint64_t p = 0; p < task.step; ++p) {
        double* rows = task.rows + p * task.parityStride;
        double* largest = task.rowBlockLargest + p * task.rowBlockStride;
        for (std::uint64_t b = 0; b < task.rowCount / 8; ++b) {
            V m = _mm512_setzero_pd();
            for (std::uint64_t i = b * 8; i < b * 8 + 8; ++i) {
                const __m256i index =
                    _mm256_add_epi32(laneStarts, _mm256_set1_epi32(static_cast<int>(i * task.step + p)));
                const __m256i inside = _mm256_cmpgt_epi32(valid, index);
                const __m256 samples =
                    _mm256_mask_i32gather_ps(_mm256_setzero_ps(), task.window, index, _mm256_castsi256_ps(inside), 4);
                const V row = _mm512_maskz_cvtps_pd(0xFF, samples);
                _mm512_store_pd(rows + i * w, row);
                m = larger(_mm512_abs_pd(row), m);
            }
            _mm512_storeu_pd(largest + b * w, m);
        }
    }
}

void ambrel::firkernels::blockedSumsAvx512(const BlockedTask& task) {
    for (std::uint64_t q0 = 0; q0 < task.rowsPerLane; q0 += rowsPerPass) {
        onePass(task, q0);
    }
}
