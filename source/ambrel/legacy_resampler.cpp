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

// out[o * outStride] = sum over t of window[o * step + t] * taps[t], for o < count.
// Every sum runs in tap order in extended precision, exactly as a one-at-a-time loop
// would; four outputs share each pass so that their additions overlap.
void convolveGroups(const float* window, std::uint64_t step, const float* taps, std::uint64_t n,
                    std::uint64_t count, float* out, std::uint64_t outStride) {
    std::uint64_t o = 0;
    for (; o + 4 <= count; o += 4) {
        const float* w0 = window + o * step;
        const float* w1 = w0 + step;
        const float* w2 = w1 + step;
        const float* w3 = w2 + step;
        Extended a0 = 0.0L;
        Extended a1 = 0.0L;
        Extended a2 = 0.0L;
        Extended a3 = 0.0L;
        for (std::uint64_t t = 0; t < n; ++t) {
            const Extended h = taps[t];
            a0 += w0[t] * h;
            a1 += w1[t] * h;
            a2 += w2[t] * h;
            a3 += w3[t] * h;
        }
        out[o * outStride] = static_cast<float>(a0);
        out[(o + 1) * outStride] = static_cast<float>(a1);
        out[(o + 2) * outStride] = static_cast<float>(a2);
        out[(o + 3) * outStride] = static_cast<float>(a3);
    }
    for (; o < count; ++o) {
        const float* w = window + o * step;
        Extended a = 0.0L;
        for (std::uint64_t t = 0; t < n; ++t) {
            a += w[t] * static_cast<Extended>(taps[t]);
        }
        out[o * outStride] = static_cast<float>(a);
    }
}

} // namespace

LegacyResampler::LegacyResampler(LegacyResampler&& other) noexcept
    : upFactor_(std::exchange(other.upFactor_, 0)),
      downFactor_(std::exchange(other.downFactor_, 0)),
      taps_(std::exchange(other.taps_, 0)),
      position_(std::exchange(other.position_, 0)),
      history_(std::move(other.history_)),
      phases_(std::move(other.phases_)),
      window_(std::move(other.window_)) {
    other.history_.clear();
    other.phases_.clear();
    other.window_.clear();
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
        other.history_.clear();
        other.phases_.clear();
        other.window_.clear();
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

    upFactor_ = l;
    downFactor_ = m;
    taps_ = n;
    position_ = 0;
    history_ = std::move(history);
    phases_ = std::move(phases);
    window_ = std::move(window);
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
    std::uint64_t written = 0;
    for (std::uint64_t start = 0; start < inputCount; start += chunkInputs) {
        const std::uint64_t count = std::min(chunkInputs, inputCount - start);
        runChunk(input + start, count, output + written);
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
void LegacyResampler::runChunk(const float* input, std::uint64_t count, float* output) {
    const std::uint64_t n = taps_;
    float* window = window_.data();
    const auto oldest = history_.begin() + static_cast<std::ptrdiff_t>(position_);
    std::copy(oldest, history_.end(), window);
    std::copy(history_.begin(), oldest, window + (n - position_));
    std::copy(input, input + count, window + n);

    const std::uint64_t groups = count / downFactor_ + (count % downFactor_ != 0 ? 1 : 0);
    for (std::uint32_t p = 0; p < upFactor_; ++p) {
        convolveGroups(window + 1, downFactor_, phases_[p].data(), n, groups, output + p, upFactor_);
    }

    std::copy(window + count, window + count + n, history_.begin());
    position_ = 0;
}

} // namespace ambrel
