// The 31-tap filters' vector kernel against the full sums it stands for, with the terms
// that have near-zero taps left out: every output bit for bit, the outputs those terms
// could change summed in full, in every floating-point environment.
#include "norvik/dsp/oversampled_dynamics.h"
#include "norvik/dsp/oversampling_kernels.h"
#include "norvik/dsp/oversampling_term_plan.h"

#include "ambrel/exactness_support.h"
#include "simd/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace kernels = norvik::oversamplingkernels;
using namespace ambrel::testing;

constexpr std::size_t outputs = 40 * kernels::outputsPerPass;

// What the kernel must write for the output whose term t reads stream[first - t]: the sum
// of every term.
float fullSum(const norvik::TermPlan& plan, const std::vector<float>& stream, std::size_t first, float clampLimit) {
    double sum = 0.0;
    for (unsigned t = 0; t < plan.terms; ++t) {
        sum += static_cast<float>(plan.taps[t] * stream[first - t]);
    }
    float y = static_cast<float>(sum);
    y = std::isfinite(y) ? y : 0.0f;
    return std::fmin(std::fmax(y, -clampLimit), clampLimit);
}

struct Layout {
    const char* name;
    unsigned factor;  // 1: one row, term t reads x[i - t]; 2 or 4: the decimator's rows
};

// A stream long enough for `outputs` outputs of one layout, from its earliest sample on.
std::size_t streamLength(const Layout& layout, unsigned terms) {
    return layout.factor == 1 ? terms - 1 + outputs : (terms - 1) + layout.factor * outputs;
}

struct Result {
    std::vector<float> out;
    std::vector<float> expected;
    std::size_t inFull = 0;
};

// Runs the kernel of `level` over the stream with the plan's taps, laid out as the
// interpolator (one row) or the decimator (a row per phase) lays out its input.
Result run(simd::Level level, const Layout& layout, const norvik::TermPlan& plan, const std::vector<float>& stream,
           float clampLimit) {
    const unsigned terms = plan.terms;
    std::vector<std::vector<float>> rows;
    std::vector<const float*> sources(terms);
    unsigned reach = 0;
    // Output i's term t reads stream[first(i) - t], first(i) = reach + i in one row, or
    // (terms - 1) + i * factor for the decimator.
    const auto first = [&](std::size_t i) { return layout.factor == 1 ? reach + i : (terms - 1) + i * layout.factor; };
    if (layout.factor == 1) {
        reach = terms - 1;
        rows.push_back(stream);
        for (unsigned t = 0; t < terms; ++t) {
            sources[t] = rows[0].data() + reach - t;
        }
    } else {
        const unsigned f = layout.factor;
        reach = (terms - 1 + f - 1) / f;
        // As the decimator splits its input: row p index j is stream[(terms - 1) + (j - reach) f + p],
        // so that term t of output i, at row (f - t mod f) mod f, reads stream[first(i) - t].
        rows.assign(f, std::vector<float>(reach + outputs, 0.0f));
        for (unsigned p = 0; p < f; ++p) {
            for (std::size_t j = 0; j < reach + outputs; ++j) {
                const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(terms - 1) +
                                         (static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(reach)) * f + p;
                rows[p][j] = n >= 0 ? stream[static_cast<std::size_t>(n)] : 0.0f;
            }
        }
        for (unsigned t = 0; t < terms; ++t) {
            const unsigned p = (f - t % f) % f;
            const unsigned q = (t + p) / f;
            sources[t] = rows[p].data() + reach - q;
        }
    }
    std::vector<const float*> rowPointers;
    for (const auto& row : rows) {
        rowPointers.push_back(row.data());
    }

    Result result;
    result.out.assign(outputs, -1.0f);
    const kernels::FilterRun task{sources.data(), plan.taps.data(), terms, plan.kept.data(), plan.keptCount,
                                  rowPointers.data(), static_cast<unsigned>(rowPointers.size()), reach,
                                  plan.boundSlope, plan.boundFloor, clampLimit, outputs, result.out.data()};
    result.inFull = level >= simd::Level::avx512 ? kernels::filterRunAvx512(task)
                    : level >= simd::Level::avx2 ? kernels::filterRunAvx2(task)
                                                 : kernels::filterRunSse2(task);

    for (std::size_t i = 0; i < outputs; ++i) {
        result.expected.push_back(fullSum(plan, stream, first(i), clampLimit));
    }
    return result;
}

// Signals that make the left-out terms matter, and some that must not need the full sums.
enum class Kind { music, spikesInSilence, spikesOnQuietBed, largestFloats, nonFinite, subnormal, silence };
constexpr Kind kinds[] = {Kind::music,   Kind::spikesInSilence, Kind::spikesOnQuietBed, Kind::largestFloats,
                          Kind::nonFinite, Kind::subnormal,     Kind::silence};
const char* name(Kind k) {
    switch (k) {
    case Kind::music: return "music";
    case Kind::spikesInSilence: return "1e30 spikes in silence";
    case Kind::spikesOnQuietBed: return "1e30 spikes on quiet noise";
    case Kind::largestFloats: return "largest floats";
    case Kind::nonFinite: return "infinities and NaN";
    case Kind::subnormal: return "subnormal";
    case Kind::silence: return "silence with signed zeros";
    }
    return "?";
}

std::vector<float> stream(Kind kind, std::size_t length) {
    Noise noise(7);
    std::vector<float> x(length, 0.0f);
    switch (kind) {
    case Kind::music: x = testSignal(Signal::music, length, 3); break;
    case Kind::spikesInSilence:
    case Kind::spikesOnQuietBed:
        for (std::size_t n = 0; n < length; ++n) {
            x[n] = kind == Kind::spikesOnQuietBed ? static_cast<float>(1e-3 * noise.uniform()) : 0.0f;
            if (n % 37 == 5) {
                x[n] = n % 2 == 0 ? 1e30f : -1e30f;
            }
        }
        break;
    case Kind::largestFloats:
        for (std::size_t n = 0; n < length; ++n) {
            x[n] = static_cast<float>(noise.uniform()) * std::numeric_limits<float>::max();
        }
        break;
    case Kind::nonFinite:
        x = testSignal(Signal::music, length, 5);
        for (std::size_t n = 11; n < length; n += 101) {
            x[n] = n % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                              : (n % 3 == 1 ? std::numeric_limits<float>::infinity()
                                            : -std::numeric_limits<float>::infinity());
        }
        break;
    case Kind::subnormal: x = testSignal(Signal::subnormal, length, 9); break;
    case Kind::silence:
        for (std::size_t n = 0; n < length; ++n) {
            x[n] = n % 3 == 0 ? -0.0f : 0.0f;
        }
        break;
    }
    return x;
}

struct Filter {
    std::string name;
    norvik::TermPlan plan;
    float clampLimit;
};

// Every plan the oversampled paths use: the interpolator's phases and the decimator, as a
// prepared path holds them.
std::vector<Filter> filters() {
    norvik::OversampledDynamics dynamics;
    EXPECT_TRUE(dynamics.prepare(44100.0, 2, 512, ambrel::defaultRawParameters()));
    std::vector<Filter> all;
    for (unsigned factor : {2u, 4u}) {
        const norvik::OversampledDynamics::Path& path = dynamics.path(factor);
        for (unsigned j = 0; j < factor; ++j) {
            all.push_back({std::to_string(factor) + "x interpolator phase " + std::to_string(j), path.upPlans[j],
                           norvik::OversampledDynamics::coreInputLimit});
        }
        all.push_back({std::to_string(factor) + "x decimator", path.downPlan, std::numeric_limits<float>::infinity()});
    }
    return all;
}

std::vector<simd::Level> kernelLevels() {
    std::vector<simd::Level> levels{simd::Level::sse2};
    for (simd::Level wider : {simd::Level::avx2, simd::Level::avx512}) {
        if (simd::supportedLevel() >= wider) {
            levels.push_back(wider);
        }
    }
    return levels;
}

// The filters of both factors leave out what the design makes negligible where that pays:
// at 2x the odd phase decides with one term and the decimator with fifteen; at 4x one
// phase with one term and the decimator with 23; the phases with one or two negligible
// terms keep them all.
TEST(OversamplingKernels, PlansLeaveOutTheNegligibleTaps) {
    const std::vector<Filter> all = filters();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0].plan.keptCount, all[0].plan.terms) << all[0].name;  // 2x even phase: all kept
    EXPECT_EQ(all[1].plan.keptCount, 1u) << all[1].name;
    EXPECT_EQ(all[2].plan.keptCount, 15u) << all[2].name;
    EXPECT_EQ(all[6].plan.keptCount, 1u) << all[6].name;  // 4x phase 3
    EXPECT_EQ(all[7].plan.keptCount, 23u) << all[7].name;
    for (const Filter& filter : all) {
        EXPECT_EQ(filter.plan.boundSlope > 0.0, filter.plan.keptCount < filter.plan.terms) << filter.name;
        for (unsigned u = 0; u < filter.plan.keptCount; ++u) {
            EXPECT_TRUE(filter.plan.keptCount == filter.plan.terms ||
                        std::fabs(filter.plan.taps[filter.plan.kept[u]]) > norvik::negligibleTap)
                << filter.name;
        }
    }
}

TEST(OversamplingKernels, EveryOutputIsTheFullSum) {
    const Layout layouts[] = {{"one row", 1}, {"decimator rows at 2x", 2}, {"decimator rows at 4x", 4}};
    for (const Filter& filter : filters()) {
        for (const Layout& layout : layouts) {
            if (layout.factor != 1 && filter.plan.terms != norvik::filterTaps) {
                continue;  // the decimator's layout is for its 31 terms
            }
            for (Kind kind : kinds) {
                const std::vector<float> x = stream(kind, streamLength(layout, filter.plan.terms));
                for (Environment environment : environments) {
                    EnvironmentScope floatingPoint(environment);
                    for (simd::Level level : kernelLevels()) {
                        const Result r = run(level, layout, filter.plan, x, filter.clampLimit);
                        const std::string where = filter.name + ", " + layout.name + ", " + name(kind) + ", " +
                                                  name(environment) + ", " + simd::name(level);
                        EXPECT_TRUE(sameBits(r.expected, r.out)) << where;
                        if (filter.plan.keptCount == filter.plan.terms) {
                            EXPECT_EQ(r.inFull, 0u) << where;
                            continue;
                        }
                        // The left-out terms change these outputs' floats: the kernel must
                        // have found them; and where they cannot, it must not waste full sums.
                        if (kind == Kind::spikesInSilence || kind == Kind::spikesOnQuietBed || kind == Kind::nonFinite) {
                            EXPECT_GT(r.inFull, 0u) << where;
                        }
                        if (kind == Kind::silence) {
                            EXPECT_EQ(r.inFull, 0u) << where;
                        }
                        if (kind == Kind::music) {
                            EXPECT_LT(r.inFull, outputs / 100) << where;
                        }
                    }
                }
            }
        }
    }
}

} // namespace

namespace {

// An output whose kept terms sum to a tie between two floats, 1 + 2^-24 (which rounds to 1),
// and whose left-out terms, however small, tip it to 1 + 2^-23: the kernel must sum it in
// full. Built for the decimator at 2x in one row (term t of output i reads x[30 + i - t]).
TEST(OversamplingKernels, LeftOutTermsThatTipATieAreSummedInFull) {
    const std::vector<Filter> all = filters();
    const norvik::TermPlan& plan = all[2].plan;  // 2x decimator
    ASSERT_LT(plan.keptCount, plan.terms);
    const unsigned a = plan.kept[0];
    const unsigned b = plan.kept[1];
    unsigned leftOut = 0;
    while (std::fabs(plan.taps[leftOut]) > norvik::negligibleTap || plan.taps[leftOut] == 0.0f) {
        ++leftOut;
    }
    // A sample whose product with `tap` is exactly `target`, searched among the floats next
    // to target / tap.
    const auto sampleFor = [](float tap, float target) {
        float x = target / tap;
        for (int step = 0; step < 64 && static_cast<float>(tap * x) != target; ++step) {
            x = std::nextafter(x, static_cast<float>(tap * x) < target ? 1e30f : -1e30f);
        }
        return x;
    };
    const float xa = sampleFor(plan.taps[a], 1.0f);
    const float xb = sampleFor(plan.taps[b], 0x1p-24f);
    ASSERT_EQ(static_cast<float>(plan.taps[a] * xa), 1.0f);
    ASSERT_EQ(static_cast<float>(plan.taps[b] * xb), 0x1p-24f);

    const std::size_t i0 = 100;
    const Layout oneRow{"one row", 1};
    std::vector<float> x(streamLength(oneRow, plan.terms), 0.0f);
    x[30 + i0 - a] = xa;
    x[30 + i0 - b] = xb;
    // The left-out term's product (near 1e-17 times the sample) must be positive, to tip the
    // tie upwards, and above half a unit of double at 1, to survive in the double sum.
    x[30 + i0 - leftOut] = plan.taps[leftOut] > 0.0f ? 1e6f : -1e6f;
    for (simd::Level level : kernelLevels()) {
        const Result r = run(level, oneRow, plan, x, std::numeric_limits<float>::infinity());
        EXPECT_EQ(r.expected[i0], 1.0f + 0x1p-23f) << simd::name(level);
        EXPECT_TRUE(sameBits(r.expected, r.out)) << simd::name(level);
        EXPECT_GT(r.inFull, 0u) << simd::name(level);
    }
}

} // namespace
