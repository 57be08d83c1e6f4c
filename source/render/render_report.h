#pragma once

#include "render/loudness_target.h"
#include "render/render_summary.h"
#include "render/signal_trace.h"

#include <optional>
#include <string>
#include <vector>

namespace norvikrender {

// The columns a report draws its series in: one per unit of its charts' plot width.
constexpr int reportColumns = 800;

// What a render's report draws besides its summary's figures: the series of input and
// output (the meters that gave the figures collected them), the plug-in's gain reduction
// per column and the ceiling it limited to.
struct RenderSeries {
    SignalSeries input, output;
    std::vector<double> reduction; // dB per column
    bool reductionKnown = false;   // the plug-in reports its gain reduction
    std::optional<double> ceiling; // the plug-in's "Output Ceiling" in the render (dB)
};

// The report page of one render (report_page.h): the summary's figures as tables (the
// same texts the summary prints), with --target-lufs the goal and every search pass, and
// charts over time of the short-term loudness of input and output (with their integrated
// loudness and the target), the gain reduction, the true peak of input and output (with
// the ceiling and --true-peak-max) and the waveform of both, channel by channel.
std::string renderReport(const SummaryFacts& facts, const TargetReport* target, const RenderSeries& series);

} // namespace norvikrender
