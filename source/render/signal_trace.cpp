#include "render/signal_trace.h"

#include "render/sample_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace norvikrender {

namespace {

// libebur128's relation between the weighted mean square and the loudness.
constexpr double loudnessOffset = -0.691;

double energyOf(double lufs) { return std::isfinite(lufs) ? std::pow(10.0, (lufs - loudnessOffset) / 10) : 0.0; }

double loudnessOf(double energy) {
    return energy > 0 ? 10 * std::log10(energy) + loudnessOffset : -std::numeric_limits<double>::infinity();
}

} // namespace

SignalTrace::SignalTrace(const ColumnGrid& grid, int sampleRate, int channels)
    : readingFrames(std::max<std::int64_t>(1, std::int64_t{sampleRate} * readingMilliseconds / 1000)) {
    series.grid = grid;
    series.sampleRate = sampleRate;
    series.channels = channels;
    const auto columns = static_cast<std::size_t>(grid.count);
    series.shortTerm.assign(columns, -std::numeric_limits<double>::infinity());
    series.truePeak.assign(columns, 0.0);
    series.low.assign(static_cast<std::size_t>(channels), std::vector<double>(columns, 0.0));
    series.high = series.low;
}

void SignalTrace::read(const LoudnessMeter& loudness) {
    energies[next] = energyOf(loudness.windowLoudness(readingMilliseconds));
    next = (next + 1) % readingsPerShortTerm;
    double sum = 0;
    for (const double e : energies)
        sum += e;
    current = loudnessOf(sum / readingsPerShortTerm);
    if (!haveReading) {
        haveReading = true;
        std::fill_n(series.shortTerm.begin(), waiting, current);
    }
}

void SignalTrace::closeColumn(const TruePeakMeter& peaks) {
    const auto c = static_cast<std::size_t>(column);
    series.truePeak[c] = peaks.windowPeak();
    if (haveReading)
        series.shortTerm[c] = current;
    else
        waiting = column + 1;
    for (std::size_t channel = 0; channel < series.low.size(); ++channel) {
        series.low[channel][c] = low[channel];
        series.high[channel][c] = high[channel];
    }
    low = {};
    high = {};
    ++column;
}

void SignalTrace::measure(const double* interleaved, std::size_t frames, TruePeakMeter& peaks,
                          LoudnessMeter& loudness) {
    const auto stride = static_cast<std::size_t>(series.channels);
    const int last = series.grid.count - 1;
    while (frames > 0) {
        // The last column stays open until the end (a signal longer than planned adds to it).
        const std::int64_t columnEnd =
            column < last ? series.grid.start(column + 1) : std::numeric_limits<std::int64_t>::max();
        const std::int64_t readingAt = (position / readingFrames + 1) * readingFrames;
        const auto piece = static_cast<std::size_t>(
            std::min<std::int64_t>({static_cast<std::int64_t>(frames), columnEnd - position, readingAt - position}));
        peaks.process(interleaved, piece);
        loudness.process(interleaved, piece);
        if (column <= last)
            foldChannelRange(interleaved, piece, series.channels, low.data(), high.data());
        interleaved += piece * stride;
        frames -= piece;
        position += static_cast<std::int64_t>(piece);
        if (position == readingAt)
            read(loudness);
        if (position == columnEnd) {
            closeColumn(peaks);
            peaks.startWindow();
        }
    }
}

SignalSeries SignalTrace::finish(const TruePeakMeter& peaks, const LoudnessMeter& loudness) {
    if (series.grid.count == 0)
        return series;
    // The end's own reading, unless a reading fell on it.
    if (!haveReading || position % readingFrames != 0) {
        current = loudness.shortTerm();
        if (!haveReading) {
            haveReading = true;
            std::fill_n(series.shortTerm.begin(), waiting, current);
        }
    }
    // The last column, and any a signal shorter than planned left open, read the end.
    while (column < series.grid.count)
        closeColumn(peaks);
    return series;
}

} // namespace norvikrender
