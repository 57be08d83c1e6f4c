// The product module against the same module built to run every kernel at the scalar
// reference level: whatever vector paths the product takes on this CPU, its output must be
// the reference output bit for bit.
#include "limiter_instance.h"
#include "state_bytes.h"

#include "ambvst/plugin_ids.h"
#include "norvik/dsp/extras.h"
#include "norvik/dsp/oversampling_factor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace moduletest;
using namespace Steinberg::Vst;

// A loud stereo mix for `frames` frames: low and mid partials, a near-Nyquist partial and
// noise, with the last quarter silent so that the limiter also releases.
Planar loudMix(int frames, double rate) {
    const Planar noise = noiseSignal(2, frames, 0.15, 7);
    Planar mix(2, std::vector<double>(static_cast<std::size_t>(frames), 0.0));
    const double pi = 3.141592653589793;
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < frames * 3 / 4; ++k) {
            const double t = k / rate;
            mix[c][k] = static_cast<float>(0.6 * std::sin(2 * pi * (110.0 + 7 * c) * t) + 0.3 * std::sin(2 * pi * 3300.0 * t) +
                                           0.1 * std::sin(pi * 0.98 * k) + noise[c][k]);
        }
    }
    return mix;
}

// The mix with samples the input stage must sanitise or pass untouched: NaN, infinities, a
// value beyond the float range, negative zero and subnormals, on either channel, in runs
// that straddle vector widths.
Planar withAwkwardSamples(Planar mix) {
    const double awkward[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e39, -0.0, 1e-42, -3e-39, 0.0};
    const std::size_t frames = mix.front().size();
    for (std::size_t at : {frames / 3, frames / 2 + 1, frames * 2 / 3 + 2}) {
        for (std::size_t i = 0; i < 13 && at + i < frames; ++i) {
            mix[(at + i) % mix.size()][at + i] = awkward[i % std::size(awkward)];
        }
    }
    return mix;
}

std::string differs(const Planar& expected, const Planar& actual) {
    for (std::size_t c = 0; c < expected.size(); ++c) {
        for (std::size_t k = 0; k < expected[c].size(); ++k) {
            if (std::bit_cast<std::uint64_t>(expected[c][k]) != std::bit_cast<std::uint64_t>(actual[c][k])) {
                return "channel " + std::to_string(c) + ", frame " + std::to_string(k) + ": " +
                       std::to_string(expected[c][k]) + " vs " + std::to_string(actual[c][k]);
            }
        }
    }
    return {};
}

TEST(ReferenceLevel, ProductMatchesTheReferenceModule) {
    const Steinberg::int32 blocks[] = {512, 333, 64, 1024};
    int cases = 0;
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        const Planar input = loudMix(static_cast<int>(rate / 4), rate);
        for (unsigned factor : {1u, 2u, 4u}) {
            if (factor > norvik::maximumFactor(rate)) {
                continue;
            }
            for (bool soft : {false, true}) {
                for (Steinberg::int32 sampleSize : {kSample32, kSample64}) {
                    const Steinberg::int32 block = blocks[cases++ % std::size(blocks)];
                    ambrel::RawParameters raw = ambrel::defaultRawParameters();
                    raw[ambrel::index(ambrel::Parameter::threshold)] = -600;
                    raw[ambrel::index(ambrel::Parameter::hardSoft)] = soft ? 1 : 0;
                    norvik::Extras extras = norvik::defaultExtras();
                    extras[norvik::extra::dynamicsOversampling] = factor == 4 ? 1.0 : factor == 2 ? 0.5 : 0.0;
                    const moduletest::Setup setup{rate, 2, sampleSize, 1024};

                    Planar outputs[2];
                    const norvikhost::Module* modules[2] = {&referenceModule(), &product()};
                    for (int m = 0; m < 2; ++m) {
                        Instance instance(setup, false, *modules[m]);
                        ASSERT_EQ(instance.setState(processorState(raw, false, extras)), Steinberg::kResultOk);
                        instance.start();
                        outputs[m] = instance.runBlocks(input, block);
                    }
                    EXPECT_EQ(differs(outputs[0], outputs[1]), "")
                        << rate << " Hz, " << factor << "x " << (soft ? "SOFT" : "HARD") << ", "
                        << (sampleSize == kSample64 ? 64 : 32) << "-bit, blocks of " << block;
                }
            }
        }
    }
}

// The extra's host identifier and a normalised value.
Point extraPoint(int index, Steinberg::int32 offset, double value) {
    return Point{norvik::extraIds[static_cast<std::size_t>(index)], offset, value};
}

// Every band of the three banks boosted or cut (each bank differently), the mid/side blend
// heard, TPDF dither on where asked.
norvik::Extras busyEq(bool tpdf) {
    norvik::Extras extras = norvik::defaultExtras();
    const int banks[] = {norvik::extra::stereoBank, norvik::extra::midBank, norvik::extra::sideBank};
    for (int bank = 0; bank < 3; ++bank) {
        for (int band = 0; band < 4; ++band) {
            const auto first = static_cast<std::size_t>(banks[bank] + 4 * band);
            extras[first] = 0.2 + 0.2 * band;                               // frequency
            extras[first + 1] = (band + bank) % 2 == 0 ? 0.75 : 0.3;        // gain, +9 or -7.2 dB
            extras[first + 2] = 0.35 + 0.1 * bank;                          // Q
            extras[first + 3] = 1.0;                                        // on
        }
    }
    extras[norvik::extra::eqChannel] = 0.5;
    if (tpdf) {
        extras[norvik::extra::ditherAlgorithm] = 1.0;
        extras[norvik::extra::tpdfTargetBits] = 0.5;
    }
    return extras;
}

// The whole input in blocks of `block` frames, each point given to the block it falls in
// (offsets count from the start of the input); the audio, the output parameters of every
// block and the telemetry records.
struct Recorded {
    Planar audio;
    std::vector<Point> reports;
    std::vector<norvik::Telemetry> records;
};

Recorded runWithPoints(Instance& instance, const Planar& input, Steinberg::int32 block, const std::vector<Point>& points) {
    const auto frames = static_cast<Steinberg::int32>(input.front().size());
    Recorded run;
    run.audio.resize(input.size());
    for (Steinberg::int32 first = 0; first < frames; first += block) {
        const Steinberg::int32 size = std::min(block, frames - first);
        std::vector<Point> inBlock;
        for (const Point& p : points) {
            if (p.offset >= first && p.offset < first + size) {
                inBlock.push_back({p.id, p.offset - first, p.value});
            }
        }
        const Planar part = instance.run(slice(input, first, size), inBlock);
        for (std::size_t c = 0; c < input.size(); ++c) {
            run.audio[c].insert(run.audio[c].end(), part[c].begin(), part[c].end());
        }
        run.reports.insert(run.reports.end(), instance.outputs.begin(), instance.outputs.end());
        instance.host().pump();
    }
    run.records = instance.telemetry()->records;
    return run;
}

// The product against the reference module while everything moves: EQ glides, the blend
// between left/right and mid/side, factor fades (one reversed halfway), bypass switched on
// and off, the EQ switched off, TPDF dither, input samples that are not finite; audio, output
// parameters and telemetry alike.
TEST(ReferenceLevel, ProductMatchesTheReferenceModuleWhileSettingsMove) {
    const struct {
        double rate;
        Steinberg::int32 channels;
        Steinberg::int32 sampleSize;
        Steinberg::int32 block;
        bool soft;
        bool tpdf;
    } cases[] = {
        {44100, 2, kSample32, 512, false, false}, {44100, 2, kSample64, 333, true, true},
        {48000, 1, kSample32, 1024, false, true}, {96000, 2, kSample32, 64, true, false},
        {192000, 2, kSample64, 1024, false, false}, {8000, 2, kSample32, 100, true, false},
        {384000, 2, kSample32, 512, false, true},
    };
    for (const auto& c : cases) {
        const auto frames = static_cast<Steinberg::int32>(c.rate * 0.4);
        const auto at = [&](double share) { return static_cast<Steinberg::int32>(share * frames); };
        const auto fade = static_cast<Steinberg::int32>(0.01 * c.rate);
        const std::vector<Point> points = {
            extraPoint(norvik::extra::stereoBank + 9, at(0.05), 0.9),   // HIGH MID gain glides
            extraPoint(norvik::extra::eqChannel, at(0.1), 0.0),         // to left/right
            extraPoint(norvik::extra::dynamicsOversampling, at(0.15), 1.0),
            extraPoint(norvik::extra::dynamicsOversampling, at(0.15) + fade / 2, 0.0),  // reversed
            {ambvst::bypassId, at(0.25), 1.0},
            extraPoint(norvik::extra::midBank + 1, at(0.3), 0.1),       // mid LOW gain, bypassed
            extraPoint(norvik::extra::dynamicsOversampling, at(0.35), 0.5),
            {ambvst::bypassId, at(0.4), 0.0},
            extraPoint(norvik::extra::eqChannel, at(0.45), 0.5),        // back to mid/side
            extraPoint(norvik::extra::sideBank + 15, at(0.55), 0.0),    // side HIGH off
            extraPoint(norvik::extra::dynamicsOversampling, at(0.6), 1.0),
            extraPoint(norvik::extra::eqEnable, at(0.75), 0.0),         // the whole EQ off
            {static_cast<Steinberg::Vst::ParamID>(ambrel::Parameter::threshold), at(0.8), 0.3},
        };
        ambrel::RawParameters raw = ambrel::defaultRawParameters();
        raw[ambrel::index(ambrel::Parameter::threshold)] = -600;
        raw[ambrel::index(ambrel::Parameter::hardSoft)] = c.soft ? 1 : 0;
        if (c.tpdf) {
            raw[ambrel::index(ambrel::Parameter::dither)] = 0;
        }
        const Planar input = withAwkwardSamples(slice(loudMix(frames, c.rate), 0, frames));
        const Planar shaped = c.channels == 2 ? input : Planar{input[0]};
        const moduletest::Setup setup{c.rate, c.channels, c.sampleSize, c.block};

        Recorded runs[2];
        const norvikhost::Module* modules[2] = {&referenceModule(), &product()};
        for (int m = 0; m < 2; ++m) {
            Instance instance(setup, true, *modules[m]);
            ASSERT_EQ(instance.setState(processorState(raw, false, busyEq(c.tpdf))), Steinberg::kResultOk);
            instance.start();
            runs[m] = runWithPoints(instance, shaped, c.block, points);
        }
        const std::string where = std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch, " +
                                  (c.sampleSize == kSample64 ? "64" : "32") + "-bit, blocks of " +
                                  std::to_string(c.block) + (c.soft ? ", SOFT" : ", HARD") + (c.tpdf ? ", TPDF" : "");
        EXPECT_EQ(differs(runs[0].audio, runs[1].audio), "") << where;
        ASSERT_EQ(runs[0].reports.size(), runs[1].reports.size()) << where;
        for (std::size_t i = 0; i < runs[0].reports.size(); ++i) {
            EXPECT_EQ(runs[0].reports[i].id, runs[1].reports[i].id) << where;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(runs[0].reports[i].value),
                      std::bit_cast<std::uint64_t>(runs[1].reports[i].value))
                << where << ", output parameter " << runs[0].reports[i].id << " of report " << i;
        }
        ASSERT_EQ(runs[0].records.size(), runs[1].records.size()) << where;
        EXPECT_GT(runs[0].records.size(), 5u) << where;
        for (std::size_t i = 0; i < runs[0].records.size(); ++i) {
            EXPECT_EQ(std::memcmp(&runs[0].records[i], &runs[1].records[i], sizeof(norvik::Telemetry)), 0)
                << where << ", telemetry record " << i;
        }
    }
}

} // namespace
