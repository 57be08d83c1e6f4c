// Static markings of the controls on the panel background: fader tracks and scales,
// EQ dials, the dither switch and word-length rows, captions, and the recesses that
// hold the buttons, selectors and read-out fields the layers draw.

#include "artwork/artwork_layout.h"
#include "artwork/artwork_style.h"
#include "artwork/background_parts.h"

#include "norvik/editor/painters.h"

#include <array>
#include <string>
#include <utility>

namespace norvik::artwork {

namespace {

// A fader's slot: from a little above the top of its travel to below the lit track.
void faderSlot(Canvas& canvas, const Fader& f) {
    const float top = f.zeroY - f.travel - 8.0f;
    darkWell(canvas, {f.x - 6.0f, top, 12.0f, faderTrackBottom + 6.0f - top}, 5.0f);
    canvas.line(f.x, top + 4.0f, f.x, faderTrackBottom + 2.0f, 0xff1a2126u, 2.0f);
}

void thresholdScale(Canvas& canvas) {
    const Fader& f = thresholdFader;
    // 0 dB at the top of the travel, -30 dB at its bottom, a mark every 3 dB.
    for (int step = 0; step <= 20; ++step) {
        const float y = f.zeroY - f.travel + f.travel * static_cast<float>(step) / 20.0f;
        const bool major = step % 2 == 0;
        const float length = major ? 9.0f : 5.0f;
        engravedLine(canvas, 699.0f - length, y, 699.0f, y, 1.0f);
        engravedLine(canvas, 605.0f, y, 605.0f + length, y, 1.0f);
        if (!major) continue;
        const int db = -3 * (step / 2);
        engrave(canvas, db == 0 ? "0" : std::to_string(db), {704.0f, y - 9.0f, 44.0f, 18.0f}, 14.0f, alignLeft);
    }
    engrave(canvas, "dB", {704.0f, f.zeroY - f.travel - 34.0f, 44.0f, 18.0f}, 13.0f, alignLeft);
}

void releaseMarkings(Canvas& canvas) {
    const Fader& f = releaseFader;
    engrave(canvas, "RELEASE", {f.x - 60.0f, 212.0f, 120.0f, 24.0f}, 15.0f, alignCentre, true);
    for (int step = 0; step <= 8; ++step) {
        const float y = f.zeroY - f.travel + f.travel * static_cast<float>(step) / 8.0f;
        const bool end = step == 0 || step == 8;
        engravedLine(canvas, end ? 956.0f : 960.0f, y, 965.0f, y, 1.0f);
    }
    engrave(canvas, "SLOW", {906.0f, f.zeroY - f.travel - 9.0f, 46.0f, 18.0f}, 13.0f, alignRight, true);
    engrave(canvas, "FAST", {906.0f, f.zeroY - 9.0f, 46.0f, 18.0f}, 13.0f, alignRight, true);
    engrave(canvas, "ms", {958.0f, 814.0f, 95.0f, 20.0f}, 14.0f, alignCentre);
}

// Ticks around a knob at (cx, cy) from `from` degrees over `sweep` in `steps` steps.
void dialTicks(Canvas& canvas, float cx, float cy, double from, double sweep, int steps, int majorEvery) {
    for (int k = 0; k <= steps; ++k) {
        const double a = from + sweep * k / steps;
        const bool major = k % majorEvery == 0;
        paint::spoke(canvas, cx, cy + 1.0f, a, 49.0f, major ? 57.0f : 54.0f, colour::engravingLight, major ? 2.0f : 1.2f);
        paint::spoke(canvas, cx, cy, a, 49.0f, major ? 57.0f : 54.0f, colour::engraving, major ? 2.0f : 1.2f);
    }
}

void eqDials(Canvas& canvas) {
    static const std::array<const char*, 4> names = {"HIGH", "HI MID", "LO MID", "LOW"};
    for (std::size_t k = 0; k < bandY.size(); ++k) {
        const float cx = bandPointerX;
        const float cy = bandY[k];
        engrave(canvas, names[k], {306.0f, cy - 12.0f, 64.0f, 24.0f}, 15.0f, alignLeft, true);
        // -18 dB at 135 degrees, 0 at the top, +18 at 405 degrees: a tick every 3 dB.
        dialTicks(canvas, cx, cy, 135.0, 270.0, 12, 6);
        engrave(canvas, "-18", {cx - 62.0f, cy + 40.0f, 30.0f, 16.0f}, 12.0f, alignCentre);
        engrave(canvas, "0", {cx - 12.0f, cy - 75.0f, 24.0f, 16.0f}, 12.0f, alignCentre);
        engrave(canvas, "+18", {cx + 32.0f, cy + 40.0f, 30.0f, 16.0f}, 12.0f, alignCentre);
    }
    engrave(canvas, "GAIN dB", {490.0f, 215.0f, 64.0f, 18.0f}, 12.0f, alignCentre);
}

void ditherMarkings(Canvas& canvas) {
    const float cx = ditherPointerX;
    const float cy = ditherPointerY;
    engrave(canvas, "DITHER ON / OFF", {1094.0f, 194.0f, 156.0f, 20.0f}, 14.0f, alignCentre, true);
    dialTicks(canvas, cx, cy, 135.0, 135.0, 1, 1);

    static const std::array<const char*, 4> rows = {"16 bit", "20 bit", "24 bit", "32-bit FLOAT"};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const float y = radioTop + radioPitch * static_cast<float>(k);
        canvas.ellipse({radioX - 2.0f, y - 1.0f, radioSize + 4.0f, radioSize + 4.0f}, 0x00ffffffu, 0xb0ffffffu,
                       colour::none);
        canvas.ellipse({radioX - 2.0f, y - 2.0f, radioSize + 4.0f, radioSize + 4.0f}, 0xff3a4146u, 0xff737c82u,
                       colour::none);
        engrave(canvas, rows[k], {radioX + radioSize + 9.0f, y, 110.0f, radioSize}, 15.0f, alignLeft, true);
    }
    // Integer word-length dither makes no sense on floating-point output.
    const float noteY = radioTop + 3.0f * radioPitch + radioSize + 10.0f;
    engrave(canvas, "Integer dither is not", {1094.0f, noteY, 156.0f, 18.0f}, 13.0f, alignCentre);
    engrave(canvas, "applied to float output", {1094.0f, noteY + 18.0f, 156.0f, 18.0f}, 13.0f, alignCentre);
    engrave(canvas, "TYPE", {1106.0f, 655.0f, 134.0f, 24.0f}, 15.0f, alignCentre, true);
}

void settingsCaptions(Canvas& canvas) {
    static const std::array<std::pair<const char*, float>, 4> captions = {{
        {"OVERSAMPLING", 264.0f}, {"LOOKAHEAD", 376.0f}, {"METERING", 490.0f}, {"UI SCALE", 608.0f}}};
    for (const auto& [caption, plateY] : captions) {
        engrave(canvas, caption, {1278.0f, plateY - 30.0f, 180.0f, 24.0f}, 15.0f, alignLeft, true);
    }
}

// The Output Ceiling's caption above its field, in the strip right of the output meters.
void ceilingCaption(Canvas& canvas) {
    const Rect r = readoutFields[ceilingReadout];
    engrave(canvas, "CEILING", {r.x - 4.0f, r.y - 24.0f, r.w + 8.0f, 20.0f}, 14.0f, alignCentre, true);
}

void unitCaptions(Canvas& canvas) {
    // Trims, output levels and the ceiling print bare numbers: their unit is engraved below.
    constexpr std::array<std::size_t, 5> bareNumbers = {0, 1, 5, 6, ceilingReadout};
    for (const std::size_t field : bareNumbers) {
        const Rect r = readoutFields[field];
        engrave(canvas, "dB", {r.x, r.y + r.h + 4.0f, r.w, 18.0f}, 13.0f, alignCentre);
    }
}

} // namespace

void paintFaders(Canvas& canvas) {
    faderSlot(canvas, thresholdFader);
    thresholdScale(canvas);
    faderSlot(canvas, releaseFader);
    releaseMarkings(canvas);
}

void paintControlMarkings(Canvas& canvas) {
    eqDials(canvas);
    ditherMarkings(canvas);
    settingsCaptions(canvas);
    ceilingCaption(canvas);
    unitCaptions(canvas);
}

void paintRecesses(Canvas& canvas) {
    for (const Rect& r : buttonPlates) recess(canvas, r, 2.0f, 5.0f);
    recess(canvas, copyButtonPlate, 2.0f, 5.0f);
    for (const Rect& r : readoutFields) recess(canvas, r, 2.0f, 4.0f);
    for (const float y : bandY) recess(canvas, {490.0f, y - 12.0f, 64.0f, 29.0f}, 2.0f, 4.0f);
    recess(canvas, powerButton, 2.0f, 8.0f);
}

} // namespace norvik::artwork
