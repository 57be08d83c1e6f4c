#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace norvikrender {

// Loudness of interleaved audio by EBU R128 / ITU-R BS.1770, measured by libebur128:
// integrated loudness (gated, LUFS), short-term loudness and, when asked for, loudness range
// (LU). Channels are weighted as the standard weighs left and right; a mono file is one
// channel of weight 1, so a full-scale 1 kHz sine reads -3.01 LUFS in mono and 0.00 LUFS on
// both channels of a stereo file.
//
// The meter measures in process() itself; SignalMeters and the search's meters run it on a
// thread of their own (MeterPipe). The cost is libebur128's: its K-weighting filter, and
// sums of squares over the gating blocks (each sample four times) and, for the loudness
// range only, over the short-term blocks (three times more).
class LoudnessMeter {
public:
    struct Options {
        bool range = true; // also the loudness range
    };

    // Throws std::bad_alloc when libebur128 cannot set up (it takes every rate and channel
    // count the renderer accepts).
    LoudnessMeter(int sampleRate, int channels, Options options);
    LoudnessMeter(int sampleRate, int channels) : LoudnessMeter(sampleRate, channels, Options{}) {}
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Non-finite samples count as silence, as the plug-in reads them. libebur128 gives the
    // same figures however the frames are split between calls.
    void process(const double* interleaved, std::size_t frames);

    // Integrated loudness in LUFS; -inf when no block passes the absolute gate (-70 LUFS).
    double integrated() const;
    // Loudness range in LU (0 for audio shorter than a short-term block of 3 s, and when
    // not asked for).
    double range() const;
    // Short-term loudness: of the last shortTermSeconds, ungated, in LUFS (-inf for silence).
    double shortTerm() const;
    static constexpr double shortTermSeconds = 3;
    // Loudness of the last sampleRate * milliseconds / 1000 frames (milliseconds at most
    // the short-term 3000), ungated, in LUFS (-inf for silence).
    double windowLoudness(unsigned milliseconds) const;

private:
    struct State; // libebur128's state
    std::unique_ptr<State> state;
    int channels;
    Options options;
    std::vector<double> clean;
    std::vector<float> narrow;
};

} // namespace norvikrender
