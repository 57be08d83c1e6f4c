#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvikrender {

// The search behind --target-lufs: which Threshold, where the true peak needs it which
// Output Ceiling, and for a target quieter than the input how far down the input trims,
// bring the plug-in's output to an integrated loudness within loudnessTolerance of the
// target with its true peak at or below a maximum. The search knows nothing of files: each
// pass is a callback that renders with a setting and measures the result.

// In dB, on the 0.01 dB grid the plug-in stores its levels on. `trim` is how far both input
// trims go down together (ganged) from where the other settings put them: 0 leaves them
// as they are.
struct LimiterSetting {
    double threshold = 0;
    double ceiling = 0;
    double trim = 0;
    bool operator==(const LimiterSetting&) const = default;
};

constexpr double thresholdLowest = -30, thresholdHighest = 0;
constexpr double ceilingLowest = -30, ceilingHighest = 0;
constexpr double trimLowest = -30, trimHighest = 0;
constexpr double settingStep = 0.01;
// The promise: the output's integrated loudness lies within this of the target.
constexpr double loudnessTolerance = 0.1;
// What a pass aims at, tighter than the promise so that an estimate from excerpts keeps
// some room for the difference to the whole file.
constexpr double searchAim = 0.05;
// Lowering the ceiling for an excess true peak adds this much room below the maximum.
constexpr double peakMargin = 0.02;

struct TargetGoal {
    double lufs = -14;
    double truePeakMax = -1; // dBTP
};

struct Measurement {
    double integrated = 0; // LUFS, -inf for silence
    double truePeak = 0;   // dBTP
    // The setting as the plug-in took it, where it rounds what it is given (to its 0.01 dB
    // steps).
    std::optional<LimiterSetting> applied;
};

struct TargetPass {
    LimiterSetting setting; // as the search asked for it
    Measurement measured;

    LimiterSetting applied() const { return measured.applied.value_or(setting); }
};

enum class TargetVerdict {
    reached,
    tooQuiet,       // with the trims and the ceiling at their lowest the output is louder than the target
    tooLoud,        // no setting makes the output that loud with its true peak at or below the maximum
    silent,         // the input has no loudness to bring anywhere
    peakOutOfReach, // no setting tried brings the true peak down to the maximum
    stopped,        // a pass failed or was interrupted
};

struct TargetResult {
    TargetVerdict verdict = TargetVerdict::stopped;
    // The setting to render: reached, the pass that reached the target; out of reach, the
    // pass closest to it (the loudest or the quietest) with the true peak at or below the
    // maximum; for peakOutOfReach the pass with the lowest true peak.
    LimiterSetting setting;
    Measurement measured;     // what its pass measured
    std::vector<TargetPass> passes;
    double slope = 1;         // LU of loudness per dB the threshold goes down, near the answer
};

// Renders with a setting and measures the output; nullopt stops the search.
using TargetPassFunction = std::function<std::optional<Measurement>(const LimiterSetting&)>;

// Runs the search, which relies on properties of the plug-in's legacy law: from threshold
// 0 dB down, the output's loudness grows up to a loudest threshold and falls below it (the
// make-up gain is half the distance from threshold to ceiling); output loudness and true
// peak follow the ceiling dB for dB (it scales the whole output), and at threshold 0 dB
// the trims too. Three phases:
//
// 1. The ceiling starts at the true-peak maximum (clamped to its range), the trims stay.
//    At each ceiling the threshold search starts from a first guess (the input's loudness
//    distance to the target at one LU per dB), climbs towards the target, finds the
//    loudest threshold by golden-section search where the loudness falls, and narrows the
//    crossing above it by the Illinois variant of regula falsi on the 0.01 dB grid until a
//    pass lands within searchAim. When that pass's true peak exceeds the maximum, the
//    ceiling goes down by the excess plus peakMargin (scaled by how the true peak followed
//    the ceiling in the rounds before), the threshold by as much, and the threshold search
//    runs again.
// 2. A target quieter than the output at threshold 0 dB: the trims go down (secant steps
//    on the loudness at threshold 0 dB) until that output reaches it, and phase 1 runs at
//    those trims; with the trims at their lowest the ceiling goes down as well.
// 3. A target phase 1 finds out of reach at its ceilings: every pass tells, through the
//    ceiling's dB-for-dB scaling, how loud its threshold gets with the highest ceiling
//    that keeps the true peak at or below the maximum. A golden-section search over the
//    threshold finds the loudest such setting, or stops at one that reaches the target,
//    after which the highest (least limiting) threshold that still reaches it is bisected
//    out and its ceiling set for the target. Each setting is confirmed by a pass of its own.
TargetResult searchTarget(const TargetGoal& goal, double inputLufs, const TargetPassFunction& pass);

// A setting corrected for what the whole file measured with the setting the search found
// (from excerpts): the ceiling down by any excess true peak (and the threshold with it);
// the loudness error goes into the trims while they are down or the threshold is at 0 dB
// (one LU per dB), otherwise into the threshold (the error over slope). Unchanged when
// nothing is off.
LimiterSetting correctSetting(const TargetGoal& goal, const LimiterSetting& setting, const Measurement& measured,
                              double slope);

// Whether a measurement meets the goal: loudness within loudnessTolerance, true peak at or
// below the maximum.
bool meetsGoal(const TargetGoal& goal, const Measurement& measured);

// What the search renders of a file: the whole file, or excerpts of it.
struct Excerpt {
    std::int64_t from = 0;    // first measured frame
    std::int64_t frames = 0;  // measured frames
    std::int64_t preroll = 0; // frames of the input rendered before `from`, not measured
};

struct ExcerptPlan {
    bool wholeFile = true;
    std::vector<Excerpt> excerpts;
};

// Files up to this long are searched whole; longer ones through excerpts.
constexpr double wholeFileSearchSeconds = 90;
constexpr double excerptSeconds = 6;
constexpr double excerptPrerollSeconds = 2;
constexpr std::size_t maxExcerpts = 8;

// The excerpts for a long file from the loudness of its consecutive windows of
// excerptSeconds (windowLufs, one per whole window): up to maxExcerpts windows spread
// evenly in time over those that reach the relative gate (the input's integrated loudness
// minus 10 LU), so that the excerpts sample the music that counts towards the integrated
// loudness and none of what the gate drops. Each excerpt is preceded by
// excerptPrerollSeconds of the input that runs the limiter into the state it has there.
ExcerptPlan planExcerpts(const std::vector<double>& windowLufs, std::int64_t totalFrames, double inputLufs,
                         int sampleRate);

// How a --target-lufs render went.
struct TargetReport {
    TargetGoal goal;
    TargetResult search;
    ExcerptPlan plan;
    double inputSeconds = 0;
    int sampleRate = 0;
    LimiterSetting rendered;       // the setting of the file written
    Measurement measured;          // what the file written measures
    int fullRenders = 0;           // renders of the whole file after the search
    std::vector<std::string> settingTexts; // the settings it chose as the plug-in shows them
    // The two (and, where the search moved them, the two input trims) as --set arguments
    // that reproduce the file ("Threshold=-8.37"): the values the search typed, on the
    // plug-in's 0.01 dB steps.
    std::vector<std::string> setArguments;
    bool met = false;              // the file written meets the goal
};

} // namespace norvikrender
