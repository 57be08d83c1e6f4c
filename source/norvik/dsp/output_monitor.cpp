#include "norvik/dsp/output_monitor.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace norvik {
namespace {

double finiteOrZero(double x) {
    return std::isfinite(x) ? x : 0.0;
}

// Four floats, each +0 where it is not finite (a magnitude below infinity is finite; NaN
// compares false). A float is finite exactly when its widening is.
__m128 finiteOrZero(__m128 x) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    return _mm_and_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(HUGE_VALF)), x);
}

__m128 magnitudes(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }

// The block forms below keep the two running sums of squares of a stereo signal as the two
// lanes of one double vector (left, right) and add each frame's pair of squares to it, so
// each channel's sum is the same chain of additions in the same order as frame by frame.
// Squares of widened floats are the products the frame-by-frame code forms. The peaks are
// maxima of non-negative floats, which do not depend on the order they are taken in;
// _mm_max_ps(x, peak) gives x where x > peak and peak elsewhere, as std::max(peak, x) does.
__m128d addSquares(__m128d sums, __m128 pairs) {  // pairs: l0 r0 l1 r1
    const __m128d first = _mm_cvtps_pd(pairs);
    const __m128d second = _mm_cvtps_pd(_mm_movehl_ps(pairs, pairs));
    return _mm_add_pd(_mm_add_pd(sums, _mm_mul_pd(first, first)), _mm_mul_pd(second, second));
}

// The larger lanes of a peak vector laid out (left, right, left, right) into peaks.
void foldPeaks(__m128 largest, float* peaks) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, largest);
    for (unsigned lane = 0; lane < 4; ++lane) {
        peaks[lane % 2] = std::max(peaks[lane % 2], lanes[lane]);
    }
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
        std::size_t k = 0;
        if (used == 2) {
            __m128 largest = _mm_setzero_ps();
            __m128d running = _mm_set_pd(sums[1], sums[0]);
            for (; k + 2 <= frames; k += 2) {
                const __m128 x = finiteOrZero(_mm_loadu_ps(interleaved + 2 * k));
                largest = _mm_max_ps(magnitudes(x), largest);
                running = addSquares(running, x);
            }
            foldPeaks(largest, peaks);
            _mm_storel_pd(&sums[0], running);
            _mm_storeh_pd(&sums[1], running);
        }
        for (; k < frames; ++k) {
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
    std::size_t k = 0;
    if constexpr (std::is_same_v<Sample, float>) {
        if (useLeft && useRight) {
            // Four frames at a time within each stretch of the rings before they wrap, the
            // frames left over one at a time in lane 0 (the other lanes add +0 squares and
            // 0 magnitudes, which change nothing).
            __m128 largestLeft = _mm_setzero_ps();
            __m128 largestRight = _mm_setzero_ps();
            __m128d running = _mm_set_pd(sums[1], sums[0]);
            while (k < count) {
                const std::size_t end = k + std::min<std::size_t>(count - k, telemetryWaveLength - position);
                for (; k + 4 <= end; k += 4, position += 4) {
                    const __m128 l = finiteOrZero(_mm_loadu_ps(left + k));
                    const __m128 r = finiteOrZero(_mm_loadu_ps(right + k));
                    _mm_storeu_ps(image.waveLeft + position, l);
                    _mm_storeu_ps(image.waveRight + position, r);
                    largestLeft = _mm_max_ps(magnitudes(l), largestLeft);
                    largestRight = _mm_max_ps(magnitudes(r), largestRight);
                    running = addSquares(running, _mm_unpacklo_ps(l, r));
                    running = addSquares(running, _mm_unpackhi_ps(l, r));
                }
                for (; k < end; ++k, ++position) {
                    const __m128 l = finiteOrZero(_mm_load_ss(left + k));
                    const __m128 r = finiteOrZero(_mm_load_ss(right + k));
                    _mm_store_ss(image.waveLeft + position, l);
                    _mm_store_ss(image.waveRight + position, r);
                    largestLeft = _mm_max_ps(magnitudes(l), largestLeft);
                    largestRight = _mm_max_ps(magnitudes(r), largestRight);
                    const __m128d pair = _mm_cvtps_pd(_mm_unpacklo_ps(l, r));
                    running = _mm_add_pd(running, _mm_mul_pd(pair, pair));
                }
                if (position == telemetryWaveLength) {
                    position = 0;
                }
            }
            // Left peaks in lanes 0 and 2, right peaks in lanes 1 and 3.
            foldPeaks(_mm_unpacklo_ps(largestLeft, largestRight), peaks);
            foldPeaks(_mm_unpackhi_ps(largestLeft, largestRight), peaks);
            _mm_storel_pd(&sums[0], running);
            _mm_storeh_pd(&sums[1], running);
        }
    }
    for (; k < count; ++k) {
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
