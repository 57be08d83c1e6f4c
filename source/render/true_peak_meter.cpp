#include "render/true_peak_meter.h"

#include "render/sample_scan.h"

#include "simd/gradual_underflow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

TruePeakMeter::Kernel designKernel() {
    TruePeakMeter::Kernel kernel{};
    constexpr int phases = TruePeakMeter::phases;
    // A prototype of phases * tapsPerPhase - 1 taps centred on a multiple of `phases` plus
    // (phases - 1), so that phase (phases - 1) holds the sinc's single non-zero integer tap.
    constexpr int length = phases * TruePeakMeter::tapsPerPhase - 1;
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
    return kernel;
}

} // namespace

const TruePeakMeter::Kernel& TruePeakMeter::taps() {
    static const Kernel kernel = designKernel();
    return kernel;
}

TruePeakMeter::TruePeakMeter(int channels)
    : channels(channels), kernel(taps()),
      lines(static_cast<std::size_t>(channels), std::vector<double>(history + blockFrames, 0.0)) {
    static_assert(truepeak::interpolatingPhases == identityPhase && truepeak::tapsPerPhase == tapsPerPhase);
    for (std::size_t p = 0; p < identityPhase; ++p) {
        double sum = 0;
        for (std::size_t k = 0; k < tapsPerPhase; ++k) {
            interpolating[p * tapsPerPhase + k] = kernel[p][k];
            sum += std::abs(kernel[p][k]);
        }
        gain = std::max(gain, sum);
    }
    // Room for the rounding of 16 products and sums (far below this).
    gain *= 1 + 1e-12;
}

namespace {

double finiteOrZero(double v) {
    // v - v is 0 for finite numbers only.
    return v - v == 0 ? v : 0.0;
}

// Stereo frames into two channel lines, non-finite samples as 0.
void splitStereo(const double* interleaved, std::size_t frames, double* left, double* right) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    for (; i + 2 <= frames; i += 2) {
        const __m128d first = _mm_loadu_pd(interleaved + 2 * i);      // L0 R0
        const __m128d second = _mm_loadu_pd(interleaved + 2 * i + 2); // L1 R1
        const __m128d l = _mm_unpacklo_pd(first, second);
        const __m128d r = _mm_unpackhi_pd(first, second);
        _mm_storeu_pd(left + i, _mm_and_pd(l, _mm_cmpeq_pd(_mm_sub_pd(l, l), zero)));
        _mm_storeu_pd(right + i, _mm_and_pd(r, _mm_cmpeq_pd(_mm_sub_pd(r, r), zero)));
    }
#endif
    for (; i < frames; ++i) {
        left[i] = finiteOrZero(interleaved[2 * i]);
        right[i] = finiteOrZero(interleaved[2 * i + 1]);
    }
}

// Outputs of subnormal size carry absolute rounding errors that the relative room in gain
// does not cover: 31 roundings of at most 2^-1075 each stay far below this.
constexpr double underflowRoom = 0x1p-1060;

} // namespace

void TruePeakMeter::meterLine(const double* line, std::size_t frames, truepeak::PeakForm interpolatedPeak) {
    const double* const x = line + history;
    const std::size_t stretches = (frames + stretchFrames - 1) / stretchFrames;
    std::array<double, blockFrames / stretchFrames> stretchPeaks;
    double blockPeak = 0;
    for (std::size_t s = 0; s < stretches; ++s) {
        stretchPeaks[s] = magnitudePeak(x + s * stretchFrames, std::min(stretchFrames, frames - s * stretchFrames));
        blockPeak = std::max(blockPeak, stretchPeaks[s]);
    }
    sample = std::max(sample, blockPeak);
    truth = std::max(truth, blockPeak);
    // Whether outputs whose window's largest sample is `window` could read above the peak.
    const auto couldRaise = [&](double window) { return window > 0 && gain * window + underflowRoom > truth; };
    double before = magnitudePeak(line, history); // the window's part before the stretch
    if (!couldRaise(std::max(before, blockPeak)))
        return;
    for (std::size_t s = 0; s < stretches; ++s) {
        const double window = std::max(before, stretchPeaks[s]);
        before = stretchPeaks[s];
        if (couldRaise(window)) {
            const std::size_t from = s * stretchFrames;
            truth = std::max(truth, interpolatedPeak(interpolating.data(), x + from,
                                                     std::min(stretchFrames, frames - from)));
        }
    }
}

void TruePeakMeter::process(const double* interleaved, std::size_t frames) {
    // Subnormal samples are metered as they are, whatever the calling thread's flush modes.
    const simd::GradualUnderflow gradual;
    const truepeak::PeakForm interpolatedPeak = truepeak::activeForm();
    const auto stride = static_cast<std::size_t>(channels);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(blockFrames, frames - done);
        const double* from = interleaved + done * stride;
        if (channels == 2) {
            splitStereo(from, count, lines[0].data() + history, lines[1].data() + history);
        } else {
            for (std::size_t c = 0; c < stride; ++c) {
                double* to = lines[c].data() + history;
                for (std::size_t n = 0; n < count; ++n)
                    to[n] = finiteOrZero(from[n * stride + c]);
            }
        }
        for (auto& line : lines) {
            meterLine(line.data(), count, interpolatedPeak);
            std::copy_n(line.begin() + static_cast<std::ptrdiff_t>(count), history, line.begin());
        }
        done += count;
    }
}

void TruePeakMeter::startWindow() {
    earlier = std::max(earlier, truth);
    truth = 0;
}

void TruePeakMeter::flush() {
    const std::vector<double> silence(static_cast<std::size_t>(tapsPerPhase * channels), 0.0);
    process(silence.data(), tapsPerPhase);
}

double decibels(double magnitude) {
    if (magnitude <= 0)
        return -std::numeric_limits<double>::infinity();
    return 20 * std::log10(magnitude);
}

} // namespace norvikrender
