#pragma once

#include "render/audio_file.h"
#include "render/loudness_target.h"
#include "render/parameter_catalog.h"
#include "render/render_loop.h"

#include <string>
#include <vector>

namespace norvikrender {

struct SummaryFacts {
    std::string source;      // the input's path, or "built-in demo"
    std::string destination; // the output's path
    std::string plugin;      // the plug-in class name
    std::string module;      // the module it came from
    std::string preset;      // the preset loaded, if any
    std::vector<std::string> settings; // "Title = text"
    std::vector<std::string> arguments; // the same as --set takes them: "Title=VALUE" as typed
    AudioFileInfo input;
    AudioFormat output;
    int blockSize = 0;
    bool wide = false;
    bool compensated = true;
    RenderStats stats;
};

// The report printed after a render.
std::string renderSummary(const SummaryFacts& facts);

// The texts of the summary's lines, which a render's report page shows as well.
std::string settingsText(const SummaryFacts& facts);    // "preset X, Threshold = -6.00"
std::string channelsText(int channels);                  // "2 (stereo)"
std::string durationText(const SummaryFacts& facts);    // "8.000 s (352800 frames)"
std::string formatText(const AudioFormat& format);      // "WAV, 24-bit PCM"
std::string latencyText(const SummaryFacts& facts);     // "64 frames (1.45 ms), compensated"
std::string processingText(const SummaryFacts& facts);  // "32-bit, blocks of 512 frames"
std::string rangeText(double lu);                        // "4.1 LU"
std::string reductionText(const RenderStats& stats);    // "largest 3.20 dB"
std::string realTimeText(const SummaryFacts& facts);    // "56.4x (0.142 s to render)"
// The warning line about non-finite input samples; empty when there were none.
std::string nonFiniteText(const RenderStats& stats);

// The lines of a --target-lufs render's summary, as texts (targetSummary prints them).
std::string goalText(const TargetReport& report);       // "-14.00 LUFS integrated ...: reached"
std::string searchText(const TargetReport& report);     // "5 passes over the whole file, then ..."
std::string limiterSettingText(const LimiterSetting& setting); // "threshold  -8.37 dB, ceiling  -1.00 dB"
std::string measurementText(const Measurement& measured);      // "-14.02 LUFS, -1.20 dBTP"
std::string foundText(const TargetReport& report);
std::string setArgumentsText(const std::vector<std::string>& arguments); // --set "A=1" --set "B=2"

// The lines a --target-lufs render adds to the summary: the goal, the passes of the search
// and what the file written measures.
std::string targetSummary(const TargetReport& report);

// The warning printed when a target was out of reach or the file written misses it;
// empty when it meets the goal.
std::string targetWarning(const TargetReport& report);

// "-0.20 dBFS", "-inf dBFS".
std::string levelText(double magnitude, const char* unit);

// "-14.03 LUFS", "-inf LUFS": a loudness (or any dB figure) with two decimals.
std::string decibelText(double db, const char* unit);

} // namespace norvikrender
