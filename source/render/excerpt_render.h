#pragma once

#include "render/audio_file.h"
#include "render/loudness_meter.h"
#include "render/loudness_target.h"
#include "render/meter_pipe.h"
#include "render/render_loop.h"
#include "render/true_peak_meter.h"

#include <memory>

namespace norvikrender {

// The input of a search pass that renders excerpts: for each excerpt its pre-roll and its
// measured frames, one after the other, read from a seekable reader.
class ExcerptReader final : public AudioReader {
public:
    ExcerptReader(std::unique_ptr<AudioReader> source, std::vector<Excerpt> excerpts);
    std::int64_t read(double* interleaved, std::int64_t frames) override;

private:
    std::unique_ptr<AudioReader> source;
    std::vector<Excerpt> excerpts;
    std::size_t current = 0;
    std::int64_t leftInCurrent = -1; // -1: not yet positioned
};

// The meters of a search pass: integrated loudness over the measured frames (the whole
// output, or each excerpt's measured part without its pre-roll) and their true peak, the
// true peak metered per excerpt so that the jump from one excerpt to the next reads as
// no peak. They measure on a thread of their own (MeterPipe) while the pass renders.
class ExcerptSink final : public RenderSink {
public:
    // Measures everything (the whole file).
    ExcerptSink(int sampleRate, int channels);
    // Measures the excerpts' measured frames, in the order ExcerptReader delivers them.
    ExcerptSink(int sampleRate, int channels, std::vector<Excerpt> excerpts);

    bool take(std::vector<double>& chunk, std::int64_t frames) override;
    Measurement finish();

private:
    // The next frames of the output, on the pipe's thread.
    void measure(const double* interleaved, std::int64_t frames);
    void closeExcerpt();

    int channels;
    std::vector<Excerpt> excerpts;
    LoudnessMeter loudness;
    std::unique_ptr<TruePeakMeter> peaks;
    double truePeak = 0;
    std::int64_t position = 0; // output frames so far
    std::size_t current = 0;   // the excerpt `position` lies in
    std::int64_t excerptStart = 0;
    MeterPipe pipe; // last: stops before the meters go
};

} // namespace norvikrender
