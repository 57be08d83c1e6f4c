#include "render/excerpt_render.h"

#include <algorithm>

namespace norvikrender {

ExcerptReader::ExcerptReader(std::unique_ptr<AudioReader> reader, std::vector<Excerpt> parts)
    : source(std::move(reader)), excerpts(std::move(parts)) {
    fileInfo = source->info();
    fileInfo.frames = 0;
    for (const auto& excerpt : excerpts)
        fileInfo.frames += excerpt.preroll + excerpt.frames;
}

std::int64_t ExcerptReader::read(double* interleaved, std::int64_t frames) {
    std::int64_t done = 0;
    while (done < frames && current < excerpts.size()) {
        const Excerpt& excerpt = excerpts[current];
        if (leftInCurrent < 0) {
            if (!source->seek(excerpt.from - excerpt.preroll))
                return -1;
            leftInCurrent = excerpt.preroll + excerpt.frames;
        }
        const std::int64_t want = std::min(frames - done, leftInCurrent);
        const std::int64_t got = source->read(interleaved + done * fileInfo.channels, want);
        if (got < 0)
            return -1;
        done += got;
        leftInCurrent -= got;
        if (got < want)
            return done; // the file ends early: the render loop reports it
        if (leftInCurrent == 0) {
            ++current;
            leftInCurrent = -1;
        }
    }
    return done;
}

ExcerptSink::ExcerptSink(int sampleRate, int channels) : ExcerptSink(sampleRate, channels, {}) {}

ExcerptSink::ExcerptSink(int sampleRate, int channels, std::vector<Excerpt> parts)
    : channels(channels), excerpts(std::move(parts)), loudness(sampleRate, channels, {.range = false}),
      peaks(std::make_unique<TruePeakMeter>(channels)),
      pipe(channels, [this](const double* x, std::size_t n) { measure(x, static_cast<std::int64_t>(n)); }) {}

void ExcerptSink::closeExcerpt() {
    peaks->flush();
    truePeak = std::max(truePeak, peaks->truePeak());
    peaks = std::make_unique<TruePeakMeter>(channels);
}

bool ExcerptSink::take(std::vector<double>& chunk, std::int64_t frames) {
    pipe.handOver(chunk, static_cast<std::size_t>(frames));
    return true;
}

void ExcerptSink::measure(const double* interleaved, std::int64_t frames) {
    if (excerpts.empty()) {
        loudness.process(interleaved, static_cast<std::size_t>(frames));
        peaks->process(interleaved, static_cast<std::size_t>(frames));
        position += frames;
        return;
    }
    const std::int64_t end = position + frames;
    while (position < end && current < excerpts.size()) {
        const Excerpt& excerpt = excerpts[current];
        const std::int64_t measuredFrom = excerptStart + excerpt.preroll;
        const std::int64_t excerptEnd = measuredFrom + excerpt.frames;
        const std::int64_t from = std::max(position, measuredFrom);
        const std::int64_t to = std::min(end, excerptEnd);
        if (from < to) {
            const double* at = interleaved + (from - (end - frames)) * channels;
            loudness.process(at, static_cast<std::size_t>(to - from));
            peaks->process(at, static_cast<std::size_t>(to - from));
        }
        position = std::max(position, std::min(end, excerptEnd));
        if (position == excerptEnd) {
            closeExcerpt();
            excerptStart = excerptEnd;
            ++current;
        }
    }
    position = end;
}

Measurement ExcerptSink::finish() {
    pipe.drain();
    closeExcerpt();
    return {loudness.integrated(), decibels(truePeak), std::nullopt};
}

} // namespace norvikrender
