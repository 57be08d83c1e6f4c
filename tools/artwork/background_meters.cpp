// Meter wells of the panel background. Every unlit segment sits exactly where the
// layers light one, so a lit segment covers its dark twin; the dB scales are divided
// like the columns (one segment per dB, labelled every 6 dB).

#include "artwork/artwork_layout.h"
#include "artwork/artwork_style.h"
#include "artwork/background_parts.h"

#include <string>

namespace norvik::artwork {

namespace {

// Segments from here up (the top 6 dB of a level column) carry a faint warm tint.
constexpr int hotSegment = 42;

void well(Canvas& canvas, const MeterColumn& c) {
    darkWell(canvas, {c.x - 6.0f, meterTop - 8.0f, segmentWidth + 12.0f, c.height + 16.0f}, 4.0f);
    for (int i = 0; i < meterSegments; ++i) {
        const bool hot = !c.attenuation && i >= hotSegment;
        canvas.box({c.x, segmentTop(c, i), segmentWidth, segmentHeight}, 1.0f, hot ? 0xff2e262au : colour::unlitSegment,
                   hot ? 0xff211b1eu : colour::unlitSegmentBottom, colour::none);
    }
}

// The y of a scale mark d dB below the top of a column (reduction grows downwards,
// levels fall downwards: both put 0 at the top).
float markY(const MeterColumn& c, int d) { return meterTop + c.height * static_cast<float>(d) / meterSegments; }

std::string dbLabel(int d) { return std::to_string(-d); }

// A pair of columns with the scale in the gap between them.
void meterPair(Canvas& canvas, const std::array<MeterColumn, 2>& pair, bool ticks) {
    well(canvas, pair[0]);
    well(canvas, pair[1]);
    const float gapLeft = pair[0].x + segmentWidth + 6.0f;
    const float gapRight = pair[1].x - 6.0f;
    const float centre = (gapLeft + gapRight) / 2.0f;
    for (int d = 0; d <= meterSegments; d += 6) {
        const float y = markY(pair[0], d);
        engrave(canvas, dbLabel(d), {centre - 16.0f, y - 9.0f, 32.0f, 18.0f}, 13.0f, alignCentre);
        if (!ticks) continue;
        engravedLine(canvas, gapLeft + 3.0f, y, gapLeft + 7.0f, y, 1.0f);
        engravedLine(canvas, gapRight - 7.0f, y, gapRight - 3.0f, y, 1.0f);
    }
}

// "L", "dB", "R" above a pair of level columns.
void channelLetters(Canvas& canvas, const std::array<MeterColumn, 2>& pair) {
    const float y = 212.0f;
    const float left = pair[0].x + segmentWidth / 2.0f;
    const float right = pair[1].x + segmentWidth / 2.0f;
    engrave(canvas, "L", {left - 15.0f, y, 30.0f, 24.0f}, 17.0f, alignCentre, true);
    engrave(canvas, "R", {right - 15.0f, y, 30.0f, 24.0f}, 17.0f, alignCentre, true);
    engrave(canvas, "dB", {(left + right) / 2.0f - 15.0f, y, 30.0f, 24.0f}, 13.0f, alignCentre);
}

} // namespace

void paintMeters(Canvas& canvas) {
    meterPair(canvas, inputColumns, true);
    channelLetters(canvas, inputColumns);
    meterPair(canvas, outputColumns, true);
    channelLetters(canvas, outputColumns);
    // Both reduction columns show the one linked gain reduction.
    meterPair(canvas, reductionColumns, false);
    const float centre = (reductionColumns[0].x + reductionColumns[1].x + segmentWidth) / 2.0f;
    engrave(canvas, "LINKED L / R", {centre - 70.0f, 212.0f, 140.0f, 24.0f}, 15.0f, alignCentre, true);
}

} // namespace norvik::artwork
