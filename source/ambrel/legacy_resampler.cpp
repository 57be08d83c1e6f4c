#include "ambrel/legacy_resampler.h"

#include "ambrel/extended_precision.h"
#include "ambrel/reconstruction_rate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace ambrel {
namespace {

constexpr Extended pi = std::numbers::pi_v<Extended>;

// The reconstruction law ties the filter length to the Gaussian window's width:
// N = floor(sqrt(c / pi) / 205 * B + 1) with c = ln(10^0.1).
std::uint64_t tapCount(double filterRate) {
    const double c = static_cast<double>(std::log(std::pow(10.0L, 0.1L)));
    return static_cast<std::uint64_t>(std::sqrt(c / std::numbers::pi) / 205.0 * filterRate + 1.0);
}

// One tap of the Gaussian-windowed sinc at time t (seconds) for cutoff fc at rate B.
float tapAt(Extended t, double fc, double filterRate) {
    const Extended x = t * 2.0L * pi * static_cast<Extended>(fc);
    const Extended sinc = std::fabs(x) < 1e-50L ? 1.0L : std::sin(std::fmod(x, 2.0L * pi)) / x;
    const Extended spread = 410.0L * t;
    const Extended window = std::exp(-pi * spread * spread);
    return static_cast<float>(window * sinc * 2.0L * static_cast<Extended>(fc) /
                              static_cast<Extended>(filterRate));
}

} // namespace

LegacyResampler::LegacyResampler(LegacyResampler&& other) noexcept
    : upFactor_(std::exchange(other.upFactor_, 0)),
      downFactor_(std::exchange(other.downFactor_, 0)),
      taps_(std::exchange(other.taps_, 0)),
      position_(std::exchange(other.position_, 0)),
      history_(std::move(other.history_)),
      phases_(std::move(other.phases_)),
      window_(std::move(other.window_)),
      firPhases_(std::move(other.firPhases_)),
      firWindow_(std::move(other.firWindow_)),
      extendedSums_(std::exchange(other.extendedSums_, 0)) {
    other.history_.clear();
    other.phases_.clear();
    other.window_.clear();
    other.firPhases_.clear();
}

LegacyResampler& LegacyResampler::operator=(LegacyResampler&& other) noexcept {
    if (this != &other) {
        upFactor_ = std::exchange(other.upFactor_, 0);
        downFactor_ = std::exchange(other.downFactor_, 0);
        taps_ = std::exchange(other.taps_, 0);
        position_ = std::exchange(other.position_, 0);
        history_ = std::move(other.history_);
        phases_ = std::move(other.phases_);
        window_ = std::move(other.window_);
        firPhases_ = std::move(other.firPhases_);
        firWindow_ = std::move(other.firWindow_);
        extendedSums_ = std::exchange(other.extendedSums_, 0);
        other.history_.clear();
        other.phases_.clear();
        other.window_.clear();
        other.firPhases_.clear();
    }
    return *this;
}

void LegacyResampler::prepare(double rate, bool up) {
    requireReconstructionRate(rate);
    const double fs = static_cast<float>(rate);
    const double filterRate = up ? fs : 2.0 * fs;
    const std::uint32_t l = up ? 2 : 1;
    const std::uint32_t m = up ? 1 : 2;
    const std::uint64_t n = tapCount(filterRate);
    // The cutoff follows the lower rate in both directions.
    const double fc = 0.48 * fs - 88.999999999997;

    // Build everything first so that a failed allocation leaves the old filters in place.
    std::vector<std::vector<float>> phases(l, std::vector<float>(n));
    for (std::uint32_t p = 0; p < l; ++p) {
        const double offset = std::fmod(static_cast<double>(m * p) / l, 1.0);
        for (std::uint64_t j = 0; j < n; ++j) {
            const Extended t = (static_cast<Extended>(n / 2) + offset - static_cast<Extended>(j)) /
                               static_cast<Extended>(filterRate);
            phases[p][j] = tapAt(t, fc, filterRate);
        }
    }
    std::vector<float> history(n, 0.0f);
    std::vector<float> window(n + chunkInputs, 0.0f);
    std::vector<FirPhase> firPhases;
    for (const auto& phase : phases) {
        firPhases.push_back(FirPhase::from(phase));
    }
    FirWindow firWindow;
    firWindow.prepare(m, n, chunkInputs / m);

    upFactor_ = l;
    downFactor_ = m;
    taps_ = n;
    position_ = 0;
    history_ = std::move(history);
    phases_ = std::move(phases);
    window_ = std::move(window);
    firPhases_ = std::move(firPhases);
    firWindow_ = std::move(firWindow);
    extendedSums_ = 0;
}

std::uint64_t LegacyResampler::process(const float* input, std::uint64_t inputCount, float* output,
                                       std::uint64_t outputCapacity) {
    if (taps_ == 0) {
        throw std::logic_error("resampler not prepared");
    }
    // ceil(inputCount * L / M), guarded against overflow for absurd counts.
    const std::uint64_t groups = inputCount / downFactor_ + (inputCount % downFactor_ != 0 ? 1 : 0);
    if (groups > std::numeric_limits<std::uint64_t>::max() / upFactor_ ||
        outputCapacity < groups * upFactor_) {
        throw std::length_error("resampler output capacity");
    }
    if (inputCount > 0 && (input == nullptr || output == nullptr)) {
        throw std::invalid_argument("null audio");
    }

    // Chunks hold an even number of inputs, so group boundaries stay at even offsets.
    const simd::Level level = simd::activeLevel();
    std::uint64_t written = 0;
    for (std::uint64_t start = 0; start < inputCount; start += chunkInputs) {
        const std::uint64_t count = std::min(chunkInputs, inputCount - start);
        runChunk(level, input + start, count, output + written);
        written += (count / downFactor_ + (count % downFactor_ != 0 ? 1 : 0)) * upFactor_;
    }
    return written;
}

std::vector<float> LegacyResampler::process(const std::vector<float>& input) {
    const std::uint64_t count = input.size();
    std::vector<float> output(count * upFactor_ / (downFactor_ == 0 ? 1 : downFactor_) + 1);
    output.resize(process(input.data(), count, output.data(), output.size()));
    return output;
}

void LegacyResampler::clearHistory() {
    history_.assign(taps_, 0.0f);
    position_ = 0;
}

// Lays the history (oldest first) and the chunk out in one run, convolves every group of
// the chunk and keeps the newest samples as the next history. Group g's newest input is
// the chunk's sample g * M; its taps run from the oldest of the N samples ending there
// (tap 0) to that newest sample (tap N - 1).
void LegacyResampler::runChunk(simd::Level level, const float* input, std::uint64_t count, float* output) {
    const std::uint64_t n = taps_;
    float* window = window_.data();
    const auto oldest = history_.begin() + static_cast<std::ptrdiff_t>(position_);
    std::copy(oldest, history_.end(), window);
    std::copy(history_.begin(), oldest, window + (n - position_));
    std::copy(input, input + count, window + n);

    const std::uint64_t groups = count / downFactor_ + (count % downFactor_ != 0 ? 1 : 0);
    if (level != simd::Level::reference && groups >= shortestVectorRun) {
        firWindow_.load(level, window + 1, groups);
        for (std::uint32_t p = 0; p < upFactor_; ++p) {
            extendedSums_ += convolveFast(firWindow_, firPhases_[p], output + p, upFactor_);
        }
    } else {
        for (std::uint32_t p = 0; p < upFactor_; ++p) {
            convolveExtended(window + 1, downFactor_, phases_[p].data(), n, groups, output + p, upFactor_);
        }
    }

    std::copy(window + count, window + count + n, history_.begin());
    position_ = 0;
}

} // namespace ambrel
