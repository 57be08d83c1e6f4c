#pragma once

#include "ambrel/legacy_fir.h"
#include "simd/dispatch.h"

#include <cstdint>
#include <vector>

namespace ambrel {

// Converts one mono stream by 2:1 (upsampler) or 1:2 (downsampler) with the legacy
// polyphase windowed-sinc filter. Each call of process() is a whole number of groups;
// only the input history carries over from one call to the next.
class LegacyResampler {
public:
    LegacyResampler() = default;
    LegacyResampler(const LegacyResampler&) = default;
    LegacyResampler& operator=(const LegacyResampler&) = default;
    // A moved-from resampler is unprepared again, so that it refuses to run on
    // buffers it no longer owns.
    LegacyResampler(LegacyResampler&& other) noexcept;
    LegacyResampler& operator=(LegacyResampler&& other) noexcept;

    // rate is the lower of the two rates. Throws std::invalid_argument with the
    // reconstruction-rate message unless 8000 <= rate <= 384000. Clears the history.
    void prepare(double rate, bool up);

    // Returns the number of samples written: 2 * inputCount up, ceil(inputCount / 2) down.
    // Throws std::logic_error("resampler not prepared"), then
    // std::length_error("resampler output capacity"), then
    // std::invalid_argument("null audio") for a missing buffer with samples to move.
    // Allocates nothing; a throw changes nothing.
    std::uint64_t process(const float* input, std::uint64_t inputCount, float* output,
                          std::uint64_t outputCapacity);

    // Convenience form that allocates its result; not for the audio thread.
    std::vector<float> process(const std::vector<float>& input);

    // Refills the history with zeros.
    void clearHistory();

    std::uint32_t upFactor() const { return upFactor_; }
    std::uint32_t downFactor() const { return downFactor_; }
    // Length of each phase filter and of the history; 0 before prepare().
    std::uint64_t taps() const { return taps_; }
    const std::vector<std::vector<float>>& phases() const { return phases_; }

    // Outputs since prepare() whose rounding the vector sums could not decide, so that the
    // extended-precision sum computed them (legacy_fir.h); for tests and measurements.
    std::uint64_t extendedSums() const { return extendedSums_; }

private:
    // Input samples handled per pass over the linear working window.
    static constexpr std::uint64_t chunkInputs = 2048;
    // Shorter runs of outputs per phase take the extended sum directly: the vector sums
    // work in groups of 32 outputs, and below about 16 the padding costs more than it saves.
    static constexpr std::uint64_t shortestVectorRun = 16;

    void runChunk(simd::Level level, const float* input, std::uint64_t count, float* output);

    std::uint32_t upFactor_ = 0;
    std::uint32_t downFactor_ = 0;
    std::uint64_t taps_ = 0;
    std::uint64_t position_ = 0;  // next write slot, which is also the oldest sample
    std::vector<float> history_;
    std::vector<std::vector<float>> phases_;
    // Scratch: the history in age order followed by one chunk of input, so that every
    // output's taps meet one contiguous run of samples. Sized by prepare().
    std::vector<float> window_;
    // The phases and the window as the vector sums read them; sized by prepare().
    std::vector<FirPhase> firPhases_;
    FirWindow firWindow_;
    std::uint64_t extendedSums_ = 0;
};

} // namespace ambrel
