// A signal's series for a report, collected by the meters that give its figures: the
// figures stay the same, the waveform's columns hold each column's extremes, and the
// short-term loudness is libebur128's over the same 3 s.
#include "render/demo_signal.h"
#include "render/signal_meters.h"

#include <ebur128.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace norvikrender;

constexpr int rate = 48000; // 100 ms, libebur128's short-term step, is a whole 4800 frames

struct Collected {
    LevelFigures figures;
    SignalSeries series;
};

// Fed in uneven pieces, as a render hands its chunks over.
Collected collect(const std::vector<double>& x, int channels, const ColumnGrid* grid) {
    SignalMeters meters(rate, channels, {}, grid);
    const std::size_t frames = x.size() / static_cast<std::size_t>(channels);
    for (std::size_t at = 0, piece = 3001; at < frames; at += piece, piece = piece * 7 % 20011 + 1)
        meters.process(x.data() + at * static_cast<std::size_t>(channels), std::min(piece, frames - at));
    Collected collected;
    collected.figures = meters.finish();
    collected.series = meters.series();
    return collected;
}

// libebur128's short-term loudness after the first `frames` frames (asked for in order),
// from a state of its own.
class ReferenceShortTerm {
public:
    ReferenceShortTerm(const std::vector<double>& x, int channels)
        : x(x), channels(static_cast<std::size_t>(channels)),
          state(ebur128_init(static_cast<unsigned>(channels), rate, EBUR128_MODE_S)) {}
    ~ReferenceShortTerm() { ebur128_destroy(&state); }
    double after(std::size_t frames) {
        ebur128_add_frames_double(state, x.data() + fed * channels, frames - fed);
        fed = frames;
        double value = 0;
        ebur128_loudness_shortterm(state, &value);
        return value;
    }

private:
    const std::vector<double>& x;
    std::size_t channels;
    ebur128_state* state;
    std::size_t fed = 0;
};

// The demo mix (made once), or its left channel.
std::vector<double> signalOf(int channels) {
    static const std::vector<double> stereo = demoSignal(rate, 4.3);
    if (channels == 2)
        return stereo;
    std::vector<double> mono;
    for (std::size_t i = 0; i < stereo.size(); i += 2)
        mono.push_back(stereo[i]);
    return mono;
}

TEST(SignalTrace, CollectsTheSeriesWithoutChangingAFigure) {
    for (const int channels : {2, 1}) {
        // 4.3 s: columns of one loudness step each, and uneven grids whose columns end
        // between the steps, the first ones before the first step.
        const auto x = signalOf(channels);
        const std::size_t frames = x.size() / static_cast<std::size_t>(channels);
        const auto plain = collect(x, channels, nullptr);
        for (const int columns : {43, 37, 311}) {
            const ColumnGrid grid = ColumnGrid::over(static_cast<std::int64_t>(frames), columns);
            const auto traced = collect(x, channels, &grid);
            EXPECT_EQ(traced.figures.samplePeak, plain.figures.samplePeak);
            EXPECT_EQ(traced.figures.truePeak, plain.figures.truePeak);
            EXPECT_EQ(traced.figures.integrated, plain.figures.integrated);
            EXPECT_EQ(traced.figures.range, plain.figures.range);
            const SignalSeries& s = traced.series;
            ASSERT_EQ(s.shortTerm.size(), static_cast<std::size_t>(columns));
            ASSERT_EQ(s.low.size(), static_cast<std::size_t>(channels));
            double highest = 0;
            ReferenceShortTerm reference(x, channels);
            for (int c = 0; c < columns; ++c) {
                const auto from = static_cast<std::size_t>(grid.start(c)), to = static_cast<std::size_t>(grid.start(c + 1));
                for (int ch = 0; ch < channels; ++ch) {
                    double low = 0, high = 0;
                    for (std::size_t i = from; i < to; ++i) {
                        low = std::min(low, x[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)]);
                        high = std::max(high, x[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)]);
                    }
                    EXPECT_EQ(s.low[static_cast<std::size_t>(ch)][static_cast<std::size_t>(c)], low) << columns << " " << c;
                    EXPECT_EQ(s.high[static_cast<std::size_t>(ch)][static_cast<std::size_t>(c)], high) << columns << " " << c;
                }
                // The reading in force at the column's end: the latest step at or before it,
                // the first step for columns before it, the end itself for the last column.
                const std::size_t step = rate / 10;
                const std::size_t at = c + 1 == columns ? frames : std::max(to / step, std::size_t{1}) * step;
                EXPECT_NEAR(s.shortTerm[static_cast<std::size_t>(c)], reference.after(at), 1e-9)
                    << channels << " channels, " << columns << " columns, column " << c;
                highest = std::max(highest, s.truePeak[static_cast<std::size_t>(c)]);
            }
            // The columns' true peaks together are the file's.
            EXPECT_EQ(highest, plain.figures.truePeak) << columns;
        }
    }
}

// Silence reads -inf throughout; a signal shorter than one loudness step reads the end.
TEST(SignalTrace, ReadsSilenceAndSignalsShorterThanAStep) {
    const std::vector<double> silence(2 * 10000, 0.0);
    const ColumnGrid grid = ColumnGrid::over(10000, 800);
    const auto quiet = collect(silence, 2, &grid);
    for (const double v : quiet.series.shortTerm)
        EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(*std::max_element(quiet.series.truePeak.begin(), quiet.series.truePeak.end()), 0.0);

    const auto demo = signalOf(2);
    const std::vector<double> x(demo.begin(), demo.begin() + 2 * 2400); // half a step
    const ColumnGrid few = ColumnGrid::over(2400, 7);
    const auto brief = collect(x, 2, &few);
    const double expected = ReferenceShortTerm(x, 2).after(2400);
    for (const double v : brief.series.shortTerm)
        EXPECT_NEAR(v, expected, 1e-9);
}

} // namespace
