#pragma once

#include "render/true_peak_kernels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace norvikrender {

// Sample peak and 4x-oversampled true peak of interleaved audio, per file.
//
// The true peak is the largest magnitude of the signal interpolated to four times the rate
// by a 4-phase polyphase windowed-sinc filter (16 taps per phase, Kaiser window). One phase
// is the identity, so the true peak never reads below the sample peak.
//
// The meter works on blocks of each channel. The identity phase is taken as the samples
// themselves (its other taps are zero but for rounding, below 1e-15 of the peak). The three
// interpolating phases are filtered only where they could raise the reading: an output's
// magnitude is at most the largest sum of a phase's tap magnitudes (`gain`) times the
// largest sample in its window, so a stretch of 32 outputs whose window's largest sample
// times gain stays at or below the peak found so far cannot raise it and is left out.
// What is filtered is filtered exactly as one output at a time would be (the vector forms
// of true_peak_kernels.h, chosen at run time, sum in the same order), so the reading is
// the largest magnitude of every phase of every sample, bit for bit, whatever is skipped.
class TruePeakMeter {
public:
    static constexpr int phases = 4;
    static constexpr int tapsPerPhase = 16;

    explicit TruePeakMeter(int channels);

    // Non-finite samples count as silence.
    void process(const double* interleaved, std::size_t frames);
    // Runs the interpolator past the last sample so that peaks in its final taps count.
    void flush();

    double samplePeak() const { return sample; }
    double truePeak() const { return std::max(earlier, truth); }

    // Windows, for a report's series over time: windowPeak() reads the true peak of what
    // was processed since the last startWindow() (with the flush when it follows), by the
    // same filter and the same rule of what to leave out, now against the window's peak
    // so far. The file's readings stay what they are without windows, bit for bit.
    void startWindow();
    double windowPeak() const { return truth; }

    // The phase whose only (non-rounding) tap is the centre sample.
    static constexpr int identityPhase = phases - 1;

    using Kernel = std::array<std::array<double, tapsPerPhase>, phases>;
    // The interpolator's taps: phase p's output at sample n sums kernel[p][k] * x[n - k].
    static const Kernel& taps();

private:
    static constexpr std::size_t history = tapsPerPhase - 1;
    static constexpr std::size_t blockFrames = 2048;
    // Outputs whose window is tested as one (at least `history`, so that a stretch's window
    // lies within it and the stretch before it).
    static constexpr std::size_t stretchFrames = 32;

    // Meters the block now in line (after its history) of one channel.
    void meterLine(const double* line, std::size_t frames, truepeak::PeakForm interpolatedPeak);

    int channels;
    const Kernel& kernel;
    // The interpolating phases' taps, one row per phase, as the kernels take them.
    std::array<double, identityPhase * tapsPerPhase> interpolating{};
    // The largest sum of tap magnitudes of an interpolating phase, with room for rounding:
    // |computed output| <= gain * the largest |input| in its window.
    double gain = 0;
    // Per channel: the last `history` samples, then the block being metered.
    std::vector<std::vector<double>> lines;
    double sample = 0;
    double truth = 0;   // the true peak so far (of the window, once windows are in use)
    double earlier = 0; // the true peak of the windows before it
};

// Linear magnitude in dB (relative to full scale 1.0); -inf for 0.
double decibels(double magnitude);

} // namespace norvikrender
