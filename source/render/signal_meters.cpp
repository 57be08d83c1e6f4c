#include "render/signal_meters.h"

namespace norvikrender {

SignalMeters::SignalMeters(int sampleRate, int channels, MeterChoice choice, const ColumnGrid* series) {
    if (series) {
        choice = {};
        trace = std::make_unique<SignalTrace>(*series, sampleRate, channels);
    }
    if (choice.peaks)
        peaks = std::make_unique<TruePeakMeter>(channels);
    if (choice.loudness || choice.range)
        loudness = std::make_unique<LoudnessMeter>(sampleRate, channels, LoudnessMeter::Options{.range = choice.range});
    if (choice.any())
        pipe = std::make_unique<MeterPipe>(channels, [this](const double* x, std::size_t n) { measure(x, n); });
}

void SignalMeters::measure(const double* interleaved, std::size_t frames) {
    if (trace) {
        trace->measure(interleaved, frames, *peaks, *loudness);
        return;
    }
    if (peaks)
        peaks->process(interleaved, frames);
    if (loudness)
        loudness->process(interleaved, frames);
}

void SignalMeters::process(const double* interleaved, std::size_t frames) {
    if (pipe)
        pipe->copy(interleaved, frames);
}

void SignalMeters::handOver(std::vector<double>& chunk, std::size_t frames) {
    if (pipe)
        pipe->handOver(chunk, frames);
}

LevelFigures SignalMeters::finish() {
    LevelFigures figures;
    if (pipe)
        pipe->drain();
    if (peaks) {
        peaks->flush();
        figures.samplePeak = peaks->samplePeak();
        figures.truePeak = peaks->truePeak();
    }
    if (trace)
        collected = trace->finish(*peaks, *loudness);
    if (loudness) {
        figures.integrated = loudness->integrated();
        figures.range = loudness->range();
    }
    return figures;
}

double SignalMeters::shortTerm() {
    if (!loudness)
        return -std::numeric_limits<double>::infinity();
    pipe->drain();
    return loudness->shortTerm();
}

} // namespace norvikrender
