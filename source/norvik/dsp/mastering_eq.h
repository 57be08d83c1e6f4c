#pragma once

#include "simd/dispatch.h"

#include <cstdint>

namespace norvik {

// Settings of one EQ band as the caller passes them.
struct Band {
    double frequency = 1000.0;  // Hz
    double gain = 0.0;          // dB
    double q = 1.0;
    bool enabled = true;
};

// One peaking band of one channel: a trapezoidal state-variable filter whose three
// coefficients glide towards their targets.
struct BandFilter {
    double g = 0.0;  // tan(pi f / fs)
    double k = 1.0;  // 1 / (Q A)
    double m = 0.0;  // (A^2 - 1) k, 0 while the band is inactive
    double targetG = 0.0;
    double targetK = 1.0;
    double targetM = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
};

// Four peaking bands (LOW, LOW MID, HIGH MID, HIGH) for one or two interleaved
// channels. Every change glides with a 20 ms one-pole smoother unless it is applied
// immediately, so band edits and switching never click. Bad arguments are clamped or
// ignored, non-finite audio becomes 0; nothing throws and process never allocates.
class MasteringEq {
public:
    static constexpr unsigned bandCount = 4;
    static constexpr unsigned maximumChannels = 2;

    MasteringEq();

    // A non-finite rate counts as 48000 Hz; the rate is clamped to 8000..384000 Hz and
    // the channel count to 1..2 (0 counts as 1). Sets every filter to its target at once
    // and clears all states.
    void prepare(double rate, unsigned channels);

    // Ignored for channel >= 2 or band >= 4. Non-finite values become the band's
    // defaults (frequency) or 0 dB and Q 1, then everything is clamped to the ranges of
    // the band's extras.
    void setChannelBand(unsigned channel, unsigned band, const Band& settings, bool immediate);

    // The same settings for both channels.
    void setBand(unsigned band, const Band& settings, bool immediate);

    // The global switch: while off, every band glides to an exact pass-through.
    void setEnabled(bool enabled, bool immediate);

    // Recomputes one filter's targets from its stored settings; ignored out of range.
    void target(unsigned channel, unsigned band, bool immediate);

    // Clears the integrators of all filters; coefficients stay.
    void reset();

    // In place, interleaved frames of the prepared channel count. A null buffer is
    // ignored.
    void process(float* interleaved, std::uint64_t frames);

    // a.process(aInterleaved, frames), then b.process(bInterleaved, frames), with the same
    // results bit for bit; above the reference level the channels of both equalisers run
    // side by side in one vector pass. a and b are distinct equalisers.
    static void processPair(MasteringEq& a, float* aInterleaved, MasteringEq& b, float* bInterleaved,
                            std::uint64_t frames);

    // Frames of four lanes (left, right, mid, side), in place: lanes 0 and 1 through the
    // two channels of stereo, lanes 2 and 3 through those of midSide, with the results that
    // stereo.process() and midSide.process() give for the same samples as interleaved pairs.
    // Both equalisers must be prepared for two channels.
    static void processFourLanes(MasteringEq& stereo, MasteringEq& midSide, float* lanes, std::uint64_t frames);

    // Magnitude of one band of channel 0 at a frequency, from its target coefficients.
    double response(unsigned band, double frequency) const;

    // The same for channel 0 (channel 0) or channel 1 (any other channel). A band
    // outside 0..3 answers 1, the level of a band that is not there; a non-finite
    // frequency answers NaN.
    double response(unsigned channel, unsigned band, double frequency) const;

    double preparedRate() const { return sampleRate; }
    unsigned preparedChannels() const { return channels; }
    bool isEnabled() const { return enabled; }

    // Stored settings and filter of a channel and band; indices out of range read the
    // last channel or band.
    const Band& settings(unsigned channel, unsigned band) const;
    const BandFilter& filter(unsigned channel, unsigned band) const;

private:
    void computeTargets(unsigned channel, unsigned band, bool immediate);
    // The scalar loop: the reference level, and the vector form's fallback.
    void processReference(float* interleaved, std::uint64_t frames);
    // The vector form of processPair (mastering_eq_lanes.cpp); either equaliser may be
    // absent (null, or with a null buffer).
    static void processLanes(simd::Level level, MasteringEq* a, float* aInterleaved, MasteringEq* b,
                             float* bInterleaved, std::uint64_t frames);
    // One run of at most 256 frames of four lanes from in to out: lane l through channel
    // channels[l] of eqs[l], the first `used` lanes kept. False (and nothing changed) when
    // the run needs the scalar loop.
    static bool runLanes(simd::Level level, MasteringEq* const* eqs, const unsigned* channels, unsigned used,
                         const float* in, float* out, std::size_t frames);

    BandFilter filters[maximumChannels][bandCount];
    Band bands[maximumChannels][bandCount];
    double sampleRate = 48000.0;
    double smoothing = 0.001;
    std::uint32_t channels = 2;
    bool enabled = true;
};

} // namespace norvik
