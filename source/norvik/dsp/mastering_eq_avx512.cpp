// Compiled for AVX-512F with AVX2 and FMA (every *_avx512.cpp is, see
// cmake/ProjectOptions.cmake); called only when simd::activeLevel() is avx512, and only for
// settled coefficients.
//
// The settled EQ with two bands per vector: bands 0 and 1 of the four lanes share one
// 512-bit vector, bands 2 and 3 another, so that a frame takes two vectors of operations
// instead of four. The bands are skewed so that the two halves of a vector never wait on
// each other: at step t band 0 takes frame t, band 1 frame t - 2, band 2 frame t - 3 and
// band 3 frame t - 5, each band reading the output its predecessor wrote one or two steps
// before.
//
// Why an accepted run gives the scalar loop's outputs and states, bit for bit. The kernel
// computes, per band,
//   bp2 = d (2 a2) + (2 a1) s1,  lp2 = d (2 a3) + ((2 a2) s1 + 2 s2),
//   s1' = bp2 - s1,  s2' = lp2 - s2,  y = bp2 (m / 2) + x   (with d = x - s2),
// where the scalar loop computes bp = d a2 + a1 s1, lp = d a3 + (a2 s1 + s2),
// s1' = flushTiny(2 bp - s1), s2' = flushTiny(2 lp - s2), y = bp m + x.
// 1. Scaling by 2 is exact and commutes with rounding (in every rounding direction) as long
//    as no value overflows and none rounds in the subnormal range; then bp2 = 2 bp and
//    lp2 = 2 lp exactly, s1' and s2' equal 2 bp - s1 and 2 lp - s2 before the flush, and
//    bp2 (m / 2) is the same real number as bp m, so it rounds (or flushes) the same.
//    - Nothing subnormal. A run is taken only if every coefficient 2 a1, 2 a2, 2 a3 lies
//      in [2^-800, 2^1000], m / 2 is 0 or lies in [2^-1000, 2^1000] (so halving m is
//      exact), and every state has a magnitude of at least 1e-24 > 2^-80 at the start (the
//      caller checks these, eqlanes::provenRunApplies) and after every frame (the kernel). Then d = x - s2 is 0 or at least 2^-133 in magnitude: if
//      |x| < 2^-81, |d| > 2^-81; otherwise x and s2 are both multiples of 2^-133 (the ulp
//      of a double of magnitude 2^-81 or more), and so is their difference, also rounded.
//      Every product of a coefficient with d or a state is therefore 0 or at least
//      2^-933, and every sum of two such doubles is a multiple of 2^-985: 0 or normal.
//      2 s2 is exact. The hosts' flush-to-zero and denormals-are-zero modes meet no
//      subnormal operand or result here, except in y, which is the scalar loop's value.
//    - Overflow. If a scaled value overflows, a state becomes infinite or NaN and stays so
//      to the end of the run (the argument of mastering_eq_lanes.cpp, 3a, holds for the
//      scaled coefficients too), and the kernel refuses runs with such states. If nothing
//      scaled overflows, nothing in the scalar loop does: its values are the halves.
// 2. The flush. flushTiny changes a state only below 1e-24 in magnitude (and a zero's
//    sign). The kernel keeps the least magnitude of every new state of the lanes in use and
//    refuses the run unless it is at least 1e-24, so that every flush would have passed
//    its state through. NaN states drop out of that minimum; the end check refuses them.
// 3. The rest as the plain 256-bit kernel: inputs that are not finite (the kernel refuses those
//    runs; the scalar loop makes them 0), outputs checked against the float range, every
//    state checked finite at the end.
// A refused run leaves the bank as it was, and the caller runs the other kernel on it: that
// happens when a filter rings down into flushTiny's range, in silence, and on blow-ups.
#include "norvik/dsp/mastering_eq_lanes.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace norvik::eqlanes {
namespace {

// The shuffles and the insert below are written in their zero-masking forms: GCC 12's
// plain forms start from an uninitialised vector (harmless, but it fails the build's
// warnings).
using V = __m512d;

// Below this magnitude a double rounds to a finite float (see mastering_eq_kernel_loops.h).
constexpr double floatLimit = 0x1.ffffffp127;
constexpr double flushLimit = 1e-24;

V abs(V v) { return _mm512_abs_pd(v); }

// Lanes of bands (2h, 2h + 1) in the vector layout, channel-major within each half: the
// bank's [band][lane] arrays hold them contiguously.
V loadPair(const double (&values)[bandCount][laneCount], unsigned h) { return _mm512_loadu_pd(&values[2 * h][0]); }

void storePair(double (&values)[bandCount][laneCount], unsigned h, V v) { _mm512_storeu_pd(&values[2 * h][0], v); }

struct Pair {
    V s1, s2;
    V a1, a2, a3;  // doubled
    V m;           // halved
    __mmask8 use;  // m != 0 (NaN included), as the scalar loop's test
};

// One frame of two bands; x becomes the bands' outputs. Only the lanes in `active` keep
// their new states; the others (edges of the skew) keep theirs. smallest1 and smallest2 take
// the least magnitudes of the new states in `watched` (two, so that the minima do not chain
// the steps). With Heard false no lane in use takes either band (m is 0), so x passes
// unchanged, as the masked add would leave it.
template <bool Edge, bool Heard>
[[gnu::always_inline]] inline void filter(Pair& p, V& x, V& smallest1, V& smallest2, __mmask8 active,
                                          __mmask8 watched) {
    const V d = _mm512_sub_pd(x, p.s2);
    const V bp2 = _mm512_add_pd(_mm512_mul_pd(d, p.a2), _mm512_mul_pd(p.a1, p.s1));
    const V lp2 = _mm512_add_pd(_mm512_mul_pd(d, p.a3),
                                _mm512_add_pd(_mm512_mul_pd(p.a2, p.s1), _mm512_add_pd(p.s2, p.s2)));
    const V s1 = _mm512_sub_pd(bp2, p.s1);
    const V s2 = _mm512_sub_pd(lp2, p.s2);
    if constexpr (Heard) {
        x = _mm512_mask_add_pd(x, p.use, _mm512_mul_pd(bp2, p.m), x);
    }
    const __mmask8 kept = Edge ? static_cast<__mmask8>(active & watched) : watched;
    if constexpr (Edge) {
        p.s1 = _mm512_mask_mov_pd(p.s1, active, s1);
        p.s2 = _mm512_mask_mov_pd(p.s2, active, s2);
    } else {
        p.s1 = s1;
        p.s2 = s2;
    }
    // min(v, smallest) is smallest where v is NaN.
    smallest1 = _mm512_mask_min_pd(smallest1, kept, abs(s1), smallest1);
    smallest2 = _mm512_mask_min_pd(smallest2, kept, abs(s2), smallest2);
}

bool finiteInputs(const float* in, std::size_t count) {
    const __m512i exponent = _mm512_set1_epi32(0x7f800000);
    __mmask16 special = 0;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i bits = _mm512_loadu_si512(in + i);
        special |= _mm512_cmpeq_epi32_mask(_mm512_and_si512(bits, exponent), exponent);
    }
    if (i < count) {
        const auto tail = static_cast<__mmask16>((1u << (count - i)) - 1);
        const __m512i bits = _mm512_maskz_loadu_epi32(tail, in + i);
        special |= _mm512_mask_cmpeq_epi32_mask(tail, _mm512_and_si512(bits, exponent), exponent);
    }
    return special == 0;
}

} // namespace
} // namespace norvik::eqlanes

bool norvik::eqlanes::runSettledAvx512(Bank& bank, unsigned usedLanes, const float* in, float* out,
                                       std::size_t frames) {
    if (!finiteInputs(in, frames * laneCount)) {
        return false;
    }
    const auto channels = static_cast<__mmask8>((1u << usedLanes) - 1);
    const auto watched = static_cast<__mmask8>(channels | channels << 4);

    Pair pair[2];
    // The least magnitudes of the new states so far, per pair and state (the caller has
    // checked the states at the start).
    V smallest[2][2];
    for (unsigned h = 0; h < 2; ++h) {
        Pair& p = pair[h];
        p.s1 = loadPair(bank.s1, h);
        p.s2 = loadPair(bank.s2, h);
        const V two = _mm512_set1_pd(2.0);
        p.a1 = _mm512_mul_pd(loadPair(bank.a1, h), two);
        p.a2 = _mm512_mul_pd(loadPair(bank.a2, h), two);
        p.a3 = _mm512_mul_pd(loadPair(bank.a3, h), two);
        const V m = loadPair(bank.m, h);
        p.m = _mm512_mul_pd(m, _mm512_set1_pd(0.5));
        p.use = _mm512_cmp_pd_mask(m, _mm512_setzero_pd(), _CMP_NEQ_UQ);
        smallest[h][0] = smallest[h][1] = _mm512_set1_pd(__builtin_inf());
    }

    // Band 0 takes frame t, band 1 frame t - 2, band 2 frame t - 3, band 3 frame t - 5.
    constexpr std::size_t skew = 5;
    V lowOut1 = _mm512_setzero_pd();   // bands 0 and 1, one step back
    V lowOut2 = _mm512_setzero_pd();   // two steps back
    V highOut1 = _mm512_setzero_pd();  // bands 2 and 3, one step back
    V highOut2 = _mm512_setzero_pd();
    __mmask8 fits = 0xFF;
    const V limit = _mm512_set1_pd(floatLimit);
    const auto outputLanes = static_cast<__mmask8>(channels << 4);

    using std::bool_constant;
    const auto step = [&]<bool Edge, bool HeardLow, bool HeardHigh, bool Writes = true>(
                          std::size_t t, bool_constant<Edge>, bool_constant<HeardLow>, bool_constant<HeardHigh>,
                          bool_constant<Writes> = {}) {
        const auto live = [&](std::size_t lag) { return t >= lag && t - lag < frames; };
        __mmask8 lowActive = 0xFF;
        __mmask8 highActive = 0xFF;
        if constexpr (Edge) {
            lowActive = static_cast<__mmask8>((live(0) ? 0x0F : 0) | (live(2) ? 0xF0 : 0));
            highActive = static_cast<__mmask8>((live(3) ? 0x0F : 0) | (live(skew) ? 0xF0 : 0));
        }
        V sample = _mm512_setzero_pd();
        if (!Edge || t < frames) {
            sample = _mm512_maskz_insertf64x4(0xFF, _mm512_setzero_pd(), _mm256_cvtps_pd(_mm_loadu_ps(in + t * laneCount)), 0);
        }
        // [band 0's new frame | band 0's output of two steps back]
        V low = _mm512_maskz_shuffle_f64x2(0xFF, sample, lowOut2, 0x44);
        // [band 1's output of one step back | band 2's output of two steps back]
        V high = _mm512_maskz_shuffle_f64x2(0xFF, lowOut1, highOut2, 0x4E);
        filter<Edge, HeardLow>(pair[0], low, smallest[0][0], smallest[0][1], lowActive, watched);
        filter<Edge, HeardHigh>(pair[1], high, smallest[1][0], smallest[1][1], highActive, watched);
        lowOut2 = lowOut1;
        lowOut1 = low;
        highOut2 = highOut1;
        highOut1 = high;
        if (Writes && (!Edge || live(skew))) {
            fits = _mm512_mask_cmp_pd_mask(fits, abs(high), limit, _CMP_LT_OQ);
            const __m256d y = _mm512_maskz_extractf64x4_pd(0xF, high, 1);
            _mm_storeu_ps(out + (t - skew) * laneCount, _mm256_cvtpd_ps(y));
        }
    };
    const std::size_t steps = frames + skew;
    std::size_t t = 0;
    const bool_constant<true> yes;
    const bool_constant<false> no;
    for (; t < skew && t < steps; ++t) {
        step(t, yes, yes, yes);
    }
    // Bands at 0 dB (the defaults) are not heard, and their outputs need not be mixed in.
    const auto middle = [&](auto heardLow, auto heardHigh, auto writes) {
        for (; t < frames; ++t) {
            step(t, no, heardLow, heardHigh, writes);
        }
    };
    const bool heardLow = (pair[0].use & watched) != 0;
    const bool heardHigh = (pair[1].use & watched) != 0;
    // With no band heard every output is its input, widened to double and rounded back:
    // the same float, unless the host's flush-to-zero or denormals-are-zero modes flush
    // a subnormal on the way. Without those the middle frames' outputs are copied.
    constexpr unsigned flushModes = (1u << 15) | (1u << 6);
    const bool copies = !heardLow && !heardHigh && (_mm_getcsr() & flushModes) == 0;
    if (heardLow && heardHigh) {
        middle(yes, yes, yes);
    } else if (heardLow) {
        middle(yes, no, yes);
    } else if (heardHigh) {
        middle(no, yes, yes);
    } else if (!copies) {
        middle(no, no, yes);
    } else {
        // Steps skew..frames - 1 would have written frames 0..frames - skew - 1.
        middle(no, no, no);
        if (frames > skew) {
            std::copy_n(in, (frames - skew) * laneCount, out);
        }
    }
    for (; t < steps; ++t) {
        step(t, yes, yes, yes);
    }

    const V infinity = _mm512_set1_pd(__builtin_inf());
    bool accepted = (fits & outputLanes) == outputLanes;
    for (const auto& least : smallest) {
        for (V v : least) {
            accepted = accepted && (_mm512_cmp_pd_mask(v, _mm512_set1_pd(flushLimit), _CMP_GE_OQ) & watched) == watched;
        }
    }
    for (const Pair& p : pair) {
        const __mmask8 finite =
            _mm512_cmp_pd_mask(abs(p.s1), infinity, _CMP_LT_OQ) & _mm512_cmp_pd_mask(abs(p.s2), infinity, _CMP_LT_OQ);
        accepted = accepted && (finite & watched) == watched;
    }
    if (accepted) {
        for (unsigned h = 0; h < 2; ++h) {
            storePair(bank.s1, h, pair[h].s1);
            storePair(bank.s2, h, pair[h].s2);
        }
    }
    return accepted;
}
