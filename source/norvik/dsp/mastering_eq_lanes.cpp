// The mastering EQ at the vector levels: the channels of one or two equalisers (the
// processor's left/right and mid/side banks: four channels) as the lanes of one vector, so
// that one pass of vector operations runs all four filter chains.
//
// Why the output is the scalar loop's, bit for bit.
//
// 1. Channels never meet in the scalar loop: each channel's coefficients glide and its four
//    bands filter on their own, so running each channel as a lane, frame by frame, with
//    the same operations in the same order (mastering_eq_kernel_loops.h) gives each lane
//    the channel's values. Vector adds, multiplies and divides round exactly as the scalar
//    ones do, under the same SSE control word.
// 2. Settled coefficients. A glide step maps g to g + (targetG - g) * smoothing, a fixed
//    function of g; when it gives g back (bit for bit), it gives g back on every later
//    sample. The same holds for k, and for m with its snap. A block whose every step is
//    such a fixed point (checked before the block, for every lane and band) skips the
//    steps and computes a1, a2 and a3 once: every sample would compute the same values
//    from the same g and k.
// 3. The blow-up test. After each band the scalar loop checks that y, s1 and s2 are
//    finite, else it clears the band and passes 0 on. The kernels leave that test out and
//    instead report any run in which a value was not finite; the scalar loop then runs the
//    same frames from the same state. Why every such run is reported:
//    a. Once s1 or s2 of a band is not finite, it stays so to the end of the run: the next
//       sample's bp = d a2 + a1 s1 with d = x - s2, and lp = d a3 + (a2 s1 + s2), where
//       a1 = 1 / ((g + k) g + 1) lies in (0, 1] and a2 = g a1 and a3 = g a2 are positive
//       and finite (g = tan(pi f / fs) > 0); multiplying an infinity or NaN by a positive
//       finite number, or adding anything to it, leaves it not finite, and flushTiny keeps
//       it. So 2 bp - s1 and 2 lp - s2 are not finite again. The kernels check the states
//       at the end of every run.
//    b. If y is not finite while the new s1 and s2 are, bp is finite (else 2 bp - s1 would
//       not be), so y = bp m + x is not finite only when m != 0 (then x becomes y) or when
//       x already was not finite (with m = 0, x passes on). Either way the band passes a
//       value that is not finite on: into the next band, whose s1 then becomes not finite
//       (a), or, after the last band, to the output, and the kernels check every output
//       against the float range (which also catches outputs too large for a float, where
//       the scalar loop writes 0; the scalar loop redoes those runs too).
//    So a run the kernels accept met no value that was not finite: every test of the
//    scalar loop would have passed and changed nothing, and its outputs are float(x).
// 4. Inputs that are not finite become 0 in the lanes as in the scalar loop.
#include "norvik/dsp/mastering_eq.h"

#include "norvik/dsp/mastering_eq_lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace norvik {
namespace {

// Frames per run: the lanes' input and output (8 KiB) live on the stack.
constexpr std::size_t runFrames = 256;

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Whether one glide step, as the scalar loop takes it, leaves the filter's coefficients as
// they are.
bool settledFilter(const BandFilter& f, double smoothing) {
    const double g = f.g + (f.targetG - f.g) * smoothing;
    const double k = f.k + (f.targetK - f.k) * smoothing;
    double m = f.m + (f.targetM - f.m) * smoothing;
    if (std::fabs(m - f.targetM) < 1e-14) m = f.targetM;
    return sameBits(g, f.g) && sameBits(k, f.k) && sameBits(m, f.m);
}

} // namespace

bool eqlanes::provenRunApplies(const Bank& bank, unsigned usedLanes) {
    const auto within = [](double v, double low, double high) { return std::fabs(v) >= low && std::fabs(v) <= high; };
    for (unsigned b = 0; b < bandCount; ++b) {
        for (unsigned l = 0; l < usedLanes; ++l) {
            const double half = 0.5 * bank.m[b][l];
            if (!within(2.0 * bank.a1[b][l], 0x1p-800, 0x1p1000) || !within(2.0 * bank.a2[b][l], 0x1p-800, 0x1p1000) ||
                !within(2.0 * bank.a3[b][l], 0x1p-800, 0x1p1000) ||
                !(half == 0.0 || within(half, 0x1p-1000, 0x1p1000)) || !within(bank.s1[b][l], 1e-24, HUGE_VAL) ||
                !within(bank.s2[b][l], 1e-24, HUGE_VAL)) {
                return false;
            }
        }
    }
    return true;
}

bool MasteringEq::runLanes(simd::Level level, MasteringEq* const* eqs, const unsigned* channels, unsigned used,
                           const float* in, float* out, std::size_t frames) {
    alignas(32) eqlanes::Bank bank;
    bool settled = true;
    for (unsigned l = 0; l < eqlanes::laneCount; ++l) {
        const MasteringEq& eq = *eqs[l];
        bank.smoothing[l] = eq.smoothing;
        for (unsigned band = 0; band < bandCount; ++band) {
            const BandFilter& f = eq.filters[channels[l]][band];
            bank.g[band][l] = f.g;
            bank.k[band][l] = f.k;
            bank.m[band][l] = f.m;
            bank.targetG[band][l] = f.targetG;
            bank.targetK[band][l] = f.targetK;
            bank.targetM[band][l] = f.targetM;
            bank.s1[band][l] = l < used ? f.s1 : 0.0;
            bank.s2[band][l] = l < used ? f.s2 : 0.0;
            settled = settled && settledFilter(f, eq.smoothing);
        }
    }
    if (settled) {
        for (unsigned band = 0; band < bandCount; ++band) {
            for (unsigned l = 0; l < eqlanes::laneCount; ++l) {
                const double g = bank.g[band][l];
                const double a1 = 1.0 / ((g + bank.k[band][l]) * g + 1.0);
                const double a2 = g * a1;
                bank.a1[band][l] = a1;
                bank.a2[band][l] = a2;
                bank.a3[band][l] = g * a2;
            }
        }
    }

    // The kernels with the flush proven idle refuse the runs they cannot vouch for; the
    // plain kernels then take them.
    const bool wide = level >= simd::Level::avx2;
    bool proven = false;
    if (settled && eqlanes::provenRunApplies(bank, used)) {
        proven = level >= simd::Level::avx512 ? eqlanes::runSettledAvx512(bank, used, in, out, frames)
                 : wide                       ? eqlanes::runProvenAvx2(bank, used, in, out, frames)
                                              : eqlanes::runProvenSse2(bank, used, in, out, frames);
    }
    const bool clean = proven || (wide ? eqlanes::runAvx2(bank, settled, in, out, frames)
                                       : eqlanes::runSse2(bank, settled, in, out, frames));
    if (clean) {
        for (unsigned l = 0; l < used; ++l) {
            for (unsigned band = 0; band < bandCount; ++band) {
                BandFilter& f = eqs[l]->filters[channels[l]][band];
                f.g = bank.g[band][l];
                f.k = bank.k[band][l];
                f.m = bank.m[band][l];
                f.s1 = bank.s1[band][l];
                f.s2 = bank.s2[band][l];
            }
        }
    }
    return clean;
}

void MasteringEq::processLanes(simd::Level level, MasteringEq* a, float* aInterleaved, MasteringEq* b,
                               float* bInterleaved, std::uint64_t frames) {
    MasteringEq* eqs[eqlanes::laneCount]{};
    unsigned channels[eqlanes::laneCount]{};
    float* buffers[eqlanes::laneCount]{};
    unsigned used = 0;
    for (auto [eq, buffer] : {std::pair{a, aInterleaved}, std::pair{b, bInterleaved}}) {
        if (eq == nullptr || buffer == nullptr) continue;
        for (unsigned c = 0; c < eq->channels; ++c) {
            eqs[used] = eq;
            channels[used] = c;
            buffers[used] = buffer;
            ++used;
        }
    }
    if (used == 0) return;
    // Lanes beyond the channels run lane 0's coefficients on silence; nothing reads them.
    for (unsigned l = used; l < eqlanes::laneCount; ++l) {
        eqs[l] = eqs[0];
        channels[l] = channels[0];
    }

    alignas(32) float in[runFrames * eqlanes::laneCount];
    alignas(32) float out[runFrames * eqlanes::laneCount];
    for (std::uint64_t start = 0; start < frames;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(runFrames, frames - start));
        for (unsigned l = 0; l < eqlanes::laneCount; ++l) {
            const unsigned stride = l < used ? eqs[l]->channels : 0;
            const float* source = l < used ? buffers[l] + start * stride + channels[l] : nullptr;
            for (std::size_t n = 0; n < count; ++n) {
                in[n * eqlanes::laneCount + l] = l < used ? source[n * stride] : 0.0f;
            }
        }
        if (runLanes(level, eqs, channels, used, in, out, count)) {
            for (unsigned l = 0; l < used; ++l) {
                const unsigned stride = eqs[l]->channels;
                float* target = buffers[l] + start * stride + channels[l];
                for (std::size_t n = 0; n < count; ++n) {
                    target[n * stride] = out[n * eqlanes::laneCount + l];
                }
            }
        } else {
            // A filter blew up (or an output left the float range) somewhere in the run: the
            // scalar loop takes the same frames from the same, untouched state.
            for (auto [eq, buffer] : {std::pair{a, aInterleaved}, std::pair{b, bInterleaved}}) {
                if (eq != nullptr && buffer != nullptr) {
                    eq->processReference(buffer + start * eq->channels, count);
                }
            }
        }
        start += count;
    }
}

void MasteringEq::processFourLanes(MasteringEq& stereo, MasteringEq& midSide, float* lanes, std::uint64_t frames) {
    constexpr unsigned width = eqlanes::laneCount;
    const simd::Level level = simd::activeLevel();
    MasteringEq* const eqs[width] = {&stereo, &stereo, &midSide, &midSide};
    const unsigned channels[width] = {0, 1, 0, 1};
    alignas(32) float in[runFrames * width];
    for (std::uint64_t start = 0; start < frames;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(runFrames, frames - start));
        float* run = lanes + start * width;
        std::copy_n(run, count * width, in);
        if (level == simd::Level::reference || !runLanes(level, eqs, channels, width, in, run, count)) {
            // The scalar loop on each bank's pair, from the untouched state and input.
            float pair[runFrames * 2];
            for (unsigned bank = 0; bank < 2; ++bank) {
                for (std::size_t n = 0; n < count; ++n) {
                    pair[2 * n] = in[n * width + 2 * bank];
                    pair[2 * n + 1] = in[n * width + 2 * bank + 1];
                }
                eqs[2 * bank]->processReference(pair, count);
                for (std::size_t n = 0; n < count; ++n) {
                    run[n * width + 2 * bank] = pair[2 * n];
                    run[n * width + 2 * bank + 1] = pair[2 * n + 1];
                }
            }
        }
        start += count;
    }
}

} // namespace norvik
