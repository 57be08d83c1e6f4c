#pragma once

#include "render/column_grid.h"
#include "render/loudness_meter.h"
#include "render/true_peak_meter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvikrender {

// How one signal's figures run over time, one value per column of its ColumnGrid: the
// series a report draws.
struct SignalSeries {
    ColumnGrid grid;
    int sampleRate = 0;
    int channels = 0;
    // The short-term loudness (LUFS, -inf for silence) at each column's end.
    std::vector<double> shortTerm;
    // The true peak (linear) of each column's frames.
    std::vector<double> truePeak;
    // Per channel, the smallest and largest sample of each column (non-finite ones as 0).
    std::vector<std::vector<double>> low, high;
};

// Collects a signal's SignalSeries on its meters' thread, from the meters that measure the
// signal for its figures (SignalMeters): no other pass over the samples and no other
// loudness or true-peak code. It hands the meters the frames in pieces that end at every
// column's end, where it reads the true peak of the column's window (the meter's windows
// leave the file's reading as it is), and at every reading of the loudness.
//
// The loudness is read every 100 ms (sampleRate / 10 frames, counted from the signal's
// start) as libebur128's loudness of those frames; the short-term loudness at a reading is
// the mean energy of the last 30 readings (3 s, silence before the start), which is what
// libebur128's short-term mode sums over the same frames, at a thirtieth of the cost of
// asking it for 3 s every time. A column shows the reading in force at its end; columns
// that end before the first reading show the first one, and the signal's end (the last
// column) reads libebur128's short-term loudness of the last 3 s directly.
class SignalTrace {
public:
    SignalTrace(const ColumnGrid& grid, int sampleRate, int channels);

    void measure(const double* interleaved, std::size_t frames, TruePeakMeter& peaks, LoudnessMeter& loudness);
    // After the last frame and the true-peak meter's flush, which belongs to the last column.
    SignalSeries finish(const TruePeakMeter& peaks, const LoudnessMeter& loudness);

    static constexpr unsigned readingMilliseconds = 100;
    static constexpr std::size_t readingsPerShortTerm = 30;

private:
    void read(const LoudnessMeter& loudness);
    void closeColumn(const TruePeakMeter& peaks);

    SignalSeries series;
    std::int64_t readingFrames;
    std::int64_t position = 0; // frames measured
    int column = 0;            // the open column
    // The last readings' energies, a ring (zeros: silence before the start).
    std::array<double, readingsPerShortTerm> energies{};
    std::size_t next = 0;
    bool haveReading = false;
    double current = 0;        // the short-term loudness of the last reading
    int waiting = 0;           // columns closed before the first reading
    std::array<double, 2> low{}, high{}; // of the open column
};

} // namespace norvikrender
