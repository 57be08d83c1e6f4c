#include "render/render_summary.h"

#include "render/true_peak_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace norvikrender {

namespace {

std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

} // namespace

std::string decibelText(double db, const char* unit) {
    if (!std::isfinite(db))
        return std::string(db < 0 ? "-inf " : "+inf ") + unit;
    return format("%+.2f ", db) + unit;
}

std::string levelText(double magnitude, const char* unit) { return decibelText(decibels(magnitude), unit); }

namespace {

std::string loudnessLine(const LevelFigures& figures) {
    return decibelText(figures.integrated, "LUFS") + " integrated, " + format("%.1f LU", figures.range) + " range";
}

std::string settingText(const LimiterSetting& setting) {
    std::string text = format("threshold %6.2f dB", setting.threshold) + format(", ceiling %6.2f dB", setting.ceiling);
    if (setting.trim != 0)
        text += format(", trims %6.2f dB", setting.trim);
    return text;
}

std::string measuredText(const Measurement& measured) {
    return decibelText(measured.integrated, "LUFS") + ", " + decibelText(measured.truePeak, "dBTP");
}

} // namespace

std::string renderSummary(const SummaryFacts& facts) {
    const RenderStats& s = facts.stats;
    const double rate = facts.input.sampleRate;
    const double seconds = static_cast<double>(s.frames) / rate;
    std::ostringstream out;
    out << "rendered " << facts.source << " -> " << facts.destination << "\n";
    out << "  plug-in         " << facts.plugin << "\n";
    if (!facts.module.empty())
        out << "  module          " << facts.module << "\n";
    out << "  settings        " << (facts.preset.empty() ? "the plug-in's defaults" : "preset " + facts.preset);
    for (const auto& setting : facts.settings)
        out << ", " << setting;
    out << "\n";
    out << "  sample rate     " << facts.input.sampleRate << " Hz\n";
    out << "  channels        " << facts.input.channels << (facts.input.channels == 1 ? " (mono)" : " (stereo)")
        << "\n";
    out << "  duration        " << format("%.3f s", seconds) << " (" << s.frames << " frames)\n";
    out << "  output format   " << containerName(facts.output.container) << ", "
        << sampleFormatName(facts.output.sample) << "\n";
    out << "  latency         " << s.latency << " frames (" << format("%.2f ms", 1000.0 * s.latency / rate) << "), "
        << (facts.compensated ? "compensated" : "not compensated") << "\n";
    out << "  processing      " << (facts.wide ? "64" : "32") << "-bit, blocks of " << facts.blockSize << " frames\n";
    out << "  input peak      " << levelText(s.input.samplePeak, "dBFS") << " sample, "
        << levelText(s.input.truePeak, "dBTP") << " true peak (4x)\n";
    out << "  input loudness  " << loudnessLine(s.input) << "\n";
    out << "  output peak     " << levelText(s.output.samplePeak, "dBFS") << " sample, "
        << levelText(s.output.truePeak, "dBTP") << " true peak (4x)\n";
    out << "  output loudness " << loudnessLine(s.output) << "\n";
    out << "  gain reduction  ";
    if (!s.gainReductionKnown)
        out << "not reported by the plug-in\n";
    else if (s.maxGainReduction >= attenuationMeterRange)
        out << format("largest %.0f dB or more", attenuationMeterRange) << "\n";
    else
        out << format("largest %.2f dB", s.maxGainReduction) << "\n";
    if (s.nonFiniteInput > 0)
        out << "  warning         the input holds " << s.nonFiniteInput
            << " samples that are not finite numbers; the plug-in reads them as silence\n";
    out << "  real-time       ";
    if (s.elapsedSeconds > 0)
        out << format("%.1fx", seconds / s.elapsedSeconds) << format(" (%.3f s to render)", s.elapsedSeconds) << "\n";
    else
        out << "-\n";
    return out.str();
}

std::string targetSummary(const TargetReport& report) {
    std::ostringstream out;
    out << "  target          " << decibelText(report.goal.lufs, "LUFS") << " integrated (within "
        << format("%.1f LU", loudnessTolerance) << "), true peak at most " << decibelText(report.goal.truePeakMax, "dBTP")
        << ": " << (report.met ? "reached" : "NOT reached") << "\n";
    out << "  search          " << report.search.passes.size() << " passes over ";
    if (report.plan.wholeFile) {
        out << "the whole file";
    } else {
        double seconds = 0;
        for (const auto& excerpt : report.plan.excerpts)
            seconds += static_cast<double>(excerpt.frames);
        out << report.plan.excerpts.size() << " excerpts ("
            << format("%.0f s", seconds / std::max(report.sampleRate, 1)) << " of "
            << format("%.0f s", report.inputSeconds) << ")";
    }
    out << ", then " << report.fullRenders << (report.fullRenders == 1 ? " render" : " renders") << " of the whole file\n";
    for (std::size_t i = 0; i < report.search.passes.size(); ++i) {
        const TargetPass& pass = report.search.passes[i];
        out << "    pass " << std::left << std::setw(11) << (i + 1) << settingText(pass.applied()) << ": "
            << measuredText(pass.measured) << "\n";
    }
    out << "  found           ";
    for (std::size_t i = 0; i < report.settingTexts.size(); ++i)
        out << (i ? ", " : "") << report.settingTexts[i];
    out << "\n";
    out << "  as --set        ";
    for (std::size_t i = 0; i < report.setArguments.size(); ++i)
        out << (i ? " " : "") << "--set \"" << report.setArguments[i] << "\"";
    out << "\n";
    out << "  result          " << measuredText(report.measured) << "\n";
    return out.str();
}

std::string targetWarning(const TargetReport& report) {
    if (report.met)
        return {};
    const std::string target = decibelText(report.goal.lufs, "LUFS");
    const std::string result = "; rendered with the closest setting (" + settingText(report.rendered) + "), which gives " +
                               measuredText(report.measured);
    switch (report.search.verdict) {
    case TargetVerdict::tooLoud:
        return target + " is out of reach: with its true peak at or below " +
               decibelText(report.goal.truePeakMax, "dBTP") + " the output gets no louder than " +
               decibelText(report.search.measured.integrated, "LUFS") + result;
    case TargetVerdict::tooQuiet:
        return target + " is out of reach: with the input trims and the ceiling at their lowest the output is " +
               decibelText(report.search.measured.integrated, "LUFS") + result;
    case TargetVerdict::silent: return "the input is silent, no setting brings it to " + target + result;
    case TargetVerdict::peakOutOfReach:
        return "the true peak stays above " + decibelText(report.goal.truePeakMax, "dBTP") +
               " even at the lowest ceiling" + result;
    case TargetVerdict::reached:
    case TargetVerdict::stopped: break;
    }
    return "the file written misses the target " + target + " / " + decibelText(report.goal.truePeakMax, "dBTP") +
           ": it measures " + measuredText(report.measured);
}

} // namespace norvikrender
