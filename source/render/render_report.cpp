/*
 * Turns the figures and per-column series of one finished render into an HTML report page.
 * renderReport gathers the summary tables, the search tables when there was a loudness target, and
 * four charts, and htmlPage makes the page text of them. The chart builders return plain Chart
 * data, which chartSection draws through chartSvg. Most table texts come from the functions that
 * word the printed summary, so a change there shows up here as well. No state is kept between
 * calls; a null target means a render without a loudness goal.
 */
#include "render/render_report.h"

#include "render/render_command.h"
#include "render/report_page.h"
#include "render/svg_chart.h"
#include "render/true_peak_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace norvikrender {

namespace {

// The range of the finite values among these.
struct Span {
    // The ends start inverted, so the first finite value sets both, and low stays above high as
    // long as nothing finite came in; empty() relies on that.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    // Infinite levels, such as silence in dB, and NaN are dropped: one of them would stretch the
    // scale without end or spoil its rounding.
    void add(double v) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    void add(const std::vector<double>& values) {
        for (const double v : values)
            add(v);
    }
    bool empty() const { return low > high; }
};

// A scale of dB-like values on multiples of 3 around span: room above the highest value,
// at most `deepest` below the top and at least `narrowest` tall.
ValueScale decibelScale(const Span& span, double fallbackTop, double deepest, double narrowest, const char* unit) {
    ValueScale scale;
    scale.unit = unit;
    // The top is the first multiple of 3 at least 0.5 above the highest value: -14.2 gives
    // ceil(-13.7 / 3) * 3 = -12, and -0.2 gives 3.
    const double top = span.empty() ? fallbackTop : std::ceil((span.high + 0.5) / 3) * 3;
    double bottom = span.empty() ? top - deepest : std::floor((span.low - 0.5) / 3) * 3;
    // A low of -23.4 has been rounded down to -24. The clamp then keeps the bottom between deepest
    // and narrowest below the top, so one very quiet column cannot flatten the rest of the chart.
    // It needs deepest >= narrowest, and both have to be multiples of 3 for a clamped bottom to
    // stay on the grid.
    bottom = std::clamp(bottom, top - deepest, top - narrowest);
    scale.low = bottom;
    scale.high = top;
    const double height = top - bottom;
    const double step = height <= 24 ? 3 : (height <= 48 ? 6 : 12);
    scale.ticks = evenTicks(bottom, top, step, 0, false);
    return scale;
}

std::vector<double> inDecibels(const std::vector<double>& linear) {
    std::vector<double> out(linear.size());
    std::transform(linear.begin(), linear.end(), out.begin(), [](double v) { return decibels(v); });
    return out;
}

double seconds(const SummaryFacts& facts) {
    return facts.input.sampleRate > 0 ? static_cast<double>(facts.stats.frames) / facts.input.sampleRate : 0;
}

std::string loudnessLabel(const char* what, double lufs) { return std::string(what) + " " + decibelText(lufs, "LUFS"); }

Chart loudnessChart(const SummaryFacts& facts, const TargetReport* target, const RenderSeries& series) {
    const LevelFigures& in = facts.stats.input;
    const LevelFigures& out = facts.stats.output;
    ChartPanel panel;
    panel.name = "Short-term loudness (3 s)";
    panel.height = 220;
    panel.series = {{ChartSeries::Shape::steps, "input", "input", series.input.shortTerm, {}, 0},
                    {ChartSeries::Shape::steps, "output", "output", series.output.shortTerm, {}, 0}};
    panel.lines = {{in.integrated, loudnessLabel("input integrated", in.integrated), "input"},
                   {out.integrated, loudnessLabel("output integrated", out.integrated), "output"}};
    Span span;
    span.add(series.input.shortTerm);
    span.add(series.output.shortTerm);
    // The levels of the horizontal lines count towards the scale too, so that they fall inside the
    // plot even where no column reaches them. The limit of 45 still holds: a line further below
    // the top is off the scale.
    span.add(in.integrated);
    span.add(out.integrated);
    std::optional<double> reference; // what 0 LU stands for on the right
    if (target) {
        panel.lines.push_back({target->goal.lufs, loudnessLabel("target", target->goal.lufs), "target"});
        span.add(target->goal.lufs);
        reference = target->goal.lufs;
    } else if (std::isfinite(out.integrated)) {
        reference = out.integrated;
    }
    panel.scale = decibelScale(span, 0, 45, 12, "LUFS");
    if (reference) {
        const double step = panel.scale.ticks.size() > 1 ? panel.scale.ticks[1].value - panel.scale.ticks[0].value : 3;
        // Ticks are worked out in LU around the reference and then moved back to LUFS, because
        // they are placed on the panel's own scale while the label keeps the LU figure. With a
        // target of -14 a tick at +3 LU sits at -11.
        for (const Tick& tick : evenTicks(panel.scale.low - *reference, panel.scale.high - *reference, step, 0, true))
            panel.rightTicks.push_back({tick.value + *reference, tick.label});
        panel.rightUnit = target ? "LU (target)" : "LU (output)";
    }
    return {"Short-term loudness of input and output over time", seconds(facts), {panel}};
}

Chart reductionChart(const SummaryFacts& facts, const RenderSeries& series) {
    ChartPanel panel;
    panel.name = "Gain reduction";
    panel.height = 150;
    double largest = 0;
    for (const double v : series.reduction)
        largest = std::max(largest, v);
    // The depth is whole dB up to 6 and multiples of 3 beyond, and at least 3: a largest reduction
    // of 4.2 gives 5 with ticks every 1 dB, 7.1 gives 9 with ticks every 3.
    const double depth = largest <= 6 ? std::max(3.0, std::ceil(largest)) : std::ceil(largest / 3) * 3;
    const double step = depth <= 6 ? 1 : (depth <= 18 ? 3 : 6);
    // Reduction arrives as positive dB but hangs down from 0, so the scale runs from -depth to 0
    // and the series is negated below.
    panel.scale = {-depth, 0, "dB", evenTicks(-depth, 0, step, 0, false)};
    // An unknown reduction leaves the panel with its axes and no curve; renderReport adds the note
    // that says why.
    if (series.reductionKnown) {
        std::vector<double> gain(series.reduction.size());
        std::transform(series.reduction.begin(), series.reduction.end(), gain.begin(), [](double v) { return -v; });
        panel.series = {{ChartSeries::Shape::fill, "gain reduction (largest per column)", "reduction", gain, {}, 0}};
    }
    return {"The plug-in's gain reduction over time", seconds(facts), {panel}};
}

Chart truePeakChart(const SummaryFacts& facts, const TargetReport* target, const RenderSeries& series) {
    ChartPanel panel;
    panel.name = "True peak (4x) per column";
    panel.height = 200;
    // The series hold linear peaks, while the scale and the lines are in dB. Columns that come out
    // infinite here are left out of the scale by Span.
    const std::vector<double> in = inDecibels(series.input.truePeak);
    const std::vector<double> out = inDecibels(series.output.truePeak);
    panel.series = {{ChartSeries::Shape::steps, "input", "input", in, {}, 0},
                    {ChartSeries::Shape::steps, "output", "output", out, {}, 0}};
    Span span;
    span.add(in);
    span.add(out);
    if (series.ceiling) {
        panel.lines.push_back({*series.ceiling, "Output Ceiling " + decibelText(*series.ceiling, "dB"), "ceiling"});
        span.add(*series.ceiling);
    }
    if (target) {
        panel.lines.push_back(
            {target->goal.truePeakMax, "--true-peak-max " + decibelText(target->goal.truePeakMax, "dBTP"), "limit"});
        span.add(target->goal.truePeakMax);
    }
    panel.scale = decibelScale(span, 3, 36, 12, "dBTP");
    return {"True peak of input and output over time", seconds(facts), {panel}};
}

Chart waveformChart(const SummaryFacts& facts, const RenderSeries& series) {
    Chart chart{"The waveform before and after: each column's smallest and largest sample", seconds(facts), {}};
    const int channels = facts.input.channels;
    // Full scale at the edges, -6 dBFS between, silence in the middle.
    ValueScale scale{-1, 1, "dBFS", {}};
    // The lanes are linear in sample value and only the labels are dB: 0.5 and -0.5 both read -6.
    // Zero gets its label by hand, since it has no finite level.
    for (const double v : {1.0, 0.5, 0.0, -0.5, -1.0})
        scale.ticks.push_back({v, v == 0 ? "-inf" : fixedNumber(decibels(std::abs(v)), 0)});
    for (const auto* signal : {&series.input, &series.output}) {
        const bool output = signal == &series.output;
        for (int c = 0; c < channels; ++c) {
            ChartPanel lane;
            lane.name = std::string(output ? "Output" : "Input") + (channels == 1 ? "" : (c == 0 ? " L" : " R"));
            lane.height = 80;
            lane.scale = scale;
            const auto channel = static_cast<std::size_t>(c);
            // A channel the series holds nothing for keeps an empty lane. Only high is checked, so
            // low must have as many channels.
            if (channel < signal->high.size())
                lane.series = {{ChartSeries::Shape::band, "", output ? "output" : "input", signal->high[channel],
                                signal->low[channel], 0}};
            if (output && series.ceiling) {
                // The ceiling goes from dB to a sample value to fit the linear lane: -6 dB gives
                // about 0.5. It is drawn at both signs, and the label is given once, on the first
                // channel's upper line, to avoid repeats.
                const double level = std::pow(10.0, *series.ceiling / 20);
                lane.lines = {{level, c == 0 ? "Output Ceiling" : "", "ceiling"}, {-level, "", "ceiling"}};
            }
            chart.panels.push_back(lane);
        }
    }
    return chart;
}

PageCell cell(std::string text, bool figure = false) {
    PageCell made;
    made.text = std::move(text);
    made.figure = figure;
    return made;
}

PageCell figure(std::string text) { return cell(std::move(text), true); }

// A row of a table whose rows are named: the name, then the text.
std::vector<PageCell> named(std::string name, std::string text) { return {cell(std::move(name)), cell(std::move(text))}; }

PageSection figuresSection(const SummaryFacts& facts, const TargetReport* target) {
    PageSection section;
    section.heading = "Summary";
    std::string settings = facts.preset.empty() ? "" : "preset " + facts.preset;
    // A copy, so the settings the target search found can follow the given ones without touching
    // facts. Preset Loud with the argument A=1 reads: preset Loud; --set "A=1".
    std::vector<std::string> arguments = facts.arguments;
    if (target)
        arguments.insert(arguments.end(), target->setArguments.begin(), target->setArguments.end());
    if (!arguments.empty())
        settings += (settings.empty() ? "" : "; ") + setArgumentsText(arguments);
    if (settings.empty())
        settings = "the plug-in's defaults";
    PageTable about;
    about.rowHeadings = true;
    about.rows = {named("Input", facts.source),
                  named("Output", facts.destination),
                  named("Plug-in", facts.plugin),
                  named("Module", facts.module),
                  named("Settings (as --set takes them)", settings),
                  named("Sample rate", std::to_string(facts.input.sampleRate) + " Hz"),
                  named("Channels", channelsText(facts.input.channels)),
                  named("Duration", durationText(facts)),
                  named("Output format", formatText(facts.output)),
                  named("Latency", latencyText(facts)),
                  named("Processing", processingText(facts))};
    section.tables.push_back(about);

    const LevelFigures& in = facts.stats.input;
    const LevelFigures& out = facts.stats.output;
    PageTable levels;
    levels.rowHeadings = true;
    levels.head = {"", "input", "output"};
    // Peaks are linear magnitudes and go through levelText; loudness is already in LUFS and goes
    // straight to decibelText.
    levels.rows = {{cell("Sample peak"), figure(levelText(in.samplePeak, "dBFS")), figure(levelText(out.samplePeak, "dBFS"))},
                   {cell("True peak (4x)"), figure(levelText(in.truePeak, "dBTP")), figure(levelText(out.truePeak, "dBTP"))},
                   {cell("Integrated loudness"), figure(decibelText(in.integrated, "LUFS")),
                    figure(decibelText(out.integrated, "LUFS"))},
                   {cell("Loudness range"), figure(rangeText(in.range)), figure(rangeText(out.range))}};
    section.tables.push_back(levels);

    PageTable render;
    render.rowHeadings = true;
    render.rows = {named("Gain reduction", reductionText(facts.stats)), named("Real-time factor", realTimeText(facts))};
    if (const std::string warning = nonFiniteText(facts.stats); !warning.empty())
        render.rows.push_back(named("Warning", warning));
    section.tables.push_back(render);
    return section;
}

PageSection targetSection(const TargetReport& report) {
    PageSection section;
    section.heading = "Loudness target";
    PageTable goal;
    goal.rowHeadings = true;
    goal.rows = {named("Target", goalText(report)), named("Search", searchText(report))};
    section.tables.push_back(goal);
    // The input trims get a column where the search moved them (as the summary names them
    // only then).
    bool trimmed = false;
    // One moved trim in a single pass is enough to give the whole table the column; passes without
    // one then show +0.00 dB.
    for (const TargetPass& pass : report.search.passes)
        trimmed |= pass.applied().trim != 0;
    PageTable passes;
    passes.head = {"pass", "Threshold", "Output Ceiling", "integrated loudness", "true peak"};
    // Index 3 is the place after pass, Threshold and Output Ceiling. The rows below insert at the
    // same index under the same test; if the two differ, cells land under the wrong headings.
    if (trimmed)
        passes.head.insert(passes.head.begin() + 3, "input trims");
    for (std::size_t i = 0; i < report.search.passes.size(); ++i) {
        const TargetPass& pass = report.search.passes[i];
        const LimiterSetting applied = pass.applied();
        std::vector<PageCell> row = {figure(std::to_string(i + 1)), figure(decibelText(applied.threshold, "dB")),
                                     figure(decibelText(applied.ceiling, "dB")),
                                     figure(decibelText(pass.measured.integrated, "LUFS")),
                                     figure(decibelText(pass.measured.truePeak, "dBTP"))};
        if (trimmed)
            row.insert(row.begin() + 3, figure(decibelText(applied.trim, "dB")));
        passes.rows.push_back(std::move(row));
    }
    section.tables.push_back(passes);
    PageTable result;
    result.rowHeadings = true;
    // The result is the measurement of the rendered file, which can differ from the last pass when
    // the passes ran over excerpts.
    result.rows = {named("Found", foundText(report)),
                   named("As --set", setArgumentsText(report.setArguments)),
                   named("Result", measurementText(report.measured))};
    if (const std::string warning = targetWarning(report); !warning.empty())
        result.rows.push_back(named("Warning", warning));
    section.tables.push_back(result);
    return section;
}

PageSection chartSection(std::string heading, const Chart& chart, std::vector<std::string> notes = {}) {
    PageSection section;
    section.heading = std::move(heading);
    section.notes = std::move(notes);
    section.charts.push_back(chartSvg(chart));
    return section;
}

} // namespace

// Facts and series have to come from the same render, as the charts take their length from facts
// and their columns from series.
std::string renderReport(const SummaryFacts& facts, const TargetReport* target, const RenderSeries& series) {
    ReportPage page;
    page.title = "Mastering report: " + facts.source;
    page.heading = "Mastering report";
    page.lines = {facts.source + " \u2192 " + facts.destination};
    page.sections.push_back(figuresSection(facts, target));
    if (target)
        page.sections.push_back(targetSection(*target));
    // The note accompanies the charts rather than replacing them: with no frames they are still
    // drawn.
    std::vector<std::string> empty;
    if (facts.stats.frames == 0)
        empty.push_back("The input holds no audio.");
    page.sections.push_back(chartSection("Loudness", loudnessChart(facts, target, series), empty));
    std::vector<std::string> reductionNotes = empty;
    if (!series.reductionKnown)
        reductionNotes.push_back("The plug-in does not report its gain reduction.");
    page.sections.push_back(chartSection("Gain reduction", reductionChart(facts, series), reductionNotes));
    page.sections.push_back(chartSection("True peak", truePeakChart(facts, target, series), empty));
    page.sections.push_back(chartSection("Waveform", waveformChart(facts, series), empty));
    page.footer = std::string("Written by ") + programName + " " + versionText() + ".";
    return htmlPage(page);
}

} // namespace norvikrender
