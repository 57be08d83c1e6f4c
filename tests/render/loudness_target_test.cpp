// The loudness target search against a model of a limiter whose loudness and true peak
// follow known curves, so that every verdict and the passes it takes can be checked.
#include "render/loudness_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace norvikrender;

// A limiter model with the plug-in's shape: loudness grows as the threshold goes down, up
// to a loudest threshold (0.45 / curvature dB down) below which it falls again, as the
// legacy law's does, and saturates at `loudest` below the ceiling; the true peak overshoots
// the ceiling by more the harder it limits. The ceiling scales the whole output (loudness
// and true peak follow it dB for dB); trims down by d drive the limiter as a threshold
// d / 2 higher would and leave the output d / 2 quieter, so at threshold 0 dB (no limiting)
// they too act dB for dB. ceilingDrive models SOFT mode, whose main stage sees the make-up
// gain: the ceiling then also moves the drive, and the scaling is no longer exact.
struct Model {
    double inputLufs = -20;
    double loudest = 3;         // LU below the ceiling the loudness cannot pass
    double curvature = 0.012;   // LU per dB squared: how soon more limiting stops paying
    double overshoot = -0.1;    // true peak above the ceiling at threshold 0 dB
    double overshootSlope = 0;  // more per dB of threshold
    double ceilingDrive = 0;    // dB of limiting depth per dB of ceiling
    bool fixedPeak = false;     // a true peak that nothing brings down
    int stopAfter = 1000;       // passes before the model refuses (a stop)
    bool silent = false;

    // How deep the setting limits, in dB of threshold: negative where it does not limit.
    double depth(const LimiterSetting& s) const { return -s.threshold + s.trim / 2 + ceilingDrive * s.ceiling; }

    Measurement at(const LimiterSetting& s) const {
        const double d = depth(s);
        const double loudness0 = d < 0 ? inputLufs + d : std::min(inputLufs + 0.9 * d - curvature * d * d, -loudest);
        const double peak0 = d < 0 ? overshoot + d : overshoot + overshootSlope * d;
        double loudness = loudness0 + s.trim / 2 + s.ceiling;
        if (silent)
            loudness = -std::numeric_limits<double>::infinity();
        return {loudness, fixedPeak ? 40.0 : peak0 + s.trim / 2 + s.ceiling, {}};
    }

    // The loudest the model gets with its true peak at or below the maximum (the trims at
    // 0 dB, where the loudest settings lie; the ceiling is best as high as the peak allows).
    double loudestWithin(double truePeakMax) const {
        double loudest = -1e9;
        for (double t = thresholdLowest; t <= thresholdHighest; t += settingStep) {
            for (double c = ceilingHighest; c >= ceilingLowest; c -= settingStep) {
                const Measurement m = at({t, c, 0});
                if (m.truePeak <= truePeakMax) {
                    loudest = std::max(loudest, m.integrated);
                    break;
                }
            }
        }
        return loudest;
    }
};

bool onGrid(double value) { return std::abs(value / settingStep - std::round(value / settingStep)) < 1e-6; }

struct SearchCase {
    const char* name;
    Model model;
    TargetGoal goal;
    TargetVerdict verdict;
    std::size_t maxPasses;
};

TEST(LoudnessTarget, SearchFindsTheSettingOrSaysWhyNot) {
    const SearchCase cases[] = {
        {"reachable at the ceiling asked for", {}, {-14, -1}, TargetVerdict::reached, 8},
        {"reachable from far below", {.inputLufs = -25}, {-12, -1}, TargetVerdict::reached, 10},
        {"the true peak needs a lower ceiling", {.overshoot = 0.3, .overshootSlope = 0.05}, {-14, -1},
         TargetVerdict::reached, 20},
        // The true peak grows fast with limiting: only a low ceiling with heavy limiting
        // gets there (the loudest within -0.1 dBTP is -15.4 LUFS).
        {"reachable only with a far lower ceiling", {.overshoot = 0.5, .overshootSlope = 0.4}, {-15.6, -0.1},
         TargetVerdict::reached, 20},
        {"the same in SOFT mode", {.overshoot = 0.5, .overshootSlope = 0.4, .ceilingDrive = 0.5}, {-15.6, -0.1},
         TargetVerdict::reached, 20},
        {"louder than the limiter goes", {}, {-2, -1}, TargetVerdict::tooLoud, 12},
        {"louder than the true peak allows", {.overshoot = 0.5, .overshootSlope = 0.4}, {-6, -0.1},
         TargetVerdict::tooLoud, 16},
        {"the same in SOFT mode", {.overshoot = 0.5, .overshootSlope = 0.4, .ceilingDrive = 0.5}, {-6, -0.1},
         TargetVerdict::tooLoud, 16},
        // Loudest at -11.25 dB (+5.06 LU): the answer is above it, never the quieter
        // crossing below it; a target louder than the peak is out of reach.
        {"below an early peak", {.curvature = 0.04}, {-16, -1}, TargetVerdict::reached, 10},
        {"above an early peak", {.curvature = 0.04}, {-15, -1}, TargetVerdict::tooLoud, 16},
        {"above a peak found from far below it", {.inputLufs = -35, .curvature = 0.04}, {-29.5, -1},
         TargetVerdict::tooLoud, 16},
        // Quieter than the input: the trims come down, the threshold stays at 0 dB.
        {"quieter than the input", {}, {-30, -1}, TargetVerdict::reached, 4},
        {"quieter than the input, from a loud master", {.inputLufs = -6.75, .overshoot = 0.8}, {-14, -1},
         TargetVerdict::reached, 4},
        // An input whose true peak is 6 dB over the ceiling at threshold 0 dB: trimmed to
        // the target it still peaks over the maximum, and needs limiting.
        {"quieter than the input, with overs", {.overshoot = 6}, {-26, -1}, TargetVerdict::reached, 10},
        {"quieter than the trims alone reach", {.inputLufs = -10}, {-68, -1}, TargetVerdict::reached, 6},
        {"quieter than the trims and the ceiling reach", {.inputLufs = -10}, {-75, -1}, TargetVerdict::tooQuiet, 6},
        // 40 dB over the ceiling at threshold 0 dB: only the trims bring the true peak down.
        {"true peak above the maximum at every ceiling", {.overshoot = 40}, {-14, -1}, TargetVerdict::tooLoud, 20},
        {"a true peak nothing brings down", {.fixedPeak = true}, {-14, -1}, TargetVerdict::peakOutOfReach, 24},
        {"silent output", {.silent = true}, {-14, -1}, TargetVerdict::silent, 1},
        {"stopped by a failing pass", {.stopAfter = 1}, {-14, -1}, TargetVerdict::stopped, 1},
        // The first pass finds the target quieter than the input, the second brings the trims down.
        {"stopped by a failing pass in the trims' search", {.stopAfter = 1}, {-30, -1}, TargetVerdict::stopped, 1},
        // Three passes find the target louder than the loudest threshold at -1 dB, then
        // the search for the loudest setting begins.
        {"stopped by a failing pass in the search for the loudest", {.stopAfter = 3}, {-2, -1},
         TargetVerdict::stopped, 3},
    };
    for (const auto& c : cases) {
        std::size_t calls = 0;
        const auto result = searchTarget(c.goal, c.model.inputLufs, [&](const LimiterSetting& s) -> std::optional<Measurement> {
            if (++calls > static_cast<std::size_t>(c.model.stopAfter))
                return std::nullopt;
            EXPECT_TRUE(onGrid(s.threshold) && onGrid(s.ceiling) && onGrid(s.trim))
                << c.name << ": " << s.threshold << " " << s.ceiling << " " << s.trim;
            EXPECT_TRUE(s.threshold >= thresholdLowest && s.threshold <= thresholdHighest) << c.name;
            EXPECT_TRUE(s.ceiling >= ceilingLowest && s.ceiling <= ceilingHighest) << c.name;
            EXPECT_TRUE(s.trim >= trimLowest && s.trim <= trimHighest) << c.name;
            return c.model.at(s);
        });
        EXPECT_EQ(result.verdict, c.verdict) << c.name;
        EXPECT_LE(result.passes.size(), c.maxPasses) << c.name;
        // No setting is rendered twice.
        for (std::size_t i = 0; i < result.passes.size(); ++i)
            for (std::size_t j = i + 1; j < result.passes.size(); ++j)
                EXPECT_FALSE(result.passes[i].setting == result.passes[j].setting) << c.name << ": passes " << i << ", " << j;
        if (c.verdict == TargetVerdict::stopped)
            continue;
        ASSERT_FALSE(result.passes.empty()) << c.name;
        // The result is one of the passes, with what that pass measured.
        EXPECT_TRUE(std::any_of(result.passes.begin(), result.passes.end(), [&](const TargetPass& pass) {
            return pass.setting == result.setting;
        })) << c.name;
        const Measurement m = c.model.at(result.setting);
        EXPECT_EQ(result.measured.integrated, m.integrated) << c.name;
        if (c.verdict != TargetVerdict::silent && c.verdict != TargetVerdict::peakOutOfReach) {
            EXPECT_LE(m.truePeak, c.goal.truePeakMax) << c.name;
        }
        switch (c.verdict) {
        case TargetVerdict::reached:
            EXPECT_LE(std::abs(m.integrated - c.goal.lufs), loudnessTolerance) << c.name;
            EXPECT_LE(c.model.depth(result.setting), 0.45 / c.model.curvature) << c.name << ": below the loudest threshold";
            EXPECT_TRUE(meetsGoal(c.goal, m)) << c.name;
            // The trims come down only for a target quieter than the output at threshold 0 dB.
            if (c.goal.lufs > c.model.at({0, c.goal.truePeakMax, 0}).integrated) {
                EXPECT_EQ(result.setting.trim, 0) << c.name;
            } else {
                EXPECT_LT(result.setting.trim, 0) << c.name;
            }
            break;
        case TargetVerdict::tooLoud:
            // Within 0.05 LU of the loudest the model gets with its true peak at or below
            // the maximum, at any ceiling.
            if (c.model.overshoot < 30) {
                EXPECT_GE(m.integrated, c.model.loudestWithin(c.goal.truePeakMax) - 0.05) << c.name;
            }
            break;
        case TargetVerdict::tooQuiet:
            EXPECT_EQ(result.setting, (LimiterSetting{thresholdHighest, ceilingLowest, trimLowest})) << c.name;
            break;
        case TargetVerdict::peakOutOfReach:
            for (const TargetPass& pass : result.passes)
                EXPECT_GE(pass.measured.truePeak, result.measured.truePeak) << c.name << ": not the lowest true peak";
            break;
        default: break;
        }
    }
}

TEST(LoudnessTarget, TheCeilingComesDownOnlyAsFarAsTheTruePeakNeeds) {
    const Model model{.overshoot = 0.3, .overshootSlope = 0.05};
    const TargetGoal goal{-14, -1};
    const auto result = searchTarget(goal, model.inputLufs, [&](const LimiterSetting& s) { return model.at(s); });
    ASSERT_EQ(result.verdict, TargetVerdict::reached);
    const double peak = model.at(result.setting).truePeak;
    EXPECT_LE(peak, goal.truePeakMax);
    // Within the margin and a few grid steps of the maximum: no loudness given away.
    EXPECT_GT(peak, goal.truePeakMax - peakMargin - 0.2);
    EXPECT_LT(result.setting.ceiling, goal.truePeakMax);
}

TEST(LoudnessTarget, CorrectionsFollowTheMeasuredErrors) {
    const TargetGoal goal{-14, -1};
    const LimiterSetting found{-8, -1};
    struct Case {
        const char* name;
        Measurement measured;
        LimiterSetting expected;
    };
    const Case cases[] = {
        {"on target", {-14.02, -1.1, {}}, found},
        // 0.3 LU too loud at 1.5 LU per dB: the threshold goes up by 0.2 dB.
        {"too loud", {-13.7, -1.1, {}}, {-7.8, -1}},
        {"too quiet", {-14.3, -1.1, {}}, {-8.2, -1}},
        // 0.2 dB over the maximum: the ceiling down by that plus the margin, the threshold with it.
        {"true peak over", {-14, -0.8, {}}, {-8.22, -1.22}},
    };
    for (const auto& c : cases) {
        const LimiterSetting corrected = correctSetting(goal, found, c.measured, 1.5);
        EXPECT_NEAR(corrected.threshold, c.expected.threshold, 1e-9) << c.name;
        EXPECT_NEAR(corrected.ceiling, c.expected.ceiling, 1e-9) << c.name;
        EXPECT_EQ(corrected.trim, 0) << c.name;
    }
    // Trims down (threshold 0 dB): the loudness error goes into them, dB for dB; what they
    // cannot take above 0 dB goes to the threshold.
    const Case trimmed[] = {
        {"too loud", {-13.7, -3, {}}, {0, -1, -6.3}},
        {"too quiet", {-14.3, -3, {}}, {0, -1, -5.7}},
        {"too quiet by more than the trims hold", {-20.3, -3, {}}, {-0.2, -1, 0}},
    };
    for (const auto& c : trimmed) {
        const LimiterSetting corrected = correctSetting(goal, {0, -1, -6}, c.measured, 1.5);
        EXPECT_NEAR(corrected.threshold, c.expected.threshold, 1e-9) << c.name;
        EXPECT_NEAR(corrected.ceiling, c.expected.ceiling, 1e-9) << c.name;
        EXPECT_NEAR(corrected.trim, c.expected.trim, 1e-9) << c.name;
    }
}

TEST(LoudnessTarget, ExcerptsSampleTheGatedMusicOfLongFilesOnly) {
    constexpr int rate = 1000;
    const auto window = static_cast<std::int64_t>(excerptSeconds * rate);
    // Short files are searched whole.
    EXPECT_TRUE(planExcerpts({-14, -14}, static_cast<std::int64_t>(wholeFileSearchSeconds * rate), -14, rate).wholeFile);

    // Five minutes: a quiet intro (below the relative gate), 40 windows of music, a silent tail.
    std::vector<double> windows(3, -40.0);
    for (int i = 0; i < 40; ++i)
        windows.push_back(-14 - (i % 5));
    windows.push_back(-std::numeric_limits<double>::infinity());
    const std::int64_t total = static_cast<std::int64_t>(windows.size()) * window + 123;
    const ExcerptPlan plan = planExcerpts(windows, total, -15, rate);
    ASSERT_FALSE(plan.wholeFile);
    ASSERT_EQ(plan.excerpts.size(), maxExcerpts);
    std::int64_t previous = -1;
    for (const auto& excerpt : plan.excerpts) {
        const std::int64_t index = excerpt.from / window;
        EXPECT_EQ(excerpt.from % window, 0);
        EXPECT_GE(index, 3);
        EXPECT_LT(index, 43);
        EXPECT_GT(index, previous);
        previous = index;
        EXPECT_EQ(excerpt.frames, window);
        EXPECT_EQ(excerpt.preroll, static_cast<std::int64_t>(excerptPrerollSeconds * rate));
    }
    // Spread over the music, not bunched at its start.
    EXPECT_GE(plan.excerpts.back().from / window - plan.excerpts.front().from / window, 30);

    // Music from the first frame: the first excerpt's pre-roll stops at the file's start.
    const std::vector<double> loud(20, -10.0);
    const ExcerptPlan fromStart = planExcerpts(loud, 20 * window, -10, rate);
    ASSERT_FALSE(fromStart.wholeFile);
    EXPECT_EQ(fromStart.excerpts.size(), maxExcerpts);
    const ExcerptPlan few = planExcerpts({-10, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50},
                                         16 * window, -10, rate);
    ASSERT_EQ(few.excerpts.size(), 1u);
    EXPECT_EQ(few.excerpts[0].from, 0);
    EXPECT_EQ(few.excerpts[0].preroll, 0);
}

} // namespace
