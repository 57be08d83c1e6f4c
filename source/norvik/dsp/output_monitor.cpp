#include "norvik/dsp/output_monitor.h"

#include <algorithm>
#include <cmath>

namespace norvik {
namespace {

double finiteOrZero(double x) {
    return std::isfinite(x) ? x : 0.0;
}

std::uint32_t windowFor(double rate) {
    const double frames = rate / 30.0;
    // The negated comparison also catches NaN.
    if (!(frames >= 1.0)) return 1;
    if (frames >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(frames);
}

} // namespace

OutputMonitor::OutputMonitor() {
    image.sampleRate = 48000.0;
    image.channels = 2;
}

void OutputMonitor::prepare(double rate, unsigned channels) {
    image = Telemetry{};
    image.sampleRate = rate;
    image.channels = channels;
    windowLength = windowFor(rate);
    ringPosition = 0;
    windowCount = 0;
    discardWindow();
}

void OutputMonitor::input(double left, double right) {
    const double x[2] = {finiteOrZero(left), finiteOrZero(right)};
    const unsigned used = std::min(image.channels, 2u);
    for (unsigned c = 0; c < used; ++c) {
        image.inputPeak[c] = std::max(image.inputPeak[c], static_cast<float>(std::fabs(x[c])));
        sumSquares[c] += x[c] * x[c];
    }
    ++inputCount;
}

void OutputMonitor::observeGain(double gain) {
    if (!std::isfinite(gain)) return;
    minimumGain = std::min(minimumGain, std::clamp(gain, 1e-12, 1.0));
}

bool OutputMonitor::output(double left, double right) {
    if (image.channels == 0 || !std::isfinite(left)) left = 0.0;
    if (image.channels < 2 || !std::isfinite(right)) right = 0.0;
    const float l = static_cast<float>(left);
    const float r = static_cast<float>(right);
    image.waveLeft[ringPosition] = l;
    image.waveRight[ringPosition] = r;
    image.outputPeak[0] = std::max(image.outputPeak[0], std::fabs(l));
    image.outputPeak[1] = std::max(image.outputPeak[1], std::fabs(r));
    sumSquares[2] += left * left;
    sumSquares[3] += right * right;
    ringPosition = (ringPosition + 1) % telemetryWaveLength;
    ++outputCount;
    ++image.frames;
    if (++windowCount >= windowLength) {
        windowCount = 0;
        return true;
    }
    return false;
}

Telemetry OutputMonitor::frame(float attenuation) {
    Telemetry record{};
    record.frames = image.frames;
    record.sampleRate = image.sampleRate;
    record.channels = image.channels;
    const double inputFrames = std::max(inputCount, 1u);
    const double outputFrames = std::max(outputCount, 1u);
    for (int c = 0; c < 2; ++c) {
        record.inputPeak[c] = image.inputPeak[c];
        record.outputPeak[c] = image.outputPeak[c];
        record.inputRms[c] = static_cast<float>(std::sqrt(sumSquares[c] / inputFrames));
        record.outputRms[c] = static_cast<float>(std::sqrt(sumSquares[2 + c] / outputFrames));
    }
    const float observed = static_cast<float>(-20.0 * std::log10(minimumGain));
    record.attenuation = std::isfinite(attenuation) ? std::max(observed, attenuation) : observed;
    // Unroll the rings so that index 0 is the oldest sample.
    const std::size_t older = telemetryWaveLength - ringPosition;
    std::copy(image.waveLeft + ringPosition, image.waveLeft + telemetryWaveLength, record.waveLeft);
    std::copy(image.waveLeft, image.waveLeft + ringPosition, record.waveLeft + older);
    std::copy(image.waveRight + ringPosition, image.waveRight + telemetryWaveLength, record.waveRight);
    std::copy(image.waveRight, image.waveRight + ringPosition, record.waveRight + older);
    discardWindow();
    return record;
}

void OutputMonitor::discardWindow() {
    for (int c = 0; c < 2; ++c) {
        image.inputPeak[c] = 0.0f;
        image.outputPeak[c] = 0.0f;
    }
    for (double& s : sumSquares) s = 0.0;
    inputCount = 0;
    outputCount = 0;
    minimumGain = 1.0;
}

} // namespace norvik
