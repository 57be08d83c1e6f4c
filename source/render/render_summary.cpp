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
    return decibelText(figures.integrated, "LUFS") + " integrated, " + rangeText(figures.range) + " range";
}

} // namespace

std::string rangeText(double lu) { return format("%.1f LU", lu); }

std::string limiterSettingText(const LimiterSetting& setting) {
    std::string text = format("threshold %6.2f dB", setting.threshold) + format(", ceiling %6.2f dB", setting.ceiling);
    if (setting.trim != 0)
        text += format(", trims %6.2f dB", setting.trim);
    return text;
}

std::string measurementText(const Measurement& measured) {
    return decibelText(measured.integrated, "LUFS") + ", " + decibelText(measured.truePeak, "dBTP");
}

std::string settingsText(const SummaryFacts& facts) {
    std::string text = facts.preset.empty() ? std::string("the plug-in's defaults") : std::string("preset ").append(facts.preset);
    for (const auto& setting : facts.settings)
        text.append(", ").append(setting);
    return text;
}

std::string channelsText(int channels) {
    return std::to_string(channels) + (channels == 1 ? " (mono)" : " (stereo)");
}

std::string durationText(const SummaryFacts& facts) {
    const double seconds = static_cast<double>(facts.stats.frames) / facts.input.sampleRate;
    return format("%.3f s", seconds) + " (" + std::to_string(facts.stats.frames) + " frames)";
}

std::string formatText(const AudioFormat& format) {
    return containerName(format.container) + ", " + sampleFormatName(format.sample);
}

std::string latencyText(const SummaryFacts& facts) {
    const auto latency = facts.stats.latency;
    return std::to_string(latency) + " frames (" + format("%.2f ms", 1000.0 * latency / facts.input.sampleRate) +
           "), " + (facts.compensated ? "compensated" : "not compensated");
}

std::string processingText(const SummaryFacts& facts) {
    return std::string(facts.wide ? "64" : "32") + "-bit, blocks of " + std::to_string(facts.blockSize) + " frames";
}

std::string reductionText(const RenderStats& stats) {
    if (!stats.gainReductionKnown)
        return "not reported by the plug-in";
    if (stats.maxGainReduction >= attenuationMeterRange)
        return format("largest %.0f dB or more", attenuationMeterRange);
    return format("largest %.2f dB", stats.maxGainReduction);
}

std::string realTimeText(const SummaryFacts& facts) {
    const RenderStats& s = facts.stats;
    if (!(s.elapsedSeconds > 0))
        return "-";
    const double seconds = static_cast<double>(s.frames) / facts.input.sampleRate;
    return format("%.1fx", seconds / s.elapsedSeconds) + format(" (%.3f s to render)", s.elapsedSeconds);
}

std::string nonFiniteText(const RenderStats& stats) {
    if (stats.nonFiniteInput <= 0)
        return {};
    return "the input holds " + std::to_string(stats.nonFiniteInput) +
           " samples that are not finite numbers; the plug-in reads them as silence";
}

std::string renderSummary(const SummaryFacts& facts) {
    const RenderStats& s = facts.stats;
    std::ostringstream out;
    out << "rendered " << facts.source << " -> " << facts.destination << "\n";
    out << "  plug-in         " << facts.plugin << "\n";
    if (!facts.module.empty())
        out << "  module          " << facts.module << "\n";
    out << "  settings        " << settingsText(facts) << "\n";
    out << "  sample rate     " << facts.input.sampleRate << " Hz\n";
    out << "  channels        " << channelsText(facts.input.channels) << "\n";
    out << "  duration        " << durationText(facts) << "\n";
    out << "  output format   " << formatText(facts.output) << "\n";
    out << "  latency         " << latencyText(facts) << "\n";
    out << "  processing      " << processingText(facts) << "\n";
    out << "  input peak      " << levelText(s.input.samplePeak, "dBFS") << " sample, "
        << levelText(s.input.truePeak, "dBTP") << " true peak (4x)\n";
    out << "  input loudness  " << loudnessLine(s.input) << "\n";
    out << "  output peak     " << levelText(s.output.samplePeak, "dBFS") << " sample, "
        << levelText(s.output.truePeak, "dBTP") << " true peak (4x)\n";
    out << "  output loudness " << loudnessLine(s.output) << "\n";
    out << "  gain reduction  " << reductionText(s) << "\n";
    if (const std::string warning = nonFiniteText(s); !warning.empty())
        out << "  warning         " << warning << "\n";
    out << "  real-time       " << realTimeText(facts) << "\n";
    return out.str();
}

std::string goalText(const TargetReport& report) {
    return decibelText(report.goal.lufs, "LUFS") + " integrated (within " + format("%.1f LU", loudnessTolerance) +
           "), true peak at most " + decibelText(report.goal.truePeakMax, "dBTP") + ": " +
           (report.met ? "reached" : "NOT reached");
}

std::string searchText(const TargetReport& report) {
    std::string text = std::to_string(report.search.passes.size()) + " passes over ";
    if (report.plan.wholeFile) {
        text += "the whole file";
    } else {
        double seconds = 0;
        for (const auto& excerpt : report.plan.excerpts)
            seconds += static_cast<double>(excerpt.frames);
        text += std::to_string(report.plan.excerpts.size()) + " excerpts (" +
                format("%.0f s", seconds / std::max(report.sampleRate, 1)) + " of " +
                format("%.0f s", report.inputSeconds) + ")";
    }
    return text + ", then " + std::to_string(report.fullRenders) + (report.fullRenders == 1 ? " render" : " renders") +
           " of the whole file";
}

std::string foundText(const TargetReport& report) {
    std::string text;
    for (std::size_t i = 0; i < report.settingTexts.size(); ++i)
        text.append(i ? ", " : "").append(report.settingTexts[i]);
    return text;
}

std::string setArgumentsText(const std::vector<std::string>& arguments) {
    std::string text;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        text.append(i ? " " : "").append("--set \"").append(arguments[i]).append("\"");
    return text;
}

std::string targetSummary(const TargetReport& report) {
    std::ostringstream out;
    out << "  target          " << goalText(report) << "\n";
    out << "  search          " << searchText(report) << "\n";
    for (std::size_t i = 0; i < report.search.passes.size(); ++i) {
        const TargetPass& pass = report.search.passes[i];
        out << "    pass " << std::left << std::setw(11) << (i + 1) << limiterSettingText(pass.applied()) << ": "
            << measurementText(pass.measured) << "\n";
    }
    out << "  found           " << foundText(report) << "\n";
    out << "  as --set        " << setArgumentsText(report.setArguments) << "\n";
    out << "  result          " << measurementText(report.measured) << "\n";
    return out.str();
}

std::string targetWarning(const TargetReport& report) {
    if (report.met)
        return {};
    const std::string target = decibelText(report.goal.lufs, "LUFS");
    const std::string result = "; rendered with the closest setting (" + limiterSettingText(report.rendered) + "), which gives " +
                               measurementText(report.measured);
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
           ": it measures " + measurementText(report.measured);
}

} // namespace norvikrender
