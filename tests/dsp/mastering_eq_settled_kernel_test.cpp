// The EQ's settled kernels with the flush proven idle, on their own: the runs they accept
// against the plain kernel, bit for bit, and the runs they must refuse, which they have to
// leave untouched.
#include "norvik/dsp/mastering_eq_lanes.h"

#include "ambrel/exactness_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace norvik::eqlanes;
using namespace ambrel::testing;

struct BandDesign {
    double hertz;
    double q;
    double decibels;
};

// A settled bank at 44100 Hz: every lane with the same four bands, coefficients as the EQ
// derives them (g = tan(pi f / fs), k = 1 / Q, m = gain - 1).
Bank settledBank(const BandDesign (&bands)[bandCount]) {
    Bank bank{};
    for (unsigned b = 0; b < bandCount; ++b) {
        for (unsigned l = 0; l < laneCount; ++l) {
            const double g = std::tan(3.14159265358979323846 * bands[b].hertz / 44100.0);
            const double k = 1.0 / bands[b].q;
            const double m = std::pow(10.0, bands[b].decibels / 20.0) - 1.0;
            bank.g[b][l] = bank.targetG[b][l] = g;
            bank.k[b][l] = bank.targetK[b][l] = k;
            bank.m[b][l] = bank.targetM[b][l] = m;
            bank.a1[b][l] = 1.0 / ((g + k) * g + 1.0);
            bank.a2[b][l] = g * bank.a1[b][l];
            bank.a3[b][l] = g * bank.a2[b][l];
        }
    }
    return bank;
}

constexpr BandDesign boosted[bandCount] = {{40, 0.7, 9}, {300, 6, -12}, {2500, 2, 4}, {12000, 0.5, -3}};
constexpr BandDesign flat[bandCount] = {{80, 1, 0}, {350, 1, 0}, {2500, 1, 0}, {10000, 1, 0}};
// Only the low pair of bands heard, then only the high pair (the kernel's vectors hold
// bands 0 and 1, and 2 and 3).
constexpr BandDesign lowHeard[bandCount] = {{60, 0.8, 5}, {400, 3, -7}, {2500, 1, 0}, {10000, 1, 0}};
constexpr BandDesign highHeard[bandCount] = {{80, 1, 0}, {350, 1, 0}, {3000, 4, 6}, {15000, 0.6, -8}};

// Four lanes of the loud test music, lane l from its own seed.
std::vector<float> lanesOf(Signal kind, std::size_t frames, std::uint64_t seed) {
    std::vector<float> in(frames * laneCount);
    for (unsigned l = 0; l < laneCount; ++l) {
        const std::vector<float> x = testSignal(kind, frames, seed + l);
        for (std::size_t n = 0; n < frames; ++n) in[n * laneCount + l] = x[n];
    }
    return in;
}

// The bank after a run of loud music through the plain kernel: every state far above
// flushTiny's threshold.
Bank warmed(const BandDesign (&bands)[bandCount]) {
    Bank bank = settledBank(bands);
    const std::vector<float> in = lanesOf(Signal::music, 256, 40);
    std::vector<float> out(in.size());
    EXPECT_TRUE(runSse2(bank, true, in.data(), out.data(), 256));
    return bank;
}

bool sameBank(const Bank& a, const Bank& b) { return std::memcmp(&a, &b, sizeof(Bank)) == 0; }

template <class T>
bool identical(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The kernels with the flush proven idle, each with the check the EQ makes before it.
struct ProvenKernel {
    const char* name;
    simd::Level level;
    bool (*run)(Bank&, unsigned, const float*, float*, std::size_t);
    bool refusesNonFiniteInputs;  // the others make them 0, as the plain kernels do
};
const ProvenKernel provenKernels[] = {
    {"128-bit", simd::Level::sse2,
     [](Bank& b, unsigned used, const float* in, float* out, std::size_t frames) {
         return provenRunApplies(b, used) && runProvenSse2(b, used, in, out, frames);
     },
     false},
    {"256-bit", simd::Level::avx2,
     [](Bank& b, unsigned used, const float* in, float* out, std::size_t frames) {
         return provenRunApplies(b, used) && runProvenAvx2(b, used, in, out, frames);
     },
     false},
    {"512-bit", simd::Level::avx512,
     [](Bank& b, unsigned used, const float* in, float* out, std::size_t frames) {
         return provenRunApplies(b, used) && runSettledAvx512(b, used, in, out, frames);
     },
     true},
};

std::vector<const ProvenKernel*> runnableKernels() {
    std::vector<const ProvenKernel*> kernels;
    for (const ProvenKernel& k : provenKernels) {
        if (simd::supportedLevel() >= k.level) kernels.push_back(&k);
    }
    return kernels;
}

// The kernel and the plain 128-bit kernel from the same bank over the same input: the same
// outputs in the lanes in use, and the same states.
void expectSameRun(const ProvenKernel& kernel, const Bank& start, const std::vector<float>& in, std::size_t frames,
                   unsigned usedLanes, const std::string& where) {
    Bank expected = start;
    std::vector<float> expectedOut(in.size());
    ASSERT_TRUE(runSse2(expected, true, in.data(), expectedOut.data(), frames)) << where;
    Bank actual = start;
    std::vector<float> actualOut(in.size(), -1.0f);
    ASSERT_TRUE(kernel.run(actual, usedLanes, in.data(), actualOut.data(), frames)) << where;
    for (std::size_t n = 0; n < frames; ++n) {
        for (unsigned l = 0; l < usedLanes; ++l) {
            EXPECT_TRUE(identical(expectedOut[n * laneCount + l], actualOut[n * laneCount + l]))
                << where << ", frame " << n << ", lane " << l;
        }
    }
    for (unsigned b = 0; b < bandCount; ++b) {
        for (unsigned l = 0; l < usedLanes; ++l) {
            EXPECT_TRUE(identical(expected.s1[b][l], actual.s1[b][l])) << where << ", band " << b;
            EXPECT_TRUE(identical(expected.s2[b][l], actual.s2[b][l])) << where << ", band " << b;
        }
    }
}

// Frame counts around the 512-bit kernel's skew of five frames, and whole runs.
TEST(ProvenEqKernels, AcceptedRunsMatchThePlainKernel) {
    struct Case {
        const char* what;
        const BandDesign (&bands)[bandCount];
        Signal signal;
        unsigned usedLanes;
        Environment environment;
        bool subnormals = false;  // every seventh sample a subnormal float
    };
    const Case cases[] = {
        {"bands boosted and cut, music", boosted, Signal::music, 4, Environment::plain},
        {"bands boosted and cut, full-scale noise", boosted, Signal::fullScaleNoise, 4, Environment::plain},
        {"every band at 0 dB (none heard), square wave", flat, Signal::square, 4, Environment::plain},
        // Unheard bands pass every sample through, but a flushing host turns subnormal
        // inputs to zeros on the way: no shortcut may copy them.
        {"every band at 0 dB, subnormal samples, flushing host", flat, Signal::music, 4, Environment::flushingHost,
         true},
        {"every band at 0 dB, subnormal samples", flat, Signal::music, 4, Environment::plain, true},
        {"bands 0 and 1 heard, 2 and 3 at 0 dB", lowHeard, Signal::music, 4, Environment::plain},
        {"bands 2 and 3 heard, 0 and 1 at 0 dB", highHeard, Signal::music, 4, Environment::plain},
        {"near Nyquist, under flush-to-zero", boosted, Signal::nearNyquist, 4, Environment::flushingHost},
        {"two lanes in use, the others from zero states on silence", boosted, Signal::music, 2, Environment::plain},
    };
    for (const ProvenKernel* kernel : runnableKernels()) {
        for (const Case& c : cases) {
            for (std::size_t frames : {1, 4, 5, 6, 11, 256}) {
                const std::string where =
                    std::string(kernel->name) + ", " + c.what + ", " + std::to_string(frames) + " frames";
                EnvironmentScope scope(c.environment);
                Bank start = warmed(c.bands);
                for (unsigned l = c.usedLanes; l < laneCount; ++l) {
                    for (unsigned b = 0; b < bandCount; ++b) start.s1[b][l] = start.s2[b][l] = 0.0;
                }
                std::vector<float> in = lanesOf(c.signal, frames, 7);
                for (std::size_t i = 0; c.subnormals && i < in.size(); i += 7) in[i] = std::copysign(1e-40f, in[i]);
                for (std::size_t n = 0; n < frames; ++n) {
                    for (unsigned l = c.usedLanes; l < laneCount; ++l) in[n * laneCount + l] = 0.0f;
                }
                expectSameRun(*kernel, start, in, frames, c.usedLanes, where);
            }
        }
    }
}

TEST(ProvenEqKernels, RefuseWhatTheyCannotVouchForAndLeaveTheBank) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(Bank&, std::vector<float>&)> spoil;
        bool nonFiniteInput = false;
    };
    const Case cases[] = {
        {"states just above the flush threshold, then silence",
         [](Bank& bank, std::vector<float>& in) {
             for (unsigned b = 0; b < bandCount; ++b) {
                 for (unsigned l = 0; l < laneCount; ++l) bank.s1[b][l] = bank.s2[b][l] = 1.5e-24;
             }
             std::fill(in.begin(), in.end(), 0.0f);
         }},
        {"one state already zero", [](Bank& bank, std::vector<float>&) { bank.s2[3][1] = 0.0; }},
        {"one state below the threshold", [](Bank& bank, std::vector<float>&) { bank.s1[0][2] = -9e-25; }},
        {"an infinite state", [](Bank& bank, std::vector<float>&) { bank.s1[2][0] = HUGE_VAL; }},
        {"a NaN input", [nan](Bank&, std::vector<float>& in) { in[4 * 100 + 3] = nan; }, true},
        {"outputs beyond the float range",
         [](Bank&, std::vector<float>& in) {
             for (float& x : in) x = std::copysign(3.3e38f, x);
         }},
        {"a coefficient too small to double exactly in every product",
         [](Bank& bank, std::vector<float>&) { bank.a3[1][0] = 0x1p-900; }},
        {"a gain too small to halve exactly", [](Bank& bank, std::vector<float>&) { bank.m[2][3] = 0x1p-1060; }},
    };
    for (const ProvenKernel* kernel : runnableKernels()) {
        for (const Case& c : cases) {
            const std::string where = std::string(kernel->name) + ", " + c.what;
            Bank bank = warmed(boosted);
            std::vector<float> in = lanesOf(Signal::music, 256, 9);
            c.spoil(bank, in);
            if (c.nonFiniteInput && !kernel->refusesNonFiniteInputs) {
                expectSameRun(*kernel, bank, in, 256, laneCount, where);
                continue;
            }
            const Bank before = bank;
            std::vector<float> out(in.size());
            EXPECT_FALSE(kernel->run(bank, laneCount, in.data(), out.data(), 256)) << where;
            EXPECT_TRUE(sameBank(before, bank)) << where;
        }
    }
}

} // namespace
