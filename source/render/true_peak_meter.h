#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace norvikrender {

// Sample peak and 4x-oversampled true peak of interleaved audio, per file.
//
// The true peak is the largest magnitude of the signal interpolated to four times the rate
// by a 4-phase polyphase windowed-sinc filter (16 taps per phase, Kaiser window). One phase
// is the identity, so the true peak never reads below the sample peak.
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
    double truePeak() const { return truth; }

private:
    void push(int channel, double x);

    int channels;
    std::array<std::array<double, tapsPerPhase>, phases> kernel{};
    // Per channel, the newest tapsPerPhase samples twice in a row, so a window is contiguous.
    std::vector<double> history;
    std::vector<int> position;
    double sample = 0;
    double truth = 0;
};

// Linear magnitude in dB (relative to full scale 1.0); -inf for 0.
double decibels(double magnitude);

} // namespace norvikrender
