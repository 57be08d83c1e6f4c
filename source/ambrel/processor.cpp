#include "ambrel/processor.h"

#include "ambrel/extended_precision.h"
#include "ambrel/reconstruction_rate.h"
#include "simd/dispatch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace ambrel {
namespace {

std::size_t checkedIndex(Parameter p) {
    if (index(p) >= static_cast<std::size_t>(parameterCount)) {
        throw std::out_of_range("parameter ID");
    }
    return index(p);
}

} // namespace

Processor::Processor() : parameters_(defaultRawParameters()) {}

Processor::Processor(Processor&& other) noexcept : Processor() { *this = std::move(other); }

Processor& Processor::operator=(Processor&& other) noexcept {
    if (this != &other) {
        parameters_ = other.parameters_;
        sampleRate_ = other.sampleRate_;
        channels_ = other.channels_;
        coefficients_ = other.coefficients_;
        diagnostics_ = other.diagnostics_;
        upsamplers_ = std::move(other.upsamplers_);
        downsamplers_ = std::move(other.downsamplers_);
        dither_ = std::move(other.dither_);
        dirty_ = other.dirty_;
        prepared_ = std::exchange(other.prepared_, false);
        maximumFrames_ = std::exchange(other.maximumFrames_, 0);
        missedEnvelopePredictions_ = std::exchange(other.missedEnvelopePredictions_, 0);
        channelBuffers_ = std::move(other.channelBuffers_);
        oversampledBuffers_ = std::move(other.oversampledBuffers_);
        gains_ = std::move(other.gains_);
        pcmBuffer_ = std::move(other.pcmBuffer_);
        stageSamples_ = std::move(other.stageSamples_);
        stageLevels_ = std::move(other.stageLevels_);
        stageGains_ = std::move(other.stageGains_);
    }
    return *this;
}

void Processor::prepare(double rate, unsigned channels, std::uint64_t maximumFrames) {
    if (channels != 1 && channels != 2) {
        throw std::invalid_argument("channels");
    }
    if (maximumFrames < 1 || maximumFrames > largestBlock) {
        throw std::invalid_argument("maximum frames");
    }
    requireReconstructionRate(rate);

    // Everything that can fail is built aside first; the commit below cannot throw.
    const std::size_t capacity = 2 * static_cast<std::size_t>(maximumFrames);
    std::array<std::vector<float>, 2> channelBuffers{std::vector<float>(capacity),
                                                     std::vector<float>(capacity)};
    std::array<std::vector<float>, 2> oversampledBuffers{std::vector<float>(capacity),
                                                         std::vector<float>(capacity)};
    std::vector<std::array<float, 2>> gains(capacity, std::array<float, 2>{1.0f, 1.0f});
    std::vector<float> pcmBuffer(capacity);
    std::array<std::vector<double>, 2> stageSamples{std::vector<double>(2 * capacity),
                                                    std::vector<double>(2 * capacity)};
    std::vector<double> stageLevels(2 * capacity);
    std::vector<double> stageGains(2 * capacity);
    std::array<LegacyResampler, 2> upsamplers;
    std::array<LegacyResampler, 2> downsamplers;
    for (std::size_t k = 0; k < 2; ++k) {
        upsamplers[k].prepare(rate, true);
        downsamplers[k].prepare(rate, false);
    }
    FilteredDither dither;
    dither.prepare(rate, maximumFrames);
    const double fs = static_cast<float>(rate);
    const Coefficients coefficients = recoverCoefficients(fs, parameters_);

    sampleRate_ = fs;
    channels_ = channels;
    maximumFrames_ = maximumFrames;
    channelBuffers_ = std::move(channelBuffers);
    oversampledBuffers_ = std::move(oversampledBuffers);
    gains_ = std::move(gains);
    pcmBuffer_ = std::move(pcmBuffer);
    stageSamples_ = std::move(stageSamples);
    stageLevels_ = std::move(stageLevels);
    stageGains_ = std::move(stageGains);
    upsamplers_ = std::move(upsamplers);
    downsamplers_ = std::move(downsamplers);
    dither_ = std::move(dither);
    coefficients_ = coefficients;
    dirty_ = false;
    diagnostics_ = Diagnostics{};
    missedEnvelopePredictions_ = 0;
    prepared_ = true;
}

void Processor::setRaw(Parameter p, int value) {
    const std::size_t i = checkedIndex(p);
    const ParameterInfo& info = parameterInfo()[i];
    parameters_[i] = std::clamp(value, info.minimum, info.maximum);
    dirty_ = true;
}

int Processor::raw(Parameter p) const { return parameters_[checkedIndex(p)]; }

void Processor::setNormalized(Parameter p, double normalized) { setRaw(p, fromNormalized(p, normalized)); }

void Processor::updateCoefficients() {
    coefficients_ = recoverCoefficients(sampleRate_, parameters_);
    dirty_ = false;
    diagnostics_.softEnvelope = 0.0;
    diagnostics_.mainEnvelope = 0.0;
}

void Processor::reset() {
    if (dirty_) {
        updateCoefficients();
    }
    diagnostics_ = Diagnostics{};
}

void Processor::clearResamplerHistories() {
    for (std::size_t k = 0; k < 2; ++k) {
        upsamplers_[k].clearHistory();
        downsamplers_[k].clearHistory();
    }
}

void Processor::resetMeters() {
    diagnostics_.inputPeak = {0.0f, 0.0f};
    diagnostics_.outputPeak = {0.0f, 0.0f};
    diagnostics_.minimumGain = 1.0f;
}

void Processor::process(float* buffer, std::uint64_t frames) {
    if (!prepared_) {
        throw std::logic_error("prepare must be called");
    }
    if (frames == 0) {
        return;
    }
    if (buffer == nullptr) {
        throw std::invalid_argument("null audio");
    }
    if (frames > maximumFrames_) {
        throw std::length_error("audio block exceeds prepared capacity");
    }
    const std::size_t n = static_cast<std::size_t>(frames);
    const unsigned channels = channels_;
    const std::size_t samples = n * channels;
    const simd::Level level = simd::activeLevel();
    if (level == simd::Level::reference) {
        for (std::size_t i = 0; i < samples; ++i) {
            if (!std::isfinite(buffer[i])) {
                throw std::invalid_argument("finite audio required");
            }
        }
    } else if (!allFinite(buffer, samples)) {
        throw std::invalid_argument("finite audio required");
    }

    if (dirty_) {
        updateCoefficients();
    }
    if (level == simd::Level::reference) {
        processReference(buffer, n);
    } else if (channels == 2) {
        processVector<2>(buffer, n);
    } else {
        processVector<1>(buffer, n);
    }
}

void Processor::processReference(float* buffer, std::size_t n) {
    const unsigned channels = channels_;
    const double trims[2] = {coefficients_.leftGain, coefficients_.rightGain};

    for (std::size_t j = 0; j < n; ++j) {
        for (unsigned k = 0; k < channels; ++k) {
            const float x = buffer[j * channels + k];
            channelBuffers_[k][j] = x;
            const float trimmed = static_cast<float>(std::fabs(trims[k] * x));
            diagnostics_.inputPeak[k] = std::max(diagnostics_.inputPeak[k], trimmed);
        }
    }

    const bool soft = parameters_[index(Parameter::hardSoft)] == 1;
    std::array<float*, 2> work{channelBuffers_[0].data(), channelBuffers_[1].data()};
    std::size_t length = n;
    if (soft) {
        for (unsigned k = 0; k < channels; ++k) {
            upsamplers_[k].process(channelBuffers_[k].data(), n, oversampledBuffers_[k].data(),
                                   oversampledBuffers_[k].size());
            work[k] = oversampledBuffers_[k].data();
        }
        length = 2 * n;
    }

    std::fill_n(gains_.begin(), length, std::array<float, 2>{1.0f, 1.0f});
    if (soft) {
        softKneeStage(work, length);
    }
    mainStage(work, length, soft);

    // The make-up gain is applied a second time here, so the static make-up is the full
    // ceiling-minus-threshold difference.
    if (soft) {
        for (unsigned k = 0; k < channels; ++k) {
            const std::uint64_t produced = downsamplers_[k].process(
                oversampledBuffers_[k].data(), length, channelBuffers_[k].data(), channelBuffers_[k].size());
            if (produced != n) {
                throw std::logic_error("unexpected resampler frame count");
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            gains_[i] = gains_[2 * i];
        }
    } else {
        const double makeup = coefficients_.makeup;
        for (unsigned k = 0; k < channels; ++k) {
            float* x = channelBuffers_[k].data();
            for (std::size_t j = 0; j < n; ++j) {
                x[j] = static_cast<float>(makeup * x[j]);
            }
        }
    }

    const float ceiling = coefficients_.ceiling;
    for (std::size_t i = 0; i < n; ++i) {
        for (unsigned k = 0; k < channels; ++k) {
            float x = channelBuffers_[k][i];
            const float magnitude = std::fabs(x);
            if (magnitude > ceiling) {
                gains_[i][k] = static_cast<float>(
                    static_cast<double>(ceiling) * gains_[i][k] / static_cast<double>(magnitude));
                x = std::copysign(ceiling, x);
            }
            buffer[i * channels + k] = x;
        }
    }

    if (parameters_[index(Parameter::dither)] == 0) {
        dither_.process(buffer, n, channels);
    }

    for (std::size_t i = 0; i < n; ++i) {
        for (unsigned k = 0; k < channels; ++k) {
            diagnostics_.minimumGain = std::min(diagnostics_.minimumGain, gains_[i][k]);
            diagnostics_.outputPeak[k] =
                std::max(diagnostics_.outputPeak[k], std::fabs(buffer[i * channels + k]));
        }
    }
}

// SOFT only, at twice the rate: the trims are applied here and carried into the main stage.
void Processor::softKneeStage(std::array<float*, 2> work, std::size_t length) {
    const double trims[2] = {coefficients_.leftGain, coefficients_.rightGain};
    const unsigned channels = channels_;
    double envelope = diagnostics_.softEnvelope;
    for (std::size_t j = 0; j < length; ++j) {
        double s[2] = {0.0, 0.0};
        double level = 0.0;
        for (unsigned k = 0; k < channels; ++k) {
            s[k] = static_cast<double>(work[k][j]) * trims[k];
            level = std::max(level, std::fabs(s[k]));
        }
        envelope = advanceEnvelope(level, envelope, coefficients_.softAttack);
        const double m = softKneeGain(envelope, coefficients_);
        for (unsigned k = 0; k < channels; ++k) {
            work[k][j] = applyGain(m, s[k], coefficients_.makeup);
        }
        const float g = static_cast<float>(m);
        gains_[j] = {g, g};
    }
    diagnostics_.softEnvelope = envelope;
}

// One linked envelope for all channels, driven by the largest magnitude.
void Processor::mainStage(std::array<float*, 2> work, std::size_t length, bool soft) {
    const double trims[2] = {soft ? 1.0 : coefficients_.leftGain, soft ? 1.0 : coefficients_.rightGain};
    const unsigned channels = channels_;
    double envelope = diagnostics_.mainEnvelope;
    for (std::size_t j = 0; j < length; ++j) {
        double s[2] = {0.0, 0.0};
        double level = 0.0;
        for (unsigned k = 0; k < channels; ++k) {
            s[k] = soft ? static_cast<double>(work[k][j]) : static_cast<double>(work[k][j]) * trims[k];
            level = std::max(level, std::fabs(s[k]));
        }
        envelope = advanceEnvelope(level, envelope, coefficients_.mainAttack);
        const double h = mainGain(envelope, coefficients_);
        for (unsigned k = 0; k < channels; ++k) {
            work[k][j] = applyGain(h, s[k], coefficients_.makeup);
            gains_[j][k] = static_cast<float>(h * gains_[j][k]);
        }
    }
    diagnostics_.mainEnvelope = envelope;
}

void Processor::processPcm16(std::int16_t* samples, std::uint64_t frames) {
    if (!prepared_) {
        throw std::logic_error("prepare must be called");
    }
    if (frames == 0) {
        return;
    }
    if (samples == nullptr) {
        throw std::invalid_argument("null audio");
    }
    if (frames > maximumFrames_) {
        throw std::length_error("PCM block exceeds prepared capacity");
    }
    const std::size_t count = static_cast<std::size_t>(frames) * channels_;
    for (std::size_t i = 0; i < count; ++i) {
        pcmBuffer_[i] = static_cast<float>(samples[i]) * 0x1p-15f;
    }
    process(pcmBuffer_.data(), frames);
    // Truncation toward zero, not rounding, as the legacy converter did.
    for (std::size_t i = 0; i < count; ++i) {
        const double v = std::trunc(static_cast<double>(pcmBuffer_[i]) * 32768.0);
        samples[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

} // namespace ambrel
