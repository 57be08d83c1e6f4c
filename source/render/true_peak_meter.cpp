#include "render/true_peak_meter.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace norvikrender {

namespace {

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

TruePeakMeter::TruePeakMeter(int channels)
    : channels(channels), history(static_cast<std::size_t>(channels) * 2 * tapsPerPhase, 0.0),
      position(static_cast<std::size_t>(channels), 0) {
    // A prototype of phases * tapsPerPhase - 1 taps centred on a multiple of `phases` plus
    // (phases - 1), so that phase (phases - 1) holds the sinc's single non-zero integer tap.
    constexpr int length = phases * tapsPerPhase - 1;
    constexpr double centre = (length - 1) / 2.0;
    constexpr double beta = 7.0;
    for (int n = 0; n < length; ++n) {
        const double t = (n - centre) / phases;
        const double sinc = t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        const double r = (n - centre) / (centre + 1);
        const double window = besselI0(beta * std::sqrt(1 - r * r)) / besselI0(beta);
        kernel[static_cast<std::size_t>(n % phases)][static_cast<std::size_t>(n / phases)] = sinc * window;
    }
    // Each phase passes DC unchanged.
    for (auto& phase : kernel) {
        double sum = 0;
        for (double c : phase)
            sum += c;
        for (double& c : phase)
            c /= sum;
    }
}

void TruePeakMeter::push(int channel, double x) {
    const auto base = static_cast<std::size_t>(channel) * 2 * tapsPerPhase;
    int& at = position[static_cast<std::size_t>(channel)];
    history[base + static_cast<std::size_t>(at)] = x;
    history[base + static_cast<std::size_t>(at + tapsPerPhase)] = x;
    at = (at + 1) % tapsPerPhase;
    // history[base + at .. + tapsPerPhase) now runs from oldest to newest.
    const double* window = history.data() + base + at;
    for (const auto& phase : kernel) {
        double y = 0;
        for (int k = 0; k < tapsPerPhase; ++k)
            y += phase[static_cast<std::size_t>(k)] * window[tapsPerPhase - 1 - k];
        truth = std::max(truth, std::abs(y));
    }
}

void TruePeakMeter::process(const double* interleaved, std::size_t frames) {
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            double x = interleaved[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            if (!std::isfinite(x))
                x = 0;
            sample = std::max(sample, std::abs(x));
            truth = std::max(truth, std::abs(x));
            push(c, x);
        }
    }
}

void TruePeakMeter::flush() {
    for (int k = 0; k < tapsPerPhase; ++k) {
        for (int c = 0; c < channels; ++c)
            push(c, 0.0);
    }
}

double decibels(double magnitude) {
    if (magnitude <= 0)
        return -std::numeric_limits<double>::infinity();
    return 20 * std::log10(magnitude);
}

} // namespace norvikrender
