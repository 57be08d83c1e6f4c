#include "norvik/dsp/oversampled_dynamics.h"

#include "norvik/dsp/frame_delay.h"
#include "norvik/dsp/oversampling_factor.h"
#include "norvik/dsp/oversampling_kernels.h"
#include "simd/dispatch.h"

#include <algorithm>
#include <cmath>

namespace norvik {
namespace {

constexpr unsigned nominalFactors[OversampledDynamics::pathCount] = {1, 2, 4};

float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

float coreSample(float x) {
    constexpr float limit = OversampledDynamics::coreInputLimit;
    return std::isfinite(x) ? std::clamp(x, -limit, limit) : 0.0f;
}

std::uint32_t nextSlot(std::uint32_t position) {
    return position + 1 == filterTaps ? 0 : position + 1;
}

std::uint32_t ceilDivide(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

// Delay of the core's SOFT round trip at its own rate, rounded up to whole frames: the
// upsampler's peak tap sits dA input samples back, the downsampler's dB samples back at
// twice the rate.
std::uint32_t softRoundTrip(const ambrel::Processor& core) {
    const auto na = static_cast<std::uint32_t>(core.upsampler(0).taps());
    const auto nb = static_cast<std::uint32_t>(core.downsampler(0).taps());
    const std::uint32_t da = na - na / 2 - 1;
    const std::uint32_t db = nb - nb / 2 - 1;
    return da + ceilDivide(db, 2);
}

// Swaps the first count samples of frame with the line's current slot, then advances it.
void delayFrame(std::vector<float>& line, std::uint32_t length, std::uint32_t& position, unsigned channels,
                float* frame, unsigned count) {
    float* slot = line.data() + static_cast<std::size_t>(position) * channels;
    for (unsigned c = 0; c < count; ++c) {
        std::swap(frame[c], slot[c]);
    }
    position = position + 1 == length ? 0 : position + 1;
}

} // namespace

unsigned OversampledDynamics::pathIndex(unsigned factor) {
    switch (factor) {
        case 4: return 2;
        case 2: return 1;
        default: return 0;
    }
}

void OversampledDynamics::design(Path& path) {
    if (path.factor < 2) {
        return;
    }
    path.downTaps = decimationTaps(path.factor);
    const auto gain = static_cast<float>(path.factor);
    for (std::size_t i = 0; i < filterTaps; ++i) {
        path.upTaps[i] = path.downTaps[i] * gain;
    }
}

bool OversampledDynamics::prepare(double rate, unsigned channels, std::uint64_t maximumBlock,
                                  const ambrel::RawParameters& raw) {
    if (!(std::isfinite(rate) && rate >= 8000.0 && rate <= 384000.0)) {
        return false;
    }
    channels_ = channels == 0 ? 1 : std::min(channels, maximumChannels);
    maximumBlock_ = std::clamp<std::uint64_t>(maximumBlock, 1, largestBlock);
    latency_ = 0;
    const unsigned most = maximumFactor(rate);

    for (unsigned p = 0; p < pathCount; ++p) {
        Path& path = paths_[p];
        path = Path{};
        path.factor = nominalFactors[p];
        while (path.factor > most) {
            path.factor /= 2;
        }
        // Taps follow the running factor: a 4x path held at 2x by the rate filters like
        // the 2x path instead of boosting its zero-stuffed input fourfold.
        design(path);
        path.core.prepare(path.factor * rate, channels_, path.factor * maximumBlock_);
        for (int i = 0; i < ambrel::parameterCount; ++i) {
            path.core.setRaw(static_cast<ambrel::Parameter>(i), raw[static_cast<std::size_t>(i)]);
        }
        path.softAlignment = ceilDivide(softRoundTrip(path.core), path.factor);
        // Each 31-tap filter delays by 15 samples at the oversampled rate.
        const std::uint32_t filters = path.factor > 1 ? ceilDivide(2 * (filterTaps / 2), path.factor) : 0;
        path.latency = path.softAlignment + filters;
        latency_ = std::max(latency_, path.latency);
        if (path.factor > 1) {
            path.oversampled.assign(path.factor * maximumBlock_ * channels_, 0.0f);
            prepareVectorForms(path);
        }
    }
    for (Path& path : paths_) {
        path.padding = latency_ - path.latency;
        path.softDelay.assign(static_cast<std::size_t>(path.softAlignment) * channels_, 0.0f);
        path.padDelay.assign(static_cast<std::size_t>(path.padding) * channels_, 0.0f);
    }
    return true;
}

void OversampledDynamics::setRaw(ambrel::Parameter p, int value) {
    if (ambrel::index(p) >= static_cast<std::size_t>(ambrel::parameterCount)) {
        return;
    }
    for (Path& path : paths_) {
        path.core.setRaw(p, value);
    }
}

void OversampledDynamics::process(unsigned factor, const float* input, float* output, std::uint64_t frames) {
    const auto n = static_cast<std::size_t>(std::min(frames, maximumBlock_));
    if (n == 0 || input == nullptr || output == nullptr) {
        return;
    }
    Path& path = paths_[pathIndex(factor)];
    if (path.factor == 1) {
        const std::size_t samples = n * channels_;
        if (simd::activeLevel() >= simd::Level::avx512) {
            oversamplingkernels::clampedSamplesAvx512(input, output, samples, coreInputLimit);
        } else {
            for (std::size_t i = 0; i < samples; ++i) {
                output[i] = coreSample(input[i]);
            }
        }
        path.core.process(output, n);
        return;
    }
    // The whole input is read before any output is written, so the two may alias.
    const simd::Level level = simd::activeLevel();
    if (level != simd::Level::reference) {
        interpolateVector(level, path, input, n);
    } else if (channels_ == 2) {
        interpolate<2>(path, input, n);
    } else {
        interpolate<1>(path, input, n);
    }
    path.core.process(path.oversampled.data(), n * path.factor);
    if (level != simd::Level::reference) {
        decimateVector(level, path, output, n);
    } else if (channels_ == 2) {
        decimate<2>(path, output, n);
    } else {
        decimate<1>(path, output, n);
    }
    holdCeiling(path, output, n * channels_);
}

// The core clips at the oversampled rate, but the decimation filter's ringing lifts
// peaks back above that clip (by dBs on loud material). The ceiling is the core's own
// single-precision `ceiling` coefficient, the magnitude its hard clip writes at full
// drive, so every path tops out at the same sample value. Read after the core has run,
// it always reflects the parameters of this block. Samples at or inside it pass
// unchanged: quieter passages stay bit for bit as the filters produce them.
void OversampledDynamics::holdCeiling(const Path& path, float* output, std::size_t samples) {
    const float ceiling = path.core.coefficients().ceiling;
    for (std::size_t i = 0; i < samples; ++i) {
        output[i] = std::clamp(output[i], -ceiling, ceiling);
    }
}

// Zero-stuffs every input frame to factor frames and filters it. Both channels' histories
// advance together, so they share one write slot.
template <std::size_t Channels>
void OversampledDynamics::interpolate(Path& path, const float* input, std::size_t frames) {
    const unsigned factor = path.factor;
    float* out = path.oversampled.data();
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned j = 0; j < factor; ++j) {
            const std::uint32_t position = path.upPosition[0];
            for (std::size_t k = 0; k < Channels; ++k) {
                path.upHistory[k][position] = j == 0 ? finiteOrZero(input[i * Channels + k]) : 0.0f;
                path.upPosition[k] = nextSlot(position);
            }
            convolve<Channels>(path.upTaps, path.upHistory, position, out);
            for (std::size_t k = 0; k < Channels; ++k) {
                out[k] = coreSample(out[k]);
            }
            out += Channels;
        }
    }
}

// Filters every oversampled frame and keeps the first of each group of factor frames.
template <std::size_t Channels>
void OversampledDynamics::decimate(Path& path, float* output, std::size_t frames) {
    const unsigned factor = path.factor;
    const float* in = path.oversampled.data();
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned j = 0; j < factor; ++j) {
            const std::uint32_t position = path.downPosition[0];
            for (std::size_t k = 0; k < Channels; ++k) {
                path.downHistory[k][position] = *in++;
                path.downPosition[k] = nextSlot(position);
            }
            if (j == 0) {
                convolve<Channels>(path.downTaps, path.downHistory, position, output + i * Channels);
            }
        }
    }
}

void OversampledDynamics::align(unsigned factor, float* frame, unsigned count, bool soft) {
    Path& path = paths_[pathIndex(factor)];
    // The delay lines hold channels samples per frame; more would write past them.
    count = frame == nullptr ? 0 : std::min(count, channels_);
    if (!soft && path.softAlignment > 0) {
        delayFrame(path.softDelay, path.softAlignment, path.softPosition, channels_, frame, count);
    }
    if (path.padding > 0) {
        delayFrame(path.padDelay, path.padding, path.padPosition, channels_, frame, count);
    }
}

void OversampledDynamics::alignBlock(unsigned factor, float* interleaved, std::size_t frames, bool soft) {
    Path& path = paths_[pathIndex(factor)];
    if (interleaved == nullptr) {
        return;
    }
    // The two delays in series: all frames through the first, then through the second.
    if (!soft && path.softAlignment > 0) {
        delayFrames(path.softDelay.data(), path.softAlignment, path.softPosition, channels_, interleaved, frames);
    }
    if (path.padding > 0) {
        delayFrames(path.padDelay.data(), path.padding, path.padPosition, channels_, interleaved, frames);
    }
}

void OversampledDynamics::resetPath(Path& path) {
    path.core.reset();
    // The core's own reset keeps its SOFT resamplers' memory of earlier audio, which a
    // restarted path would otherwise play out after the reset.
    path.core.clearResamplerHistories();
    path.upHistory = {};
    path.downHistory = {};
    path.upPosition = {};
    path.downPosition = {};
    path.softPosition = 0;
    path.padPosition = 0;
    std::fill(path.softDelay.begin(), path.softDelay.end(), 0.0f);
    std::fill(path.padDelay.begin(), path.padDelay.end(), 0.0f);
}

void OversampledDynamics::reset() {
    for (Path& path : paths_) {
        resetPath(path);
    }
}

void OversampledDynamics::reset(unsigned factor) { resetPath(paths_[pathIndex(factor)]); }

void OversampledDynamics::resetMeters() {
    for (Path& path : paths_) {
        path.core.resetMeters();
    }
}

const ambrel::Diagnostics& OversampledDynamics::diagnostics(unsigned factor) const {
    return paths_[pathIndex(factor)].core.diagnostics();
}

float OversampledDynamics::ceiling(unsigned factor) const {
    return paths_[pathIndex(factor)].core.coefficients().ceiling;
}

unsigned OversampledDynamics::softAlignment(unsigned factor) const {
    return paths_[pathIndex(factor)].softAlignment;
}

unsigned OversampledDynamics::padding(unsigned factor) const { return paths_[pathIndex(factor)].padding; }

} // namespace norvik
