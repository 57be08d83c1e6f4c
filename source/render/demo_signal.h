#pragma once

#include "render/audio_file.h"

#include <vector>

namespace norvikrender {

constexpr int demoSampleRate = 44100;
constexpr double demoSeconds = 8.0;

// The built-in demo: a synthetic, loud and dynamic stereo mix (kick, snare, hats, bass and
// a chord pad at 120 beats per minute, with a quiet break and a loud ending), generated in
// code and normalised to a sample peak of -0.2 dBFS. The same arguments always give the
// same samples. Interleaved stereo.
std::vector<double> demoSignal(int sampleRate, double seconds);

// An AudioReader over interleaved samples held in memory (the demo, or tests).
class MemoryReader final : public AudioReader {
public:
    MemoryReader(std::vector<double> interleaved, int sampleRate, int channels, AudioFormat format);
    std::int64_t read(double* interleaved, std::int64_t frames) override;

private:
    std::vector<double> samples;
    std::size_t next = 0;
};

} // namespace norvikrender
