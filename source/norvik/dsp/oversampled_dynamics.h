#pragma once

#include "ambrel/diagnostics.h"
#include "ambrel/parameters.h"
#include "ambrel/processor.h"
#include "norvik/dsp/oversampling_filter.h"
#include "norvik/dsp/oversampling_term_plan.h"
#include "simd/dispatch.h"

#include <array>
#include <cstdint>
#include <vector>

namespace norvik {

// The legacy limiter core run at 1x, 2x and 4x the host rate. Three complete paths are
// always prepared and fed the same parameters, so the owner can cross-fade from one
// factor to another while both run. Each path's alignment delays bring it, in HARD and
// in SOFT mode alike, to one common latency.
//
// A factor argument selects a path through pathIndex(). Nothing here throws: bad
// arguments are clamped or ignored and non-finite samples become 0. process(), align(),
// setRaw(), reset() and resetMeters() never allocate. Audio thread only, no locking.
class OversampledDynamics {
public:
    static constexpr std::uint64_t largestBlock = 8192;
    static constexpr unsigned maximumChannels = 2;
    static constexpr unsigned pathCount = 3;
    // The core's SOFT upsampler rounds its sums to single precision: samples near the top
    // of the float range overflow there and leave the detector at infinity, muting the path
    // for good (and NaN reaches the output). Bounded to +-1e30 (+600 dBFS), far above any
    // real signal, every product inside the core stays finite.
    static constexpr float coreInputLimit = 1e30f;

    struct Path {
        ambrel::Processor core;
        std::uint32_t factor = 1;  // running factor; below the nominal one at high rates
        FilterTaps upTaps{};       // downTaps * factor, for the zero-stuffed input
        FilterTaps downTaps{};     // unit DC gain
        std::array<FilterHistory, maximumChannels> upHistory{};
        std::array<FilterHistory, maximumChannels> downHistory{};
        std::array<std::uint32_t, maximumChannels> upPosition{};    // next write slot
        std::array<std::uint32_t, maximumChannels> downPosition{};  // next write slot
        std::vector<float> oversampled;  // factor * block * channels; empty at factor 1
        std::vector<float> softDelay;    // softAlignment frames
        std::vector<float> padDelay;     // padding frames
        std::uint32_t softAlignment = 0;  // HARD output waits this long to match SOFT
        std::uint32_t padding = 0;        // waits this long to match the slowest path
        std::uint32_t softPosition = 0;
        std::uint32_t padPosition = 0;
        std::uint32_t latency = 0;  // own latency in host frames, before padding
        // The vector forms' terms: per interpolator phase, and the decimator's.
        std::array<TermPlan, 4> upPlans{};
        TermPlan downPlan{};
        // Their scratch (empty at factor 1): the interpolator's input per channel with the
        // history it reads, its output per lane (phase and channel), the decimator's input
        // split by phase and channel with its history, and its output per channel.
        std::vector<float> channelInput;
        std::vector<float> interpolated;
        std::vector<float> phaseInput;
        std::vector<float> decimated;
        // Outputs of the vector filters that their kept terms could not decide, summed in
        // full since prepare(); for tests and measurements.
        std::uint64_t fullSums = 0;
    };

    // 4 -> 2, 2 -> 1, any other factor -> 0.
    static unsigned pathIndex(unsigned factor);

    // The path's interpolation and decimation taps for its running factor; nothing at
    // factor 1.
    static void design(Path& path);

    // Rebuilds all three paths for a rate of 8000..384000 Hz, 1 or 2 channels (0 counts
    // as 1, more as 2) and blocks of up to maximumBlock frames (clamped to 1..8192), and
    // gives every core the raw parameters. A rate that is not finite or outside that
    // range is refused: false, and nothing changes.
    bool prepare(double rate, unsigned channels, std::uint64_t maximumBlock, const ambrel::RawParameters& raw);

    // On all three cores; an ID of 10 or more is ignored.
    void setRaw(ambrel::Parameter p, int value);

    // One interleaved block through the selected path, cut to the prepared block size.
    // The output of every path stays within the output ceiling: an oversampled path
    // clips its decimated output at the value the core's own clip produces. Only the
    // legacy dither, when on, may add its noise beyond it at 1x; the owner's last clip
    // (at ceiling()) takes that off. input and output may be the same buffer. Null
    // buffers, and calls before prepare(), do nothing.
    void process(unsigned factor, const float* input, float* output, std::uint64_t frames);

    // Passes one output frame of the selected path through its alignment delays, in
    // place: the HARD/SOFT delay unless soft, then the padding. Only the first count
    // samples move (at most the channel count), but the delays advance by one frame on
    // every call, even for count 0, so that they stay in step with the audio.
    void align(unsigned factor, float* frame, unsigned count, bool soft);

    // align() for `frames` consecutive interleaved frames of every channel, in place: the
    // same delays, advanced by frames.
    void alignBlock(unsigned factor, float* interleaved, std::size_t frames, bool soft);

    // Clears the running state of every path, or of the selected path only.
    void reset();
    void reset(unsigned factor);

    // Meters of all three cores.
    void resetMeters();

    const ambrel::Diagnostics& diagnostics(unsigned factor) const;
    // The magnitude the selected path's clip holds its output to: the core's
    // single-precision ceiling for the parameters of its last block.
    float ceiling(unsigned factor) const;
    unsigned softAlignment(unsigned factor) const;
    unsigned padding(unsigned factor) const;
    // The latency of every path after padding: the largest own latency.
    unsigned latency() const { return latency_; }
    unsigned channels() const { return channels_; }
    std::uint64_t maximumBlock() const { return maximumBlock_; }
    const Path& path(unsigned factor) const { return paths_[pathIndex(factor)]; }

private:
    static void resetPath(Path& path);
    template <std::size_t Channels>
    static void interpolate(Path& path, const float* input, std::size_t frames);
    template <std::size_t Channels>
    static void decimate(Path& path, float* output, std::size_t frames);
    // The same filters in vector form, bit for bit (oversampled_dynamics_vector.cpp).
    void prepareVectorForms(Path& path);
    void interpolateVector(simd::Level level, Path& path, const float* input, std::size_t frames);
    void decimateVector(simd::Level level, Path& path, float* output, std::size_t frames);
    // Clips decimated output at the core's ceiling.
    static void holdCeiling(const Path& path, float* output, std::size_t samples);

    std::array<Path, pathCount> paths_;
    std::uint32_t channels_ = 1;
    std::uint32_t latency_ = 0;
    std::uint64_t maximumBlock_ = 0;
};

} // namespace norvik
