#pragma once

// The gain law's power form, pow(envelope, -0.98) * slopeGain, four envelopes at a time,
// without calling the library's pow for every sample in reduction. Included by
// reduction_gains_avx2.cpp and reduction_gains_fma.cpp, each with its own Ops (multiply and
// add, or a fused multiply-add), everything in an anonymous namespace of that file.
//
// The legacy result is g = double(pow(e, y) * slopeGain) with y = double(-0.98) and pow the
// C library's. Nobody promises that pow is correctly rounded, so its exact results cannot be
// reproduced by other code. What is reproduced is everything the core derives from g: the
// stage output float((g * s) * makeup), rounded once from extended precision, and the gain
// meter's float(g * pair). This kernel computes an approximation a of g with a proven
// relative error bound, and keeps a only for a sample where every one of those floats is
// the same for any gain within that bound of a; the library's pow is used for the rest.
//
// Error of a against the exact x^y * slopeGain (u = 2^-53), for x in [2^-126, 2^126]. What
// matters for the logarithm is its absolute error, which exp turns into a relative one.
//   x = 2^k m, m in [1, 2) from the bits. With i the top 3 bits of m's fraction, c = 1 +
//   (i + 1/2)/8 and v = double(1/c): r = m v - 1 has |r| <= 1/16 (+ 2^-60), and fl(m v) - 1
//   is exact (Sterbenz), so the computed r is off by at most u (1 + 1/16) < 1.07u.
//   ln m = ln(1 + r) - ln v. The table's -ln v is within 0.5u (|ln v| < ln 2, rounded once).
//   ln(1 + r) = 2s (1 + z/3 + z^2/5 + ...), s = r / (2 + r), z = s^2: |s| < 1/31, and the
//   terms after z^5/11 add less than 2^-57. r's error moves ln(1 + r) by at most 1.07u / (1 -
//   1/16) < 1.15u; the two roundings of s at most 2u |2s| < 0.13u; everything inside 2s z P
//   (|2s z P| < 2^-14) less than 0.01u, and the last sum u |ln(1 + r)| < 0.07u. With the sum
//   with -ln v (at most u |ln m| < 0.7u), the computed ln m is within 2.6u of ln m.
//   L = k ln2hi + (ln m + k ln2lo): k ln2hi is exact (ln2hi has 32 significant bits, |k| <=
//   126), k ln2lo is below 2.5e-8 and the split of ln 2 is exact to 2^-100. The two sums add
//   u |A| (|A| < 0.7) and u |L|: |dL| <= 3.3u + u |L|.
//   t = y L, rounded: |dt| <= |y| |dL| + u |t| <= 3.3u + 2.03u |t| < 179u, as |t| < 86.3.
//   exp(t) = 2^M 2^(j/8) exp(r) with N = 8M + j the nearest integer to 8 t / ln 2 (|N| <
//   1000). N h (h = ln2hi / 8) is exact and t - N h too (for N != 0, |t| > 0.04, so t and N h
//   are multiples of 2^-57 and the difference is below 0.044); subtracting N l (l the rest of
//   ln 2 / 8) adds at most 0.05u, so r = t - N ln 2 / 8 + dr, |dr| < 0.06u, |r| < 0.0434.
//   exp(r) as its Taylor polynomial of degree 8, evaluated as 1 + r P(r) (P by Estrin's
//   scheme, within 4u of its value near 1): the terms left out are below 0.02u relative, the
//   roundings inside r P below 0.4u and the last sum u.
//   The table's 2^(j/8) is within 0.5u, the product with it adds u, 2^M is exact (|M| <=
//   125) and the product with slopeGain adds u.
//   In all: |a / (x^y slopeGain) - 1| <= exp(179.1u) (1 + 1.5u) (1 + 0.5u) (1 + u)^2 - 1
//   < 184u < 2^-45.
//   With fused multiply-adds (the fma level) a multiply and add rounds once instead of twice;
//   every bound above holds as it stands.
// Runs of small steps: where every envelope x' of a group is within a factor 1 +- 2^-10 of
// the one before it, x, the group's gains are the gain before it times (x'/x)^y, lane by lane
// in turn. The computed r = fl(x'/x) - 1 is within 1.001u of x'/x - 1 (the subtraction is
// exact, Sterbenz), which moves (1 + r)^y by at most 0.982u; the binomial series to degree 5
// (its coefficients below 1 in magnitude) leaves out less than 2^-60, and evaluated as 1 + r Q
// it adds at most 1.01u. The scan adds at most three roundings to a lane, the product with
// the gain before one more: the last lane (the next group's start) adds at most 4 (0.982u +
// 1.01u) + 4u < 13u to the bound of the gain before. A chain starts from a direct evaluation
// (184u) and goes on while its bound stays within 2048u = 2^-42. So every approximation a is
// within 2^-42 of x^y slopeGain, whatever the envelopes.
// The library's pow is assumed within 2^-42 of x^y as well (2048 units in the last place;
// every C library claims a few at most, an x87 pow at 53-bit precision control included),
// so |a / g - 1| < 2^-42 + 2^-42 + 2u < 2^-40.99. A stage output computed in double as
// q = (a * s) * makeup is within 2^-40.99 + 4.01u < 2^-40.98 of the extended-precision
// (g * s) * makeup the legacy code rounds to float (its own two roundings are at most 2u
// each), and a meter value a * pair within 2^-40.98 of g * pair. So when every value within
// 2^-40.98 of q rounds to the same normal float (settledFloats), float(q) is the legacy
// output, and so is what any computation with a that lands within 2^-40.98 of it gives (the
// extended product of applyGain, the double product of the gain meter). About one sample in
// 10^4 fails the test and takes the library's pow.
// The kernel writes float(q) as the stage output where it keeps a, sparing the core a
// second pass over the samples. Where the law is 1, a = g = 1 exactly, so q = s * makeup is
// within u of the legacy product and the same test decides the output.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ambrel/core_kernels.h"
#include "ambrel/reduction_gains_tables.h"

namespace ambrel::corekernels {
namespace {

// Error bounds of the approximations in units of u = 2^-53 (see the top of this file).
constexpr double powerGainError = 184.0;
constexpr double chainGroupError = 13.0;
constexpr double chainLimit = 2048.0;  // 2^-42

constexpr double exponent = -0.98;
constexpr double ln2hi = 0x1.62e42feep-1;  // 6.93147180369123816490e-01, 32 significant bits
constexpr double ln2lo = 0x1.a39ef35793c76p-33;

// The entries table[index] of an eight-entry table, index in 0..7 in each 64-bit lane: a
// permute within each half of the table and a blend by the index's bit 2.
inline __m256d lookUp(const double* table, __m256i index) {
    const __m256i twice = _mm256_slli_epi64(_mm256_and_si256(index, _mm256_set1_epi64x(3)), 1);
    // The 32-bit halves 2i and 2i + 1 of entry i, low half first.
    const __m256i halves = _mm256_or_si256(twice, _mm256_slli_epi64(_mm256_add_epi64(twice, _mm256_set1_epi64x(1)), 32));
    const __m256d low = _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(table)), halves));
    const __m256d high = _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(table + 4)), halves));
    return _mm256_blendv_pd(low, high, _mm256_castsi256_pd(_mm256_slli_epi64(index, 61)));
}

// ln m for m in [1, 2): ln(m v) - ln v with v from the table, ln(1 + r) as 2 atanh(r / (2 + r)).
template <class Ops>
__m256d logMantissa(__m256d m, __m256i mantissaBits) {
    const __m256i index = _mm256_srli_epi64(mantissaBits, 52 - 3);
    const __m256d v = lookUp(reductionTables.inverse, index);
    const __m256d logInverse = lookUp(reductionTables.logInverse, index);
    const __m256d r = _mm256_sub_pd(_mm256_mul_pd(m, v), _mm256_set1_pd(1.0));
    const __m256d s = _mm256_div_pd(r, _mm256_add_pd(_mm256_set1_pd(2.0), r));
    const __m256d z = _mm256_mul_pd(s, s);
    // 1/3 + z/5 + z^2/7 + z^3/9 + z^4/11 by Estrin's scheme.
    const __m256d z2 = _mm256_mul_pd(z, z);
    const auto pair = [&z](double c0, double c1) { return Ops::mulAdd(z, _mm256_set1_pd(c1), _mm256_set1_pd(c0)); };
    const __m256d p =
        Ops::mulAdd(z2, Ops::mulAdd(z2, _mm256_set1_pd(1.0 / 11.0), pair(1.0 / 7.0, 1.0 / 9.0)), pair(1.0 / 3.0, 1.0 / 5.0));
    const __m256d twoS = _mm256_add_pd(s, s);
    const __m256d lnOnePlusR = Ops::mulAdd(_mm256_mul_pd(twoS, z), p, twoS);
    return _mm256_add_pd(lnOnePlusR, logInverse);
}

// exp(t) for |t| < 86.3: 2^M 2^(j/8) exp(r), exp(r) to degree 8.
template <class Ops>
__m256d expOf(__m256d t) {
    const __m256d n = _mm256_round_pd(_mm256_mul_pd(t, _mm256_set1_pd(8.0 / 0x1.62e42fefa39efp-1)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(t, _mm256_mul_pd(n, _mm256_set1_pd(ln2hi / 8.0))),
                                    _mm256_mul_pd(n, _mm256_set1_pd(ln2lo / 8.0)));
    // Estrin's scheme: pairs of terms side by side, then r^2 and r^4 to join them.
    const __m256d r2 = _mm256_mul_pd(r, r);
    const auto pair = [&r](double c0, double c1) { return Ops::mulAdd(r, _mm256_set1_pd(c1), _mm256_set1_pd(c0)); };
    const __m256d high = Ops::mulAdd(r2, pair(1.0 / 5040.0, 1.0 / 40320.0), pair(1.0 / 120.0, 1.0 / 720.0));
    const __m256d low = Ops::mulAdd(r2, pair(1.0 / 6.0, 1.0 / 24.0), pair(1.0, 0.5));
    const __m256d p = Ops::mulAdd(_mm256_mul_pd(r2, r2), high, low);
    const __m256d expR = Ops::mulAdd(r, p, _mm256_set1_pd(1.0));
    const __m256i whole = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(n));
    const __m256i j = _mm256_and_si256(whole, _mm256_set1_epi64x(ReductionTables::expEntries - 1));
    const __m256d fraction = lookUp(reductionTables.powerOfTwo, j);
    // 2^M, M = (N - j) / 8: the biased exponent (N - j + 8 * 1023) / 8 in place (N > -1000).
    const __m256i scaleBits = _mm256_slli_epi64(
        _mm256_srli_epi64(_mm256_add_epi64(_mm256_sub_epi64(whole, j), _mm256_set1_epi64x(8 * 1023)), 3), 52);
    return _mm256_mul_pd(_mm256_mul_pd(expR, fraction), _mm256_castsi256_pd(scaleBits));
}

// The products (1 + r0)^y, (1 + r0)^y (1 + r1)^y, ... over the four lanes, for |r| <= 2^-10:
// each factor by the binomial series to degree 5, then a scan in two steps.
template <class Ops>
__m256d stepProducts(__m256d r) {
    constexpr double c1 = exponent;
    constexpr double c2 = c1 * (exponent - 1.0) / 2.0;
    constexpr double c3 = c2 * (exponent - 2.0) / 3.0;
    constexpr double c4 = c3 * (exponent - 3.0) / 4.0;
    constexpr double c5 = c4 * (exponent - 4.0) / 5.0;
    __m256d q = _mm256_set1_pd(c5);
    q = Ops::mulAdd(q, r, _mm256_set1_pd(c4));
    q = Ops::mulAdd(q, r, _mm256_set1_pd(c3));
    q = Ops::mulAdd(q, r, _mm256_set1_pd(c2));
    q = Ops::mulAdd(q, r, _mm256_set1_pd(c1));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d factors = Ops::mulAdd(r, q, one);
    // [f0, f0 f1, f1 f2, f2 f3], then [f0, f0 f1, f0 f1 f2, f0 f1 f2 f3].
    const __m256d pairs =
        _mm256_mul_pd(factors, _mm256_blend_pd(_mm256_permute4x64_pd(factors, _MM_SHUFFLE(2, 1, 0, 0)), one, 0x1));
    return _mm256_mul_pd(pairs, _mm256_blend_pd(_mm256_permute4x64_pd(pairs, _MM_SHUFFLE(1, 0, 0, 0)), one, 0x3));
}

// x^-0.98 * slopeGain for positive x in [2^-126, 2^126] (other lanes give garbage that the
// caller does not keep).
template <class Ops>
__m256d powerGain(__m256d x, __m256d slopeGain) {
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i mantissaBits = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffffll));
    const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(mantissaBits, _mm256_set1_epi64x(0x3ff0000000000000ll)));
    // The biased exponent as a double: (2^52 + field) - (2^52 + 1023).
    const __m256d k = _mm256_sub_pd(
        _mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x4330000000000000ll))),
        _mm256_set1_pd(0x1p52 + 1023.0));
    const __m256d l = _mm256_add_pd(_mm256_mul_pd(k, _mm256_set1_pd(ln2hi)),
                                    _mm256_add_pd(logMantissa<Ops>(m, mantissaBits), _mm256_mul_pd(k, _mm256_set1_pd(ln2lo))));
    return _mm256_mul_pd(expOf<Ops>(_mm256_mul_pd(_mm256_set1_pd(exponent), l)), slopeGain);
}

// A lane mask of the lanes where float(v) is the same for every value within 2^-40.98 of v,
// and is a normal float or zero. Rounding a double to float keeps 23 of its 52 fraction bits
// and rounds by the 29 it drops; the rounding boundaries (ties) are where those read 2^28.
// A value within 2^-40.98 of v is within 2^12.1 units in v's last place (crossing into the
// next binade crosses a float, not a boundary), so where the 29 bits are more than 2^14
// units from 2^28, every such value rounds to float(v).
inline __m256d settledFloats(__m256d v) {
    const __m256i bits = _mm256_castpd_si256(v);
    const __m256i dropped = _mm256_and_si256(bits, _mm256_set1_epi64x((1ll << 29) - 1));
    const __m256i nearTie =
        _mm256_and_si256(_mm256_cmpgt_epi64(dropped, _mm256_set1_epi64x((1ll << 28) - (1ll << 14) - 1)),
                         _mm256_cmpgt_epi64(_mm256_set1_epi64x((1ll << 28) + (1ll << 14) + 1), dropped));
    // Normal floats with a factor 2 to spare (2^-125 and up, a biased exponent of 898 and up),
    // as applyGains.
    const __m256i size = _mm256_and_si256(bits, _mm256_set1_epi64x(0x7fffffffffffffffll));
    const __m256i normal = _mm256_or_si256(_mm256_cmpgt_epi64(size, _mm256_set1_epi64x((898ll << 52) - 1)),
                                           _mm256_cmpeq_epi64(size, _mm256_setzero_si256()));
    return _mm256_castsi256_pd(_mm256_andnot_si256(nearTie, normal));
}

// Two passes: the approximations of the whole block first (direct evaluations, or chains of
// small steps carried on from the group before), then the tests, which keep or replace each
// gain and write the outputs that the kept gains decide.
template <class Ops>
std::size_t reductionGains(const double* envelopes, std::size_t length, const ReductionLaw& law, const double* left,
                           const double* right, double makeup, const float* pairs, double* gains, float* outLeft,
                           float* outRight) {
    const __m256d unityUpTo = _mm256_set1_pd(law.unityUpTo);
    const __m256d one = _mm256_set1_pd(1.0);
    const std::size_t groups = length / 4 * 4;
    {
        const __m256d slopeGain = _mm256_set1_pd(law.slopeGain);
        // The last lane of the group before, broadcast, and its error bound in units of u.
        __m256d anchor = one;
        double anchorError = chainLimit;  // none yet
        for (std::size_t j = 0; j < groups; j += 4) {
            const __m256d e = _mm256_loadu_pd(envelopes + j);
            const __m256d unity = _mm256_cmp_pd(e, unityUpTo, _CMP_LE_OQ);
            // Whole groups out of reduction are common (and whole blocks, at 4x): no power.
            if (_mm256_movemask_pd(unity) == 0xF) {
                _mm256_storeu_pd(gains + j, one);
                anchorError = chainLimit;
                continue;
            }
            __m256d a;
            // Each envelope's ratio to the one before it, less 1 (the block's first group has none).
            __m256d r = one;
            if (j > 0) {
                r = _mm256_sub_pd(_mm256_div_pd(e, _mm256_loadu_pd(envelopes + j - 1)), one);
            }
            const bool small = j > 0 && _mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), r),
                                                                         _mm256_set1_pd(0x1p-10), _CMP_LE_OQ)) == 0xF;
            if (small && anchorError + chainGroupError <= chainLimit) {
                a = _mm256_mul_pd(anchor, stepProducts<Ops>(r));
                anchorError += chainGroupError;
            } else {
                a = powerGain<Ops>(e, slopeGain);
                anchorError = powerGainError;
            }
            anchor = _mm256_permute4x64_pd(a, _MM_SHUFFLE(3, 3, 3, 3));
            _mm256_storeu_pd(gains + j, _mm256_blendv_pd(a, one, unity));
        }
    }

    const __m256d unsettled = _mm256_set1_pd(__builtin_nan(""));
    const __m256d powerFrom = _mm256_set1_pd(law.powerFrom);
    const __m256d m = _mm256_set1_pd(makeup);
    const __m256d lowest = _mm256_set1_pd(0x1p-126);
    const __m256d highest = _mm256_set1_pd(0x1p126);
    const __m256i evenOdd = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    std::size_t leftOver = 0;
    for (std::size_t j = 0; j < groups; j += 4) {
        const __m256d e = _mm256_loadu_pd(envelopes + j);
        const __m256d unity = _mm256_cmp_pd(e, unityUpTo, _CMP_LE_OQ);
        const __m256d a = _mm256_loadu_pd(gains + j);  // 1 in the unity lanes
        // The stage outputs in double; where a is exact (the unity lanes) or within its bound,
        // settledFloats tells that float(q) is the output applyGain gives.
        const __m256d qLeft = _mm256_mul_pd(_mm256_mul_pd(a, _mm256_loadu_pd(left + j)), m);
        __m256d outputs = settledFloats(qLeft);
        __m256d qRight = qLeft;
        if (right != nullptr) {
            qRight = _mm256_mul_pd(_mm256_mul_pd(a, _mm256_loadu_pd(right + j)), m);
            outputs = _mm256_and_pd(outputs, settledFloats(qRight));
        }
        __m256d keep = unity;
        // A group all out of reduction keeps its gains of 1, written as such above.
        if (_mm256_movemask_pd(unity) != 0xF) {
            __m256d settled = _mm256_and_pd(_mm256_cmp_pd(e, powerFrom, _CMP_GE_OQ),
                                            _mm256_and_pd(_mm256_cmp_pd(e, lowest, _CMP_GE_OQ),
                                                          _mm256_cmp_pd(e, highest, _CMP_LE_OQ)));
            settled = _mm256_and_pd(settled, outputs);
            if (pairs == nullptr) {
                settled = _mm256_and_pd(settled, settledFloats(a));
            } else {
                // The gain pairs of frames j..j+3: channel 0 in the low half, channel 1 in the high.
                const __m256 pairLanes = _mm256_permutevar8x32_ps(_mm256_loadu_ps(pairs + 2 * j), evenOdd);
                const __m128 pairLeft = _mm256_castps256_ps128(pairLanes);
                settled = _mm256_and_pd(settled, settledFloats(_mm256_mul_pd(a, _mm256_cvtps_pd(pairLeft))));
                // The stages link the channels, so both pairs are nearly always the same.
                const bool samePairs =
                    _mm_movemask_ps(_mm_cmpeq_ps(pairLeft, _mm256_extractf128_ps(pairLanes, 1))) == 0xF;
                if (right != nullptr && !samePairs) {
                    settled = _mm256_and_pd(
                        settled, settledFloats(_mm256_mul_pd(a, _mm256_cvtps_pd(_mm256_extractf128_ps(pairLanes, 1)))));
                }
            }
            keep = _mm256_or_pd(settled, unity);
            _mm256_storeu_pd(gains + j, _mm256_blendv_pd(unsettled, a, keep));
        }
        const __m256d done = _mm256_and_pd(keep, outputs);
        _mm_storeu_ps(outLeft + j, _mm256_cvtpd_ps(_mm256_blendv_pd(unsettled, qLeft, done)));
        if (right != nullptr) {
            _mm_storeu_ps(outRight + j, _mm256_cvtpd_ps(_mm256_blendv_pd(unsettled, qRight, done)));
        }
        leftOver += 4 - static_cast<std::size_t>(__builtin_popcount(_mm256_movemask_pd(done)));
    }
    for (std::size_t j = groups; j < length; ++j) {
        gains[j] = __builtin_nan("");
        outLeft[j] = __builtin_nanf("");
        if (right != nullptr) {
            outRight[j] = __builtin_nanf("");
        }
        ++leftOver;
    }
    return leftOver;
}

} // namespace
} // namespace ambrel::corekernels
