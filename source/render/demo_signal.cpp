#include "render/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace norvikrender {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// A small linear congruential generator: the same noise on every platform.
class Noise {
public:
    double next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0 * 2 - 1;
    }

private:
    std::uint64_t state = 0x4E4F52564Bull;
};

double midiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A few harmonics of a sawtooth: bright but band-limited at any rate used.
double saw(double phase, int harmonics) {
    double sum = 0;
    for (int h = 1; h <= harmonics; ++h)
        sum += std::sin(twoPi * h * phase) / h;
    return sum * 0.55;
}

} // namespace

std::vector<double> demoSignal(int sampleRate, double seconds) {
    const auto frames = static_cast<std::size_t>(std::max(0.0, seconds) * sampleRate);
    std::vector<double> out(frames * 2, 0.0);
    const double rate = sampleRate;
    const double beat = 0.5; // 120 beats per minute
    const double bar = 4 * beat;
    // A minor, F major, C major, G major: bass roots and pad chords (MIDI notes).
    const int roots[4] = {33, 29, 36, 31};
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};

    Noise noise;
    double hatState = 0;
    double kickPhase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = i / rate;
        const int barIndex = static_cast<int>(t / bar);
        const int chord = barIndex % 4;
        const double inBeat = std::fmod(t, beat);
        const int beatIndex = static_cast<int>(std::fmod(t, bar) / beat);
        // Bar 3 of every 4 is a break (pad and bass only, quieter); the last two seconds swell.
        const bool breakBar = barIndex % 4 == 2;
        const double swell = t > seconds - 2 ? 1.0 + 0.35 * (t - (seconds - 2)) / 2 : 1.0;

        double left = 0, right = 0;
        const double white = noise.next();

        if (!breakBar) {
            // Kick: a falling sine with a fast decay.
            const double kickFrequency = 45 + 90 * std::exp(-inBeat * 30);
            kickPhase += kickFrequency / rate;
            const double kick = 0.95 * std::sin(twoPi * kickPhase) * std::exp(-inBeat * 7);
            left += kick;
            right += kick;
            // Snare on beats 2 and 4: a tone and a noise burst.
            if (beatIndex % 2 == 1) {
                const double snare = 0.45 * std::exp(-inBeat * 18) * (0.6 * white + 0.4 * std::sin(twoPi * 190 * inBeat));
                left += snare;
                right += snare * 0.9;
            }
            // Hats on every eighth: high-passed noise, panned right.
            const double inEighth = std::fmod(t, beat / 2);
            const double hat = 0.22 * std::exp(-inEighth * 60) * (white - hatState);
            hatState = white;
            left += hat * 0.6;
            right += hat;
        }

        const double bassLevel = breakBar ? 0.18 : 0.42;
        const double bass = bassLevel * saw(midiFrequency(roots[chord]) * t, 6) * (1 - 0.5 * std::exp(-inBeat * 10));
        left += bass;
        right += bass;

        // Pad: each chord note slightly detuned between the two sides.
        for (int n = 0; n < 3; ++n) {
            const double f = midiFrequency(chords[chord][n]);
            left += 0.09 * saw(f * 0.998 * t, 4);
            right += 0.09 * saw(f * 1.002 * t, 4);
        }

        out[2 * i] = left * swell;
        out[2 * i + 1] = right * swell;
    }

    double peak = 0;
    for (double x : out)
        peak = std::max(peak, std::abs(x));
    if (peak > 0) {
        const double gain = std::pow(10.0, -0.2 / 20) / peak;
        for (double& x : out)
            x *= gain;
    }
    return out;
}

MemoryReader::MemoryReader(std::vector<double> interleaved, int sampleRate, int channels, AudioFormat format)
    : samples(std::move(interleaved)) {
    fileInfo.sampleRate = sampleRate;
    fileInfo.channels = channels;
    fileInfo.frames = channels > 0 ? static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels)) : 0;
    fileInfo.format = format;
}

std::int64_t MemoryReader::read(double* interleaved, std::int64_t frames) {
    const auto channels = static_cast<std::size_t>(fileInfo.channels);
    const std::size_t available = (samples.size() - next) / channels;
    const std::size_t count = std::min(available, static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)));
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(next), count * channels, interleaved);
    next += count * channels;
    return static_cast<std::int64_t>(count);
}

} // namespace norvikrender
