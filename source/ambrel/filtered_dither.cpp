#include "ambrel/filtered_dither.h"

#include "ambrel/extended_precision.h"
#include "ambrel/reconstruction_rate.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace ambrel {
namespace {

constexpr float lsb16 = 0x1p-16f;
// Shaped noise is scaled by this before the +-1 bound, so that the bound is rarely hit.
constexpr double shapedScale = 1.549079418182373;
// 65535 / 65536: the headroom the dither needs at full scale.
constexpr Extended headroom = 0.9999847412109375L;
// 10^-1.2, a -48 dB peak in the 40 log10(A) convention.
constexpr Extended peakAmplitude = 0.06309573444801954L;

} // namespace

void FilteredDither::prepare(double rate, std::uint64_t maximumFrames) {
    requireReconstructionRate(rate);
    std::vector<float> noise(maximumFrames, 0.0f);

    // Peaking cut at 3000 Hz, three octaves wide, designed in extended precision.
    const Extended fs = static_cast<float>(rate);
    const Extended w0 = 3000.0L / (0.5L * fs) * std::numbers::pi_v<Extended>;
    const Extended s = std::sin(w0);
    const Extended alpha = std::sinh(std::numbers::ln2_v<Extended> * 0.5L * w0 / s * 3.0L) * s;
    const Extended a0 = 1.0L + alpha / peakAmplitude;
    // The legacy design rounded alpha * A to double before using it in b0 and b2.
    const Extended alphaA = static_cast<double>(alpha * peakAmplitude);
    b0_ = static_cast<float>((1.0L + alphaA) / a0);
    b1_ = static_cast<float>(-2.0L * std::cos(w0) / a0);
    a1_ = b1_;
    b2_ = static_cast<float>((1.0L - alphaA) / a0);
    a2_ = static_cast<float>((1.0L - alpha / peakAmplitude) / a0);

    x1_ = x2_ = y1_ = y2_ = 0.0f;
    random_.reset();
    noise_ = std::move(noise);
}

void FilteredDither::process(float* buffer, std::uint64_t frames, unsigned channels) {
    if (channels != 1 && channels != 2) {
        throw std::invalid_argument("channels");
    }
    if (frames == 0) {
        return;
    }
    if (buffer == nullptr) {
        throw std::invalid_argument("null audio");
    }
    if (frames > noise_.size()) {
        throw std::length_error("dither block exceeds prepared capacity");
    }

    // A one-frame block draws nothing: it shapes again whatever the first slot holds
    // (0 after prepare, else the shaped value left there by the previous block). Kept
    // as it is because it is part of the legacy noise sequence.
    if (frames >= 2) {
        for (std::uint64_t i = 0; i < frames; ++i) {
            noise_[i] = random_.next();
        }
    }

    for (std::uint64_t i = 0; i < frames; ++i) {
        const float x = noise_[i];
        const Extended acc = ((static_cast<Extended>(x) * b0_ + static_cast<Extended>(x2_) * b2_) +
                              static_cast<Extended>(x1_) * b1_) -
                             static_cast<Extended>(y1_) * a1_ - static_cast<Extended>(y2_) * a2_;
        const float y = static_cast<float>(acc);
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;

        const double t = static_cast<double>(y) * shapedScale;
        const float value = t > 1.0    ? lsb16
                            : t < -1.0 ? -lsb16
                                       : static_cast<float>(t * 0x1p-16);
        noise_[i] = value;

        float* frame = buffer + i * channels;
        for (unsigned c = 0; c < channels; ++c) {
            frame[c] = static_cast<float>(static_cast<Extended>(frame[c]) * headroom + value);
        }
    }
}

} // namespace ambrel
