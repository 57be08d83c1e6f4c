#pragma once

#include "render/audio_file.h"

#include <memory>
#include <vector>

namespace norvikrender {

constexpr int demoSampleRate = 44100;

// The built-in demo: a synthetic, loud and dynamic stereo mix (kick, snare, hats, bass and
// a chord pad at 120 beats per minute, with a quiet break and a loud ending), generated in
// code and normalised to a sample peak of -0.2 dBFS. The same arguments always give the
// same samples. Interleaved stereo.
std::vector<double> demoSignal(int sampleRate, double seconds);

// The demo as an AudioReader (stereo, 24-bit WAV as its nominal format), generated as it
// is read: any length costs only a block of memory.
class DemoReader final : public AudioReader {
public:
    DemoReader(int sampleRate, double seconds);
    ~DemoReader() override;
    std::int64_t read(double* interleaved, std::int64_t frames) override;

private:
    struct State;
    std::unique_ptr<State> state;
    std::int64_t produced = 0;
};

} // namespace norvikrender
