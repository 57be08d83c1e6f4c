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

void OutputMonitor::inputBlock(const float* interleaved, unsigned channels, std::size_t frames) {
    if (channels == 2) {
        // input(left, right) frame by frame: the peaks, then the two running sums in order.
        const unsigned used = std::min(image.channels, 2u);
        float peaks[2] = {image.inputPeak[0], image.inputPeak[1]};
        double sums[2] = {sumSquares[0], sumSquares[1]};
        for (std::size_t k = 0; k < frames; ++k) {
            for (unsigned c = 0; c < used; ++c) {
                const double x = finiteOrZero(interleaved[2 * k + c]);
                peaks[c] = std::max(peaks[c], static_cast<float>(std::fabs(x)));
                sums[c] += x * x;
            }
        }
        for (unsigned c = 0; c < used; ++c) {
            image.inputPeak[c] = peaks[c];
            sumSquares[c] = sums[c];
        }
        inputCount += static_cast<std::uint32_t>(frames);
        return;
    }
    for (std::size_t k = 0; k < frames; ++k) {
        input(interleaved[k * channels], 0.0);
    }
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

std::size_t OutputMonitor::outputRun(const float* left, const float* right, std::size_t frames, bool& completed) {
    return outputSamples(left, right, frames, completed);
}

std::size_t OutputMonitor::outputRun(const double* left, const double* right, std::size_t frames,
                                     bool& completed) {
    return outputSamples(left, right, frames, completed);
}

// output(left, right) for each frame up to the end of the window: the ring and the peaks as
// it stores them, the two running sums in the same order.
template <class Sample>
std::size_t OutputMonitor::outputSamples(const Sample* left, const Sample* right, std::size_t frames,
                                         bool& completed) {
    const std::size_t count = std::min<std::size_t>(frames, windowLength - windowCount);
    const bool useLeft = image.channels != 0;
    const bool useRight = image.channels >= 2 && right != nullptr;
    float peaks[2] = {image.outputPeak[0], image.outputPeak[1]};
    double sums[2] = {sumSquares[2], sumSquares[3]};
    std::uint32_t position = ringPosition;
    for (std::size_t k = 0; k < count; ++k) {
        const double l = useLeft ? finiteOrZero(static_cast<double>(left[k])) : 0.0;
        const double r = useRight ? finiteOrZero(static_cast<double>(right[k])) : 0.0;
        const float lf = static_cast<float>(l);
        const float rf = static_cast<float>(r);
        image.waveLeft[position] = lf;
        image.waveRight[position] = rf;
        peaks[0] = std::max(peaks[0], std::fabs(lf));
        peaks[1] = std::max(peaks[1], std::fabs(rf));
        sums[0] += l * l;
        sums[1] += r * r;
        position = position + 1 == telemetryWaveLength ? 0 : position + 1;
    }
    ringPosition = position;
    image.outputPeak[0] = peaks[0];
    image.outputPeak[1] = peaks[1];
    sumSquares[2] = sums[0];
    sumSquares[3] = sums[1];
    outputCount += static_cast<std::uint32_t>(count);
    image.frames += count;
    windowCount += static_cast<std::uint32_t>(count);
    completed = windowCount >= windowLength;
    if (completed) {
        windowCount = 0;
    }
    return count;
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
