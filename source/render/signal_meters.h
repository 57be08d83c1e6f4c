#pragma once

#include "render/loudness_meter.h"
#include "render/meter_pipe.h"
#include "render/signal_trace.h"
#include "render/true_peak_meter.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace norvikrender {

// What the renderer reports about a signal: sample peak and true peak (linear, 1.0 is full
// scale), integrated loudness (LUFS) and loudness range (LU).
struct LevelFigures {
    double samplePeak = 0;
    double truePeak = 0;
    double integrated = -std::numeric_limits<double>::infinity();
    double range = 0;
};

// Which figures of a signal to measure: only those that are reported or searched on.
// Figures left out keep LevelFigures' defaults.
struct MeterChoice {
    bool peaks = true;     // sample and true peak
    bool loudness = true;  // integrated (and short-term) loudness
    bool range = true;     // loudness range (measured with the loudness)

    static MeterChoice nothing() { return {false, false, false}; }
    bool any() const { return peaks || loudness || range; }
};

// The chosen figures of LevelFigures for one signal, fed chunk by chunk. The true peak
// comes from our own 4x meter (TruePeakMeter) and nowhere else, the loudness from
// libebur128; the summary, the loudness target search and the batch table all read them
// from here. The meters run on a thread of their own (MeterPipe); the readings wait for
// what has been handed in. With nothing chosen, feeding costs nothing. Given a column
// grid, the same meters also collect the signal's series for a report (SignalTrace; the
// figures are then all measured), which change none of the figures.
class SignalMeters {
public:
    SignalMeters(int sampleRate, int channels, MeterChoice choice = {}, const ColumnGrid* series = nullptr);

    void process(const double* interleaved, std::size_t frames);
    // The same for the first `frames` frames of chunk, handed over with its buffer: chunk
    // comes back as a free buffer of the same size, its contents unspecified.
    void handOver(std::vector<double>& chunk, std::size_t frames);

    // The figures of everything processed; call once, at the end.
    LevelFigures finish();
    // The series, once finished (empty without a column grid).
    const SignalSeries& series() const { return collected; }

    // Short-term loudness of what has been processed so far (needs the loudness chosen).
    double shortTerm();

private:
    void measure(const double* interleaved, std::size_t frames);

    std::unique_ptr<TruePeakMeter> peaks;
    std::unique_ptr<LoudnessMeter> loudness;
    std::unique_ptr<SignalTrace> trace;
    SignalSeries collected;
    std::unique_ptr<MeterPipe> pipe; // last: stops before the meters go
};

} // namespace norvikrender
