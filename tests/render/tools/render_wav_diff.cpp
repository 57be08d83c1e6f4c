// Compares two audio files sample by sample: render_wav_diff A B TOLERANCE [CEILING]. Exit
// code 0 when both have the same container, sample format, rate, channels and length and no
// sample differs by more than TOLERANCE; 1 otherwise; 2 when a file cannot be read or an
// argument is wrong.
//
// With CEILING (an "Output Ceiling" in dB on its 0.01 dB grid, e.g. -0.30), A's samples are
// first clipped at the plug-in's ceiling for it, the single-precision 10^(dB / 20) its gain
// law derives: B must then be A with nothing changed but the samples over the ceiling
// (scripts/compare-renders.sh checks a dithered render against one made before the last
// clip was added that way).
#include "render/audio_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool readAll(const char* name, norvikrender::AudioFileInfo& info, std::vector<double>& samples) {
    std::string error;
    auto reader = norvikrender::openAudioReader(name, error);
    if (!reader) {
        std::fprintf(stderr, "render_wav_diff: %s: %s\n", name, error.c_str());
        return false;
    }
    info = reader->info();
    samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    return reader->read(samples.data(), info.frames) == info.frames;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: render_wav_diff A B TOLERANCE [CEILING]\n");
        return 2;
    }
    norvikrender::AudioFileInfo a, b;
    std::vector<double> x, y;
    if (!readAll(argv[1], a, x) || !readAll(argv[2], b, y))
        return 2;
    const auto format = [](const norvikrender::AudioFileInfo& info) {
        return norvikrender::containerName(info.format.container) + " " +
               (info.otherSample ? std::string("other samples") : norvikrender::sampleFormatName(info.format.sample));
    };
    if (format(a) != format(b)) {
        std::printf("different formats: %s against %s\n", format(a).c_str(), format(b).c_str());
        return 1;
    }
    if (argc == 5) {
        // The gain law's ceiling: pow(10, hundredths * 0.0005) in double, rounded to float.
        const double hundredths = std::round(std::atof(argv[4]) * 100);
        const auto ceiling = static_cast<double>(static_cast<float>(std::pow(10.0, hundredths * 0.0005)));
        std::size_t clipped = 0;
        for (double& v : x) {
            if (std::abs(v) > ceiling) {
                v = std::copysign(ceiling, v);
                ++clipped;
            }
        }
        std::printf("%zu samples of %s over the ceiling %.9g\n", clipped, argv[1], ceiling);
    }
    if (a.sampleRate != b.sampleRate || a.channels != b.channels || a.frames != b.frames) {
        std::printf("different shapes: %d Hz %d ch %lld frames against %d Hz %d ch %lld frames\n", a.sampleRate,
                    a.channels, static_cast<long long>(a.frames), b.sampleRate, b.channels,
                    static_cast<long long>(b.frames));
        return 1;
    }
    double largest = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = std::abs(x[i] - y[i]);
        if (!(d <= largest)) {
            largest = d;
            at = i;
        }
    }
    const double tolerance = std::atof(argv[3]);
    std::printf("%s, %lld frames, largest difference %.3g at sample %zu (tolerance %.3g)\n", format(a).c_str(),
                static_cast<long long>(a.frames), largest, at, tolerance);
    return largest <= tolerance ? 0 : 1;
}
