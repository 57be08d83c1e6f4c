#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace norvik {

inline constexpr std::size_t telemetryWaveLength = 1024;

// One metering window as the processor sends it to the controller. The layout is a
// wire format (the data-exchange block is exactly this record), so every offset is
// fixed and checked below, and the targets are little-endian.
struct Telemetry {
    std::uint64_t frames;    // output frames since the monitor was prepared
    double sampleRate;       // Hz
    std::uint32_t channels;  // as given to prepare
    float inputPeak[2];      // linear
    float inputRms[2];
    float outputPeak[2];
    float outputRms[2];
    float attenuation;       // largest gain reduction of the window, dB, positive
    float waveLeft[telemetryWaveLength];   // newest output samples of channel 0, oldest first
    float waveRight[telemetryWaveLength];  // channel 1, zeros for mono
};

static_assert(std::endian::native == std::endian::little);
static_assert(std::is_standard_layout_v<Telemetry> && std::is_trivially_copyable_v<Telemetry>);
static_assert(sizeof(Telemetry) == 8248);
static_assert(offsetof(Telemetry, frames) == 0);
static_assert(offsetof(Telemetry, sampleRate) == 8);
static_assert(offsetof(Telemetry, channels) == 16);
static_assert(offsetof(Telemetry, inputPeak) == 20);
static_assert(offsetof(Telemetry, inputRms) == 28);
static_assert(offsetof(Telemetry, outputPeak) == 36);
static_assert(offsetof(Telemetry, outputRms) == 44);
static_assert(offsetof(Telemetry, attenuation) == 52);
static_assert(offsetof(Telemetry, waveLeft) == 56);
static_assert(offsetof(Telemetry, waveRight) == 4152);

// The record shown while no processor is sending: silence at 48000 Hz, two channels.
inline Telemetry neutralTelemetry() {
    Telemetry t{};
    t.sampleRate = 48000.0;
    t.channels = 2;
    return t;
}

} // namespace norvik
