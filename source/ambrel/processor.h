#pragma once

#include "ambrel/diagnostics.h"
#include "ambrel/filtered_dither.h"
#include "ambrel/gain_law.h"
#include "ambrel/legacy_resampler.h"
#include "ambrel/parameters.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ambrel {

// The legacy limiter core: input trims, an optional soft-knee stage at twice the rate
// (SOFT), the 50:1 main stage, make-up gain, the ceiling clip, optional filtered dither
// and metering, on one or two interleaved channels. prepare() sizes every buffer; after
// that nothing here allocates. Not thread-safe: one thread drives it.
class Processor {
public:
    static constexpr std::uint64_t largestBlock = 1048576;

    Processor();
    Processor(const Processor&) = default;
    Processor& operator=(const Processor&) = default;
    // Moves take the buffers and copy everything else; the source is left unprepared
    // so that it cannot run on buffers it no longer has.
    Processor(Processor&& other) noexcept;
    Processor& operator=(Processor&& other) noexcept;

    // Throws std::invalid_argument, checked in this order: "channels" (not 1 or 2),
    // "maximum frames" (not 1..1048576), the reconstruction-rate message. A failure
    // leaves the processor as it was.
    void prepare(double rate, unsigned channels, std::uint64_t maximumFrames);

    // Clamps to the parameter's range and marks the coefficients for recomputation;
    // every call restarts both detectors at the next block, even with an unchanged value.
    // Throws std::out_of_range("parameter ID").
    void setRaw(Parameter p, int value);
    int raw(Parameter p) const;
    // fromNormalized() (with its exceptions), then setRaw().
    void setNormalized(Parameter p, double normalized);
    const RawParameters& parameters() const { return parameters_; }

    // Recomputes the coefficients and zeroes both envelopes.
    void updateCoefficients();
    // Brings pending parameter changes in, zeroes envelopes and meters. Resampler
    // histories and the dither keep running.
    void reset();
    // Refills the four resampler histories with zeros, so that SOFT mode forgets the
    // audio of earlier blocks; for owners that restart a core after a pause. Allocates
    // nothing.
    void clearResamplerHistories();
    void resetMeters();

    // Processes frames interleaved frames in place. Checks before touching anything:
    // std::logic_error("prepare must be called"); no frames -> nothing;
    // std::invalid_argument("null audio"); std::length_error("audio block exceeds
    // prepared capacity"); std::invalid_argument("finite audio required").
    void process(float* interleaved, std::uint64_t frames);

    // 16-bit entry: samples / 32768 in, truncated and clamped back. Checks:
    // std::logic_error("prepare must be called"); no frames -> nothing;
    // std::invalid_argument("null audio"); std::length_error("PCM block exceeds
    // prepared capacity").
    void processPcm16(std::int16_t* interleaved, std::uint64_t frames);

    const Diagnostics& diagnostics() const { return diagnostics_; }
    const Coefficients& coefficients() const { return coefficients_; }
    double sampleRate() const { return sampleRate_; }
    unsigned channels() const { return channels_; }
    std::uint64_t maximumFrames() const { return maximumFrames_; }
    bool prepared() const { return prepared_; }
    const LegacyResampler& upsampler(unsigned channel) const { return upsamplers_.at(channel); }
    const LegacyResampler& downsampler(unsigned channel) const { return downsamplers_.at(channel); }
    // Envelope steps whose prediction missed since prepare (envelope_chains.h; 0 below fma).
    std::uint64_t missedEnvelopePredictions() const { return missedEnvelopePredictions_; }

private:
    // The block after validation and coefficient update, as the legacy code wrote it: the
    // reference level (processor.cpp).
    void processReference(float* buffer, std::size_t n);
    void softKneeStage(std::array<float*, 2> work, std::size_t length);
    void mainStage(std::array<float*, 2> work, std::size_t length, bool soft);

    // The same block, bit for bit, with each stage split into a vector pass for the detector
    // levels, the sample-by-sample envelope and gain law, and a vector pass applying the
    // gains (processor_vector.cpp).
    template <unsigned Channels>
    void processVector(float* buffer, std::size_t n);
    static bool allFinite(const float* samples, std::size_t count);
    template <unsigned Channels, bool Soft>
    void vectorStage(std::array<float*, 2> work, std::size_t length, bool trimmed);
    template <unsigned Channels>
    void vectorSoftStages(std::array<float*, 2> work, std::size_t length);

    // One stage's share of the scratch below: per channel the stage's input samples in
    // double, per sample the detector level (then the envelope) and the stage gain. The
    // passes take samples [begin, end) of a block.
    struct StageScratch {
        std::array<double*, 2> samples;
        double* levels;
        double* gains;
    };
    StageScratch stageScratch(unsigned which);
    template <unsigned Channels>
    void stageInputs(std::array<float*, 2> work, std::size_t begin, std::size_t end, bool trimmed,
                     const StageScratch& scratch);
    template <unsigned Channels, bool Soft>
    void gainsAndOutputs(std::array<float*, 2> work, std::size_t begin, std::size_t end,
                         const StageScratch& scratch);
    template <unsigned Channels, bool Soft>
    void stageGainPairs(std::size_t begin, std::size_t end, const StageScratch& scratch);

    RawParameters parameters_;
    double sampleRate_ = 44100.0;
    unsigned channels_ = 1;
    Coefficients coefficients_{};
    Diagnostics diagnostics_;
    std::array<LegacyResampler, 2> upsamplers_;
    std::array<LegacyResampler, 2> downsamplers_;
    FilteredDither dither_;
    bool dirty_ = true;
    bool prepared_ = false;
    std::uint64_t maximumFrames_ = 0;
    std::uint64_t missedEnvelopePredictions_ = 0;
    std::array<std::vector<float>, 2> channelBuffers_;
    std::array<std::vector<float>, 2> oversampledBuffers_;
    std::vector<std::array<float, 2>> gains_;
    std::vector<float> pcmBuffer_;
    // Scratch of the vector stages, 4 x maximumFrames each: two stages' StageScratch, as the
    // soft mode runs its two stages side by side.
    std::array<std::vector<double>, 2> stageSamples_;
    std::vector<double> stageLevels_;
    std::vector<double> stageGains_;
};

} // namespace ambrel
