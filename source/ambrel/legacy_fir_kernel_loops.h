#pragma once

// The tap loops of the legacy resampler's fast sums, written once for any vector width.
// Included only by legacy_fir_sse2.cpp, legacy_fir_avx2.cpp and legacy_fir_fma.cpp, each of
// which defines its vector type S first and compiles the loops for its own instruction
// set. Everything here has internal linkage, so that no function compiled for AVX2 can
// stand in for the baseline copy of another file; keep it free of standard-library
// templates for the same reason.
//
// Each pass keeps eight vectors of outputs in flight (eight accumulators) so that the
// additions of different outputs overlap. Each tap term enters its sum through
// S::mulAdd(x, h, sum): a multiply and an add, or at the fma level one fused multiply-add
// (the bound in legacy_fir.cpp covers either); the bound's own sum always uses plain
// multiplies and adds.
//
// S provides, besides loads, stores and arithmetic on its vector type V of `width`
// doubles, mulAdd(a, b, c) (c + a b) and undecided(d, e, out): stores float(d) of every
// lane to out and returns a bit per lane (bit 0 for lane 0) that is set unless d and e
// are finite and d - e and d + e round to the same float, bit for bit.

#include "ambrel/legacy_fir_kernels.h"

#include <cstdint>

namespace ambrel::firkernels {
namespace {

// Eight vectors of outputs from o on: the bounds, the sums, then which of them decide
// their float.
template <class S>
inline void eightVectors(const SumTask& k, std::uint64_t o) {
    using V = typename S::V;
    constexpr std::uint64_t w = S::width;
    double bound[8 * w];
    {
        V b0 = S::zero(), b1 = S::zero(), b2 = S::zero(), b3 = S::zero();
        V b4 = S::zero(), b5 = S::zero(), b6 = S::zero(), b7 = S::zero();
        for (std::uint64_t b = 0; b < k.blocks; ++b) {
            const V m = S::broadcast(k.blockMagnitudes + b);
            const double* x = k.blockLargest + o + b * k.blockStride;
            b0 = S::add(b0, S::mul(S::load(x + 0 * w), m));
            b1 = S::add(b1, S::mul(S::load(x + 1 * w), m));
            b2 = S::add(b2, S::mul(S::load(x + 2 * w), m));
            b3 = S::add(b3, S::mul(S::load(x + 3 * w), m));
            b4 = S::add(b4, S::mul(S::load(x + 4 * w), m));
            b5 = S::add(b5, S::mul(S::load(x + 5 * w), m));
            b6 = S::add(b6, S::mul(S::load(x + 6 * w), m));
            b7 = S::add(b7, S::mul(S::load(x + 7 * w), m));
        }
        S::store(bound + 0 * w, b0);
        S::store(bound + 1 * w, b1);
        S::store(bound + 2 * w, b2);
        S::store(bound + 3 * w, b3);
        S::store(bound + 4 * w, b4);
        S::store(bound + 5 * w, b5);
        S::store(bound + 6 * w, b6);
        S::store(bound + 7 * w, b7);
    }

    V a0 = S::zero(), a1 = S::zero(), a2 = S::zero(), a3 = S::zero();
    V a4 = S::zero(), a5 = S::zero(), a6 = S::zero(), a7 = S::zero();
    const auto single = [&](std::uint64_t t) {
        const V h = S::broadcast(k.wideTaps + t);
        const double* x = k.samples + o + k.tapOffsets[t];
        a0 = S::mulAdd(S::load(x + 0 * w), h, a0);
        a1 = S::mulAdd(S::load(x + 1 * w), h, a1);
        a2 = S::mulAdd(S::load(x + 2 * w), h, a2);
        a3 = S::mulAdd(S::load(x + 3 * w), h, a3);
        a4 = S::mulAdd(S::load(x + 4 * w), h, a4);
        a5 = S::mulAdd(S::load(x + 5 * w), h, a5);
        a6 = S::mulAdd(S::load(x + 6 * w), h, a6);
        a7 = S::mulAdd(S::load(x + 7 * w), h, a7);
    };
    for (std::uint64_t t = 0; t < k.leading; ++t) {
        single(t);
    }
    for (std::uint64_t i = 0; i < k.pairs; ++i) {
        const std::uint64_t t = k.leading + i;
        const V h = S::broadcast(k.wideTaps + t);
        const double* x = k.samples + o + k.tapOffsets[t];
        const double* y = k.samples + o + k.tapOffsets[k.taps - 1 - i];
        a0 = S::mulAdd(S::add(S::load(x + 0 * w), S::load(y + 0 * w)), h, a0);
        a1 = S::mulAdd(S::add(S::load(x + 1 * w), S::load(y + 1 * w)), h, a1);
        a2 = S::mulAdd(S::add(S::load(x + 2 * w), S::load(y + 2 * w)), h, a2);
        a3 = S::mulAdd(S::add(S::load(x + 3 * w), S::load(y + 3 * w)), h, a3);
        a4 = S::mulAdd(S::add(S::load(x + 4 * w), S::load(y + 4 * w)), h, a4);
        a5 = S::mulAdd(S::add(S::load(x + 5 * w), S::load(y + 5 * w)), h, a5);
        a6 = S::mulAdd(S::add(S::load(x + 6 * w), S::load(y + 6 * w)), h, a6);
        a7 = S::mulAdd(S::add(S::load(x + 7 * w), S::load(y + 7 * w)), h, a7);
    }
    if (k.leading + 2 * k.pairs < k.taps) {
        single(k.leading + k.pairs);
    }

    const V scale = S::broadcast(&k.boundScale);
    float* out = k.results + o;
    std::uint64_t undecided = S::undecided(a0, S::mul(S::load(bound + 0 * w), scale), out + 0 * w);
    undecided |= std::uint64_t{S::undecided(a1, S::mul(S::load(bound + 1 * w), scale), out + 1 * w)} << (1 * w);
    undecided |= std::uint64_t{S::undecided(a2, S::mul(S::load(bound + 2 * w), scale), out + 2 * w)} << (2 * w);
    undecided |= std::uint64_t{S::undecided(a3, S::mul(S::load(bound + 3 * w), scale), out + 3 * w)} << (3 * w);
    undecided |= std::uint64_t{S::undecided(a4, S::mul(S::load(bound + 4 * w), scale), out + 4 * w)} << (4 * w);
    undecided |= std::uint64_t{S::undecided(a5, S::mul(S::load(bound + 5 * w), scale), out + 5 * w)} << (5 * w);
    undecided |= std::uint64_t{S::undecided(a6, S::mul(S::load(bound + 6 * w), scale), out + 6 * w)} << (6 * w);
    undecided |= std::uint64_t{S::undecided(a7, S::mul(S::load(bound + 7 * w), scale), out + 7 * w)} << (7 * w);
    k.undecided[o / outputsPerGroup] |= undecided << (o % outputsPerGroup);
}

template <class S>
void allGroups(const SumTask& task) {
    static_assert(outputsPerGroup % (8 * S::width) == 0);
    for (std::uint64_t o = 0; o < task.outputs; o += 8 * S::width) {
        eightVectors<S>(task, o);
    }
}

} // namespace
} // namespace ambrel::firkernels
