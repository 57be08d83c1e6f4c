#pragma once

// The lane loops of the mastering EQ's vector form, written once for any vector width.
// Included only by mastering_eq_sse2.cpp and mastering_eq_avx2.cpp, each of which defines
// its vector type S first and compiles the loops for its own instruction set. Everything
// here has internal linkage and uses no standard-library templates, so that no function
// compiled for AVX2 can stand in for the baseline copy of another file.
//
// Every lane repeats MasteringEq's scalar loop for one channel operation by operation:
// plain double multiplies, adds, subtractions and one division, never fused, each
// rounded as the scalar code rounds it. Only the per-sample test for a filter that blew
// up is left out (see mastering_eq_lanes.cpp).
//
// S provides, on its vector type V of `width` doubles: zero, set1, load and store (aligned
// doubles), loadFloats and storeFloats (width floats, widened or rounded), add, sub, mul,
// div, min (minpd: the second operand where either is NaN), abs, lessThan (ordered: false
// for NaN), notEqual (true for NaN), keep(mask, v) (v
// where the mask is set, +0 elsewhere), drop(mask, v) (the opposite), select(mask, a, b) (a
// where the mask is set, b elsewhere) and bits(mask) (one bit per lane, all set: allBits).

#include "norvik/dsp/mastering_eq_lanes.h"

#include <cstddef>

namespace norvik::eqlanes {
namespace {

// Below this magnitude a double rounds to a finite float: it is the midpoint between the
// largest float and 2^128, which itself rounds to 2^128 (ties to even).
constexpr double floatLimit = 0x1.ffffffp127;

template <class S>
struct Kernel {
    using V = typename S::V;
    static constexpr unsigned width = S::width;
    static constexpr unsigned groups = laneCount / width;

    // flushTiny of the scalar loop: a magnitude below 1e-24 becomes +0; NaN stays.
    static V flushTiny(V v) { return S::drop(S::lessThan(S::abs(v), S::set1(1e-24)), v); }

    static V finite(V v) { return S::lessThan(S::abs(v), S::set1(__builtin_inf())); }

    // One band of one sample, as the scalar loop computes it. With `heard` false no lane
    // uses the band (m is 0 in every lane), so x passes unchanged, as the select would leave
    // it; the states advance all the same.
    static void filter(V& x, V& s1, V& s2, V a1, V a2, V a3, V m, V use, bool heard = true) {
        const V d = S::sub(x, s2);
        const V bp = S::add(S::mul(d, a2), S::mul(a1, s1));
        const V lp = S::add(S::mul(d, a3), S::add(S::mul(a2, s1), s2));
        const V two = S::set1(2.0);
        s1 = flushTiny(S::sub(S::mul(two, bp), s1));
        s2 = flushTiny(S::sub(S::mul(two, lp), s2));
        if (heard) {
            const V y = S::add(S::mul(bp, m), x);
            x = S::select(use, y, x);
        }
    }

    // filter() with doubled a1, a2, a3 and halved m, and the flush left out: the form of
    // mastering_eq_avx512.cpp, whose comment proves it gives filter()'s values while every
    // state keeps a magnitude of 1e-24 or more. least1 and least2 take the least magnitudes
    // of the new states (min keeps its second operand where the first is NaN).
    static void provenFilter(V& x, V& s1, V& s2, V a1, V a2, V a3, V m, V use, bool heard, V& least1, V& least2) {
        const V d = S::sub(x, s2);
        const V bp2 = S::add(S::mul(d, a2), S::mul(a1, s1));
        const V lp2 = S::add(S::mul(d, a3), S::add(S::mul(a2, s1), S::add(s2, s2)));
        s1 = S::sub(bp2, s1);
        s2 = S::sub(lp2, s2);
        least1 = S::min(S::abs(s1), least1);
        least2 = S::min(S::abs(s2), least2);
        if (heard) {
            x = S::select(use, S::add(S::mul(bp2, m), x), x);
        }
    }

    // One glide step of a band's coefficients and the filter coefficients from them.
    static void glide(V& g, V& k, V& m, V targetG, V targetK, V targetM, V smoothing, V& a1, V& a2, V& a3,
                      V& use) {
        g = S::add(g, S::mul(S::sub(targetG, g), smoothing));
        k = S::add(k, S::mul(S::sub(targetK, k), smoothing));
        m = S::add(m, S::mul(S::sub(targetM, m), smoothing));
        m = S::select(S::lessThan(S::abs(S::sub(m, targetM)), S::set1(1e-14)), targetM, m);
        const V one = S::set1(1.0);
        a1 = S::div(one, S::add(S::mul(S::add(g, k), g), one));
        a2 = S::mul(g, a1);
        a3 = S::mul(g, a2);
        use = S::notEqual(m, S::zero());
    }

    // Proven runs (settled only) take provenFilter() and return false, leaving the bank as it
    // was, unless every state of the first usedLanes lanes kept a magnitude of 1e-24 or more
    // and the run is clean; the caller has checked the coefficients' ranges and the states
    // at the start (provenRunApplies in mastering_eq_lanes.cpp).
    template <bool Proven = false>
    static bool run(Bank& bank, bool settled, const float* in, float* out, std::size_t frames,
                    unsigned usedLanes = laneCount) {
        V s1[bandCount][groups];
        V s2[bandCount][groups];
        for (unsigned b = 0; b < bandCount; ++b) {
            for (unsigned j = 0; j < groups; ++j) {
                s1[b][j] = S::load(&bank.s1[b][j * width]);
                s2[b][j] = S::load(&bank.s2[b][j * width]);
            }
        }
        // Proven runs: the least state magnitudes so far, per band, group and state.
        V least[bandCount][groups][2];
        for (auto& band : least) {
            for (auto& group : band) {
                group[0] = group[1] = S::set1(__builtin_inf());
            }
        }
        // Lanes whose outputs all fit single precision so far.
        V fits[groups];
        for (unsigned j = 0; j < groups; ++j) {
            fits[j] = S::lessThan(S::zero(), S::set1(1.0));
        }

        if (settled) {
            V a1[bandCount][groups];
            V a2[bandCount][groups];
            V a3[bandCount][groups];
            V m[bandCount][groups];
            V use[bandCount][groups];
            // Settled coefficients do not move within the run, so a band that no lane uses
            // now (a band that is off, or one at 0 dB whose m has snapped to 0) stays unused
            // to the end of it.
            bool heard[bandCount][groups];
            for (unsigned b = 0; b < bandCount; ++b) {
                for (unsigned j = 0; j < groups; ++j) {
                    a1[b][j] = S::load(&bank.a1[b][j * width]);
                    a2[b][j] = S::load(&bank.a2[b][j * width]);
                    a3[b][j] = S::load(&bank.a3[b][j * width]);
                    m[b][j] = S::load(&bank.m[b][j * width]);
                    use[b][j] = S::notEqual(m[b][j], S::zero());
                    heard[b][j] = S::bits(use[b][j]) != 0;
                    if constexpr (Proven) {
                        const V two = S::set1(2.0);
                        a1[b][j] = S::mul(a1[b][j], two);
                        a2[b][j] = S::mul(a2[b][j], two);
                        a3[b][j] = S::mul(a3[b][j], two);
                        m[b][j] = S::mul(m[b][j], S::set1(0.5));
                    }
                }
            }
            // Skewed: step t runs band b on frame t - b, the bands from the last to the first,
            // so that the four bands of a step are independent of each other and only the
            // filters' own states (and each band's input from the step before) chain the
            // steps. Every band still sees its frames in order with the same input.
            V carry[bandCount][groups];  // carry[b]: band b's input for its next frame
            const auto bandStep = [&](unsigned b, std::size_t frame) {
                V x[groups];
                for (unsigned j = 0; j < groups; ++j) {
                    if (b == 0) {
                        const V sample = S::loadFloats(in + frame * laneCount + j * width);
                        x[j] = S::keep(finite(sample), sample);
                    } else {
                        x[j] = carry[b][j];
                    }
                    if constexpr (Proven) {
                        provenFilter(x[j], s1[b][j], s2[b][j], a1[b][j], a2[b][j], a3[b][j], m[b][j], use[b][j],
                                     heard[b][j], least[b][j][0], least[b][j][1]);
                    } else {
                        filter(x[j], s1[b][j], s2[b][j], a1[b][j], a2[b][j], a3[b][j], m[b][j], use[b][j],
                               heard[b][j]);
                    }
                    if (b + 1 < bandCount) {
                        carry[b + 1][j] = x[j];
                    } else {
                        fits[j] = S::keep(fits[j], S::lessThan(S::abs(x[j]), S::set1(floatLimit)));
                        S::storeFloats(out + frame * laneCount + j * width, x[j]);
                    }
                }
            };
            const std::size_t steps = frames + bandCount - 1;
            const auto edgeStep = [&](std::size_t t) {
                for (unsigned b = bandCount; b-- > 0;) {
                    if (t >= b && t - b < frames) {
                        bandStep(b, t - b);
                    }
                }
            };
            std::size_t t = 0;
            for (; t < bandCount - 1 && t < steps; ++t) {
                edgeStep(t);
            }
            for (; t < frames; ++t) {
                bandStep(3, t - 3);
                bandStep(2, t - 2);
                bandStep(1, t - 1);
                bandStep(0, t);
            }
            for (; t < steps; ++t) {
                edgeStep(t);
            }
        } else {
            V g[bandCount][groups];
            V k[bandCount][groups];
            V m[bandCount][groups];
            for (unsigned b = 0; b < bandCount; ++b) {
                for (unsigned j = 0; j < groups; ++j) {
                    g[b][j] = S::load(&bank.g[b][j * width]);
                    k[b][j] = S::load(&bank.k[b][j * width]);
                    m[b][j] = S::load(&bank.m[b][j * width]);
                }
            }
            for (std::size_t n = 0; n < frames; ++n) {
                V a1[bandCount][groups];
                V a2[bandCount][groups];
                V a3[bandCount][groups];
                V use[bandCount][groups];
                for (unsigned b = 0; b < bandCount; ++b) {
                    for (unsigned j = 0; j < groups; ++j) {
                        glide(g[b][j], k[b][j], m[b][j], S::load(&bank.targetG[b][j * width]),
                              S::load(&bank.targetK[b][j * width]), S::load(&bank.targetM[b][j * width]),
                              S::load(&bank.smoothing[j * width]), a1[b][j], a2[b][j], a3[b][j], use[b][j]);
                    }
                }
                V x[groups];
                for (unsigned j = 0; j < groups; ++j) {
                    const V sample = S::loadFloats(in + n * laneCount + j * width);
                    x[j] = S::keep(finite(sample), sample);
                }
                for (unsigned b = 0; b < bandCount; ++b) {
                    for (unsigned j = 0; j < groups; ++j) {
                        filter(x[j], s1[b][j], s2[b][j], a1[b][j], a2[b][j], a3[b][j], m[b][j], use[b][j]);
                    }
                }
                for (unsigned j = 0; j < groups; ++j) {
                    fits[j] = S::keep(fits[j], S::lessThan(S::abs(x[j]), S::set1(floatLimit)));
                    S::storeFloats(out + n * laneCount + j * width, x[j]);
                }
            }
            for (unsigned b = 0; b < bandCount; ++b) {
                for (unsigned j = 0; j < groups; ++j) {
                    S::store(&bank.g[b][j * width], g[b][j]);
                    S::store(&bank.k[b][j * width], k[b][j]);
                    S::store(&bank.m[b][j * width], m[b][j]);
                }
            }
        }

        bool clean = true;
        for (unsigned b = 0; b < bandCount; ++b) {
            for (unsigned j = 0; j < groups; ++j) {
                clean = clean && S::bits(S::keep(finite(s1[b][j]), finite(s2[b][j]))) == S::allBits;
            }
        }
        for (unsigned j = 0; j < groups; ++j) {
            clean = clean && S::bits(fits[j]) == S::allBits;
        }
        if constexpr (Proven) {
            for (unsigned j = 0; j < groups; ++j) {
                // The lanes of group j in use.
                const int watched = ((1 << usedLanes) - 1) >> (j * width) & S::allBits;
                for (unsigned b = 0; b < bandCount; ++b) {
                    for (V v : least[b][j]) {
                        clean = clean && (S::bits(S::lessThan(v, S::set1(1e-24))) & watched) == 0;
                    }
                }
            }
            if (!clean) {
                return false;
            }
        }
        for (unsigned b = 0; b < bandCount; ++b) {
            for (unsigned j = 0; j < groups; ++j) {
                S::store(&bank.s1[b][j * width], s1[b][j]);
                S::store(&bank.s2[b][j * width], s2[b][j]);
            }
        }
        return clean;
    }
};

} // namespace
} // namespace norvik::eqlanes
