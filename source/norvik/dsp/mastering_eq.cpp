/*
 * Runs each channel through four peaking filters in series. The setters clamp and store band
 * settings, computeTargets turns them into target coefficients, and processing moves the running
 * coefficients towards those targets once per frame before it filters. Targets depend on the
 * sample rate and the global switch, so a change of either recomputes all of them. The response is
 * taken from the targets and shows the settled curve even during a glide.
 */
#include "norvik/dsp/mastering_eq.h"

#include "norvik/dsp/extras.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace norvik {
namespace {

constexpr double minimumRate = 8000.0;
constexpr double maximumRate = 384000.0;
constexpr double defaultRate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// The bank's extras for one band: frequency, gain and Q follow each other.
const ExtraSpec& bandSpec(unsigned band, unsigned field) {
    // Four entries per band: band 2, field 1 is entry 9, HIGH MID Gain.
    return specs()[static_cast<std::size_t>(extra::stereoBank) + 4 * band + field];
}

// The finite test has to come first, since clamp lets NaN through. Infinities also take the
// fallback instead of a range limit.
double sanitize(double value, double fallback, const ExtraSpec& spec) {
    if (!std::isfinite(value)) value = fallback;
    return std::clamp(value, spec.minimum, spec.maximum);
}

// Decaying integrators would otherwise sink into subnormal numbers, which many CPUs process far
// more slowly.
double flushTiny(double x) {
    return std::fabs(x) < 1e-24 ? 0.0 : x;
}

} // namespace

MasteringEq::MasteringEq() {
    // The setters read the ranges from the extras table; building the table here keeps
    // its one-time construction (which allocates) off the audio thread.
    (void)specs();
}

void MasteringEq::prepare(double rate, unsigned channelCount) {
    if (!std::isfinite(rate)) rate = defaultRate;
    sampleRate = std::clamp(rate, minimumRate, maximumRate);
    channels = channelCount == 0 ? 1u : std::min(channelCount, maximumChannels);
    // At 48000 Hz the time constant is 960 frames, giving a factor of about 0.00104; after 960
    // frames some 63% of a change is done.
    smoothing = 1.0 - std::exp(-1.0 / (0.02 * sampleRate));
    // Needs the new sampleRate. Both channels are updated even when one is in use, so the unused
    // one never holds coefficients for an old rate.
    for (unsigned c = 0; c < maximumChannels; ++c) {
        for (unsigned b = 0; b < bandCount; ++b) {
            computeTargets(c, b, true);
        }
    }
    reset();
}

void MasteringEq::setChannelBand(unsigned channel, unsigned band, const Band& settings,
                                 bool immediate) {
    if (channel >= maximumChannels || band >= bandCount) return;
    const ExtraSpec& frequency = bandSpec(band, 0);
    Band& stored = bands[channel][band];
    stored.frequency = sanitize(settings.frequency, frequency.defaultValue, frequency);
    stored.gain = sanitize(settings.gain, 0.0, bandSpec(band, 1));
    stored.q = sanitize(settings.q, 1.0, bandSpec(band, 2));
    stored.enabled = settings.enabled;
    computeTargets(channel, band, immediate);
}

void MasteringEq::setBand(unsigned band, const Band& settings, bool immediate) {
    setChannelBand(0, band, settings, immediate);
    setChannelBand(1, band, settings, immediate);
}

// The switch acts through targetM alone, so every filter needs new targets, while the stored band
// settings stay as they are for switching back on.
void MasteringEq::setEnabled(bool on, bool immediate) {
    enabled = on;
    for (unsigned c = 0; c < maximumChannels; ++c) {
        for (unsigned b = 0; b < bandCount; ++b) {
            computeTargets(c, b, immediate);
        }
    }
}

void MasteringEq::target(unsigned channel, unsigned band, bool immediate) {
    if (channel >= maximumChannels || band >= bandCount) return;
    computeTargets(channel, band, immediate);
}

void MasteringEq::computeTargets(unsigned channel, unsigned band, bool immediate) {
    const Band& s = bands[channel][band];
    BandFilter& f = filters[channel][band];
    // Dividing by 40 makes a the square root of the linear gain. For +6 dB and Q 1, a is about
    // 1.413, k 0.708 and m 0.705; the band-pass peaks at 1/k, so the centre gain is 1 + m/k = a *
    // a, about 1.995.
    const double a = std::pow(10.0, s.gain / 40.0);
    // The tangent has its pole at half the sample rate. At 8000 Hz a 10000 Hz band is held at 3600
    // Hz, where g is about 6.3.
    const double frequency = std::min(s.frequency, 0.45 * sampleRate);
    f.targetG = std::tan(pi * frequency / sampleRate);
    f.targetK = 1.0 / (s.q * a);
    f.targetM = s.enabled && enabled ? (a * a - 1.0) * f.targetK : 0.0;
    if (immediate) {
        f.g = f.targetG;
        f.k = f.targetK;
        f.m = f.targetM;
    }
}

void MasteringEq::reset() {
    for (auto& channel : filters) {
        for (BandFilter& f : channel) {
            f.s1 = 0.0;
            f.s2 = 0.0;
        }
    }
}

void MasteringEq::process(float* interleaved, std::uint64_t frames) {
    if (interleaved == nullptr) return;
    // Read once, so the whole block runs at one level.
    const simd::Level level = simd::activeLevel();
    if (level == simd::Level::reference) {
        processReference(interleaved, frames);
    } else {
        processLanes(level, this, interleaved, nullptr, nullptr, frames);
    }
}

void MasteringEq::processPair(MasteringEq& a, float* aInterleaved, MasteringEq& b, float* bInterleaved,
                              std::uint64_t frames) {
    const simd::Level level = simd::activeLevel();
    if (level == simd::Level::reference) {
        if (aInterleaved != nullptr) a.processReference(aInterleaved, frames);
        if (bInterleaved != nullptr) b.processReference(bInterleaved, frames);
    } else {
        processLanes(level, &a, aInterleaved, &b, bInterleaved, frames);
    }
}

void MasteringEq::processReference(float* interleaved, std::uint64_t frames) {
    const unsigned used = channels;
    for (std::uint64_t n = 0; n < frames; ++n) {
        for (unsigned c = 0; c < used; ++c) {
            // Coefficients move before the samples of the frame are filtered, and by one step per
            // frame for each channel in use.
            for (BandFilter& f : filters[c]) {
                f.g += (f.targetG - f.g) * smoothing;
                f.k += (f.targetK - f.k) * smoothing;
                f.m += (f.targetM - f.m) * smoothing;
                // Snapping makes an inactive band an exact pass-through in finite time.
                if (std::fabs(f.m - f.targetM) < 1e-14) f.m = f.targetM;
            }
        }
        float* frame = interleaved + n * used;
        for (unsigned c = 0; c < used; ++c) {
            double x = frame[c];
            if (!std::isfinite(x)) x = 0.0;
            for (BandFilter& f : filters[c]) {
                // Solves the trapezoidal step directly, without iteration. With g = k = 1, x = 1
                // and empty states, a1, a2 and a3 are 1/3, bp and lp are 1/3, and both states
                // become 2/3.
                const double a1 = 1.0 / ((f.g + f.k) * f.g + 1.0);
                const double a2 = f.g * a1;
                const double a3 = f.g * a2;
                const double d = x - f.s2;
                const double bp = d * a2 + a1 * f.s1;
                const double lp = d * a3 + (a2 * f.s1 + f.s2);
                f.s1 = flushTiny(2.0 * bp - f.s1);
                f.s2 = flushTiny(2.0 * lp - f.s2);
                const double y = bp * f.m + x;
                if (std::isfinite(y) && std::isfinite(f.s1) && std::isfinite(f.s2)) {
                    // With m at 0 the sample is left untouched, bit for bit, while the integrators
                    // keep following the signal, so a band that is switched on again does not
                    // start from stale states.
                    if (f.m != 0.0) x = y;
                } else {
                    // A filter that blew up starts again from silence.
                    f.s1 = 0.0;
                    f.s2 = 0.0;
                    x = 0.0;
                }
            }
            // A finite double can still exceed the float range, hence a second finite test after
            // narrowing.
            const float out = static_cast<float>(x);
            frame[c] = std::isfinite(out) ? out : 0.0f;
        }
    }
}

double MasteringEq::response(unsigned band, double frequency) const {
    return response(0, band, frequency);
}

double MasteringEq::response(unsigned channel, unsigned band, double frequency) const {
    if (band >= bandCount) return 1.0;
    const BandFilter& f = filters[channel == 0 ? 0 : 1][band];
    const double w = 2.0 * pi * frequency / sampleRate;
    // At 0 Hz exactly the unit circle point is 1 - j0 without any rounding.
    const std::complex<double> zInverse =
        w == 0.0 ? std::complex<double>(1.0, -0.0) : std::complex<double>(std::cos(w), -std::sin(w));
    // On the unit circle this is j * tan(w/2), the same warping that g uses. At the band's centre
    // s = jg and b reduces to 1/k, so the result there is 1 + m/k.
    const std::complex<double> s = (1.0 - zInverse) / (1.0 + zInverse);
    const double g = f.targetG;
    const std::complex<double> b = g * s / (s * s + f.targetK * g * s + g * g);
    return std::hypot(1.0 + f.targetM * b.real(), f.targetM * b.imag());
}

const Band& MasteringEq::settings(unsigned channel, unsigned band) const {
    return bands[std::min(channel, maximumChannels - 1)][std::min(band, bandCount - 1)];
}

// The returned reference shows live values: g, k and m may still be on their way to the targets.
const BandFilter& MasteringEq::filter(unsigned channel, unsigned band) const {
    return filters[std::min(channel, maximumChannels - 1)][std::min(band, bandCount - 1)];
}

} // namespace norvik
