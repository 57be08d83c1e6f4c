#pragma once

#include "norvik/dsp/telemetry.h"

#include <cstddef>
#include <cstdint>

namespace norvik {

// Gathers input and output levels, the largest gain reduction and the last 1024 output
// samples per channel on the audio thread, and condenses them into one Telemetry record
// for every window of about 1/30 s of output. Nothing here allocates.
class OutputMonitor {
public:
    OutputMonitor();

    // Clears everything and starts counting frames from 0. The window is the integer
    // part of rate / 30 frames, at least 1 (also for a rate that is not a positive
    // finite number) and at most 2^32 - 1.
    void prepare(double rate, unsigned channels);

    void beginBlock() {}

    // One input frame; non-finite values count as 0.
    void input(double left, double right);

    // One gain observation; non-finite gains are ignored, others clamped to 1e-12..1.
    void observeGain(double gain);

    // input() for `frames` interleaved frames of `channels` (1 or 2; one channel gives a
    // silent right), with the same sums in the same order.
    void inputBlock(const float* interleaved, unsigned channels, std::size_t frames);

    // One output frame; true when it completed a window.
    bool output(double left, double right);

    // output() frame after frame for up to `frames` frames of two planar channels (a null
    // right is silent), stopping after a frame that completes a window: returns the frames
    // taken, and completed tells whether the last of them completed a window.
    std::size_t outputRun(const float* left, const float* right, std::size_t frames, bool& completed);
    std::size_t outputRun(const double* left, const double* right, std::size_t frames, bool& completed);

    // The record of the window just completed; starts a new window. The attenuation is
    // the larger of the observed gain reduction and the argument; a non-finite argument
    // counts as 0 so that it never reaches the record.
    Telemetry frame(float attenuation);

    // Starts a new window without building a record.
    void discardWindow();

private:
    template <class Sample>
    std::size_t outputSamples(const Sample* left, const Sample* right, std::size_t frames, bool& completed);

    Telemetry image{};  // running store: frames, rate, channels, peaks and the two rings
    double sumSquares[4]{};  // input 0, input 1, output 0, output 1
    std::uint32_t ringPosition = 0;
    std::uint32_t windowCount = 0;
    std::uint32_t windowLength = 1600;
    std::uint32_t inputCount = 0;
    std::uint32_t outputCount = 0;
    double minimumGain = 1.0;
};

} // namespace norvik
