#pragma once

// The gain law's power form, pow(envelope, -0.98) * slopeGain, a vector of envelopes at a
// time, without calling the library's pow for every sample in reduction. Written once for
// any width: included by reduction_gains_avx2.cpp and reduction_gains_fma.cpp (four lanes,
// reduction_gains_four_lanes.h, with a separate or a fused multiply-add) and by
// reduction_gains_avx512.cpp (eight lanes, fused), each of which defines its lane type W
// first; everything is in an anonymous namespace of that file.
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
// it adds at most 1.01u. With four lanes the scan adds at most three roundings to a lane,
// the product with the gain before one more: the last lane (the next group's start) adds at
// most 4 (0.982u + 1.01u) + 4u < 13u to the bound of the gain before. With eight lanes the
// scan (three steps) multiplies at most seven times into a lane: at most 8 (0.982u +
// 1.01u) + 8u < 24u. A chain starts from a direct evaluation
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
#include <cstddef>
#include <cstdint>

#include "ambrel/core_kernels.h"
#include "ambrel/reduction_gains_tables.h"

// W provides, for a vector V of W::width doubles, a vector I of as many 64-bit integers and
// a lane mask M: set, setInteger, load, store, add, sub, mul, div, mulAdd (fused or not, as
// the bound above allows either), nearest (to the nearest integer, ties to even), abs,
// bitsOf and fromBits (the same bits), andBits, orBits, addBits, subBits, shiftRight and
// shiftLeft (logical, by a constant), lessOrEqual and atLeast (ordered compares of doubles),
// within(a, low, high) (low <= a <= high) and zeroOrAtLeast(a, low) (a == 0 or a >= low), for
// integers a, low and high from 0 to 2^63 - 1, with low > 0, both, either and butNot (a and not b) of
// masks, all and count of a mask, select(mask, a, b) (a where set), lookUp(table, index)
// (eight-entry tables, index 0..7 per lane), integers(n) (n integral and below 2^31 in
// magnitude), last (the last lane in every lane), prefixProducts (lane i the product of
// lanes 0..i, as a scan), storeFloats (float of every lane) and pairsOf(pairs, left, right)
// (the gain pairs of width frames by channel, returning whether both channels' are equal).
namespace ambrel::corekernels {
namespace {

// Error bounds of the approximations in units of u = 2^-53 (see the top of this file).
constexpr double powerGainError = 184.0;
constexpr double chainGroupError = W::width == 4 ? 13.0 : 24.0;
static_assert(W::width == 4 || W::width == 8, "the scan's bound is proven for four and eight lanes");
constexpr double chainLimit = 2048.0;  // 2^-42

constexpr double exponent = -0.98;
constexpr double ln2hi = 0x1.62e42feep-1;  // 6.93147180369123816490e-01, 32 significant bits
constexpr double ln2lo = 0x1.a39ef35793c76p-33;

using V = W::V;
using I = W::I;
using M = W::M;

// ln m for m in [1, 2): ln(m v) - ln v with v from the table, ln(1 + r) as 2 atanh(r / (2 + r)).
V logMantissa(V m, I mantissaBits) {
    const I index = W::template shiftRight<52 - 3>(mantissaBits);
    const V v = W::lookUp(reductionTables.inverse, index);
    const V logInverse = W::lookUp(reductionTables.logInverse, index);
    const V r = W::sub(W::mul(m, v), W::set(1.0));
    const V s = W::div(r, W::add(W::set(2.0), r));
    const V z = W::mul(s, s);
    // 1/3 + z/5 + z^2/7 + z^3/9 + z^4/11 by Estrin's scheme.
    const V z2 = W::mul(z, z);
    const auto pair = [&z](double c0, double c1) { return W::mulAdd(z, W::set(c1), W::set(c0)); };
    const V p = W::mulAdd(z2, W::mulAdd(z2, W::set(1.0 / 11.0), pair(1.0 / 7.0, 1.0 / 9.0)), pair(1.0 / 3.0, 1.0 / 5.0));
    const V twoS = W::add(s, s);
    const V lnOnePlusR = W::mulAdd(W::mul(twoS, z), p, twoS);
    return W::add(lnOnePlusR, logInverse);
}

// exp(t) for |t| < 86.3: 2^M 2^(j/8) exp(r), exp(r) to degree 8.
V expOf(V t) {
    const V n = W::nearest(W::mul(t, W::set(8.0 / 0x1.62e42fefa39efp-1)));
    const V r = W::sub(W::sub(t, W::mul(n, W::set(ln2hi / 8.0))), W::mul(n, W::set(ln2lo / 8.0)));
    // Estrin's scheme: pairs of terms side by side, then r^2 and r^4 to join them.
    const V r2 = W::mul(r, r);
    const auto pair = [&r](double c0, double c1) { return W::mulAdd(r, W::set(c1), W::set(c0)); };
    const V high = W::mulAdd(r2, pair(1.0 / 5040.0, 1.0 / 40320.0), pair(1.0 / 120.0, 1.0 / 720.0));
    const V low = W::mulAdd(r2, pair(1.0 / 6.0, 1.0 / 24.0), pair(1.0, 0.5));
    const V p = W::mulAdd(W::mul(r2, r2), high, low);
    const V expR = W::mulAdd(r, p, W::set(1.0));
    const I whole = W::integers(n);
    const I j = W::andBits(whole, W::setInteger(ReductionTables::expEntries - 1));
    const V fraction = W::lookUp(reductionTables.powerOfTwo, j);
    // 2^M, M = (N - j) / 8: the biased exponent (N - j + 8 * 1023) / 8 in place (N > -1000).
    const I scaleBits = W::template shiftLeft<52>(
        W::template shiftRight<3>(W::addBits(W::subBits(whole, j), W::setInteger(8 * 1023))));
    return W::mul(W::mul(expR, fraction), W::fromBits(scaleBits));
}

// The products (1 + r0)^y, (1 + r0)^y (1 + r1)^y, ... over the lanes, for |r| <= 2^-10:
// each factor by the binomial series to degree 5, then the scan.
V stepProducts(V r) {
    constexpr double c1 = exponent;
    constexpr double c2 = c1 * (exponent - 1.0) / 2.0;
    constexpr double c3 = c2 * (exponent - 2.0) / 3.0;
    constexpr double c4 = c3 * (exponent - 3.0) / 4.0;
    constexpr double c5 = c4 * (exponent - 4.0) / 5.0;
    V q = W::set(c5);
    q = W::mulAdd(q, r, W::set(c4));
    q = W::mulAdd(q, r, W::set(c3));
    q = W::mulAdd(q, r, W::set(c2));
    q = W::mulAdd(q, r, W::set(c1));
    return W::prefixProducts(W::mulAdd(r, q, W::set(1.0)));
}

// x^-0.98 * slopeGain for positive x in [2^-126, 2^126] (other lanes give garbage that the
// caller does not keep).
V powerGain(V x, V slopeGain) {
    const I bits = W::bitsOf(x);
    const I mantissaBits = W::andBits(bits, W::setInteger(0x000fffffffffffffll));
    const V m = W::fromBits(W::orBits(mantissaBits, W::setInteger(0x3ff0000000000000ll)));
    // The biased exponent as a double: (2^52 + field) - (2^52 + 1023).
    const V k = W::sub(W::fromBits(W::orBits(W::template shiftRight<52>(bits), W::setInteger(0x4330000000000000ll))),
                       W::set(0x1p52 + 1023.0));
    const V l = W::add(W::mul(k, W::set(ln2hi)), W::add(logMantissa(m, mantissaBits), W::mul(k, W::set(ln2lo))));
    return W::mul(expOf(W::mul(W::set(exponent), l)), slopeGain);
}

// A lane mask of the lanes where float(v) is the same for every value within 2^-40.98 of v,
// and is a normal float or zero. Rounding a double to float keeps 23 of its 52 fraction bits
// and rounds by the 29 it drops; the rounding boundaries (ties) are where those read 2^28.
// A value within 2^-40.98 of v is within 2^12.1 units in v's last place (crossing into the
// next binade crosses a float, not a boundary), so where the 29 bits are more than 2^14
// units from 2^28, every such value rounds to float(v).
M settledFloats(V v) {
    const I bits = W::bitsOf(v);
    const I dropped = W::andBits(bits, W::setInteger((1ll << 29) - 1));
    const M nearTie = W::within(dropped, (1ll << 28) - (1ll << 14), (1ll << 28) + (1ll << 14));
    // Normal floats with a factor 2 to spare (2^-125 and up, a biased exponent of 898 and up),
    // as applyGains.
    const I size = W::andBits(bits, W::setInteger(0x7fffffffffffffffll));
    const M normal = W::zeroOrAtLeast(size, 898ll << 52);
    return W::butNot(normal, nearTie);
}

// Two passes: the approximations of the whole block first (direct evaluations, or chains of
// small steps carried on from the group before), then the tests, which keep or replace each
// gain and write the outputs that the kept gains decide.
std::size_t reductionGains(const double* envelopes, std::size_t length, const ReductionLaw& law, const double* left,
                           const double* right, double makeup, const float* pairs, double* gains, float* outLeft,
                           float* outRight) {
    constexpr std::size_t w = W::width;
    const V unityUpTo = W::set(law.unityUpTo);
    const V one = W::set(1.0);
    const std::size_t groups = length / w * w;
    {
        const V slopeGain = W::set(law.slopeGain);
        // The last lane of the group before, broadcast, and its error bound in units of u.
        V anchor = one;
        double anchorError = chainLimit;  // none yet
        for (std::size_t j = 0; j < groups; j += w) {
            const V e = W::load(envelopes + j);
            const M unity = W::lessOrEqual(e, unityUpTo);
            // Whole groups out of reduction are common (and whole blocks, at 4x): no power.
            if (W::all(unity)) {
                W::store(gains + j, one);
                anchorError = chainLimit;
                continue;
            }
            V a;
            // Each envelope's ratio to the one before it, less 1 (the block's first group has none).
            V r = one;
            if (j > 0) {
                r = W::sub(W::div(e, W::load(envelopes + j - 1)), one);
            }
            const bool small = j > 0 && W::all(W::lessOrEqual(W::abs(r), W::set(0x1p-10)));
            if (small && anchorError + chainGroupError <= chainLimit) {
                a = W::mul(anchor, stepProducts(r));
                anchorError += chainGroupError;
            } else {
                a = powerGain(e, slopeGain);
                anchorError = powerGainError;
            }
            anchor = W::last(a);
            W::store(gains + j, W::select(unity, one, a));
        }
    }

    const V unsettled = W::set(__builtin_nan(""));
    const V powerFrom = W::set(law.powerFrom);
    const V m = W::set(makeup);
    const V lowest = W::set(0x1p-126);
    const V highest = W::set(0x1p126);
    std::size_t leftOver = 0;
    for (std::size_t j = 0; j < groups; j += w) {
        const V e = W::load(envelopes + j);
        const M unity = W::lessOrEqual(e, unityUpTo);
        const V a = W::load(gains + j);  // 1 in the unity lanes
        // The stage outputs in double; where a is exact (the unity lanes) or within its bound,
        // settledFloats tells that float(q) is the output applyGain gives.
        const V qLeft = W::mul(W::mul(a, W::load(left + j)), m);
        M outputs = settledFloats(qLeft);
        V qRight = qLeft;
        if (right != nullptr) {
            qRight = W::mul(W::mul(a, W::load(right + j)), m);
            outputs = W::both(outputs, settledFloats(qRight));
        }
        M keep = unity;
        // A group all out of reduction keeps its gains of 1, written as such above.
        if (!W::all(unity)) {
            M settled = W::both(W::atLeast(e, powerFrom), W::both(W::atLeast(e, lowest), W::lessOrEqual(e, highest)));
            settled = W::both(settled, outputs);
            if (pairs == nullptr) {
                settled = W::both(settled, settledFloats(a));
            } else {
                V pairLeft;
                V pairRight;
                // The stages link the channels, so both pairs are nearly always the same.
                const bool samePairs = W::pairsOf(pairs + 2 * j, pairLeft, pairRight);
                settled = W::both(settled, settledFloats(W::mul(a, pairLeft)));
                if (right != nullptr && !samePairs) {
                    settled = W::both(settled, settledFloats(W::mul(a, pairRight)));
                }
            }
            keep = W::either(settled, unity);
            W::store(gains + j, W::select(keep, a, unsettled));
        }
        const M done = W::both(keep, outputs);
        W::storeFloats(outLeft + j, W::select(done, qLeft, unsettled));
        if (right != nullptr) {
            W::storeFloats(outRight + j, W::select(done, qRight, unsettled));
        }
        leftOver += w - W::count(done);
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
