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

#include <algorithm>
#include <cstdint>

namespace ambrel::firkernels {
namespace {

using V = __m512d;

// _mm512_cvtpd_ps, _mm512_cvtps_pd, _mm512_max_pd and the other intrinsics below whose
// plain forms start from an undefined vector are used in their zero-masking forms:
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

// Columns of an 8 x 8 block of floats: on return rows[j] holds lane j of the rows given.
[[gnu::always_inline]] inline void transpose(__m256 (&rows)[8]) {
    __m256 t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_ps(rows[i], rows[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(rows[i], rows[i + 1]);
    }
    __m256 u[8];
    for (int h = 0; h < 8; h += 4) {
        u[h] = _mm256_shuffle_ps(t[h], t[h + 2], 0x44);
        u[h + 1] = _mm256_shuffle_ps(t[h], t[h + 2], 0xEE);
        u[h + 2] = _mm256_shuffle_ps(t[h + 1], t[h + 3], 0x44);
        u[h + 3] = _mm256_shuffle_ps(t[h + 1], t[h + 3], 0xEE);
    }
    for (int j = 0; j < 4; ++j) {
        rows[j] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x20);
        rows[j + 4] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x31);
    }
}

// Eight rows at a time: lane j's samples for those rows are contiguous in the window
// (interleaved by parity when Step is 2), so each lane takes one masked load, and a
// transpose per parity turns the lanes' runs into rows.
template <std::uint64_t Step>
void rowsOfStep(const RowsTask& task) {
    constexpr std::uint64_t w = lanesPerRow;
    constexpr std::uint64_t span = 8 * Step;  // floats one lane contributes to eight rows
    // Evens to the low half, odds to the high half.
    const __m512i byParity = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    for (std::uint64_t i0 = 0; i0 < task.rowCount; i0 += 8) {
        __m256 runs[Step][8];
#pragma GCC unroll 8
        for (std::uint64_t j = 0; j < w; ++j) {
            const std::uint64_t start = (j * task.rowsPerLane + i0) * Step;
            const std::uint64_t present = task.valid > start ? std::min(task.valid - start, span) : 0;
            __m512 x = present == 0 ? _mm512_setzero_ps()
                                    : _mm512_maskz_loadu_ps(static_cast<__mmask16>((1u << present) - 1),
                                                            task.window + start);
            if constexpr (Step == 2) {
                x = _mm512_maskz_permutexvar_ps(0xFFFF, byParity, x);
            }
            runs[0][j] = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, _mm512_castps_pd(x), 0));
            if constexpr (Step == 2) {
                runs[1][j] = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, _mm512_castps_pd(x), 1));
            }
        }
#pragma GCC unroll 2
        for (std::uint64_t p = 0; p < Step; ++p) {
            transpose(runs[p]);
            double* rows = task.rows + p * task.parityStride + i0 * w;
            V m = _mm512_setzero_pd();
#pragma GCC unroll 8
            for (std::uint64_t r = 0; r < 8; ++r) {
                const V row = _mm512_maskz_cvtps_pd(0xFF, runs[p][r]);
                _mm512_store_pd(rows + r * w, row);
                m = larger(_mm512_abs_pd(row), m);
            }
            _mm512_storeu_pd(task.rowBlockLargest + p * task.rowBlockStride + i0, m);
        }
    }
}

} // namespace
} // namespace ambrel::firkernels

void ambrel::firkernels::rowsAvx512(const RowsTask& task) {
    if (task.step == 1) {
        rowsOfStep<1>(task);
    } else {
        rowsOfStep<2>(task);
    }
}

void ambrel::firkernels::blockedSumsAvx512(const BlockedTask& task) {
    for (std::uint64_t q0 = 0; q0 < task.rowsPerLane; q0 += rowsPerPass) {
        onePass(task, q0);
    }
}

void ambrel::firkernels::resultsInOrderAvx512(const float* results, std::uint64_t rowsPerLane, std::uint64_t outputs,
                                              float* out, std::uint64_t outStride) {
    const std::uint64_t q = rowsPerLane;
    // Lane k of a column goes to position k * outStride of a 16-float span.
    const __m512i spread = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    for (std::uint64_t r0 = 0; r0 < q; r0 += 8) {
        __m256 block[8];
        for (std::uint64_t m = 0; m < 8; ++m) {
            block[m] = _mm256_loadu_ps(results + (r0 + m) * lanesPerRow);
        }
        transpose(block);
        // Column j holds outputs j Q + r0 to j Q + r0 + 7; the masks stop at `outputs`.
        for (std::uint64_t j = 0; j < lanesPerRow && j * q + r0 < outputs; ++j) {
            const std::uint64_t first = j * q + r0;
            const std::uint64_t count = outputs - first < 8 ? outputs - first : 8;
            // Both halves hold the column; the stores' masks read the low one only.
            const __m512 column = _mm512_castpd_ps(_mm512_maskz_broadcast_f64x4(0xFF, _mm256_castps_pd(block[j])));
            if (outStride == 1) {
                _mm512_mask_storeu_ps(out + first, static_cast<__mmask16>((1u << count) - 1), column);
            } else {
                const auto evens = static_cast<__mmask16>(0x5555u & ((1u << (2 * count)) - 1));
                _mm512_mask_storeu_ps(out + 2 * first, evens, _mm512_maskz_permutexvar_ps(0xFFFF, spread, column));
            }
        }
    }
}
