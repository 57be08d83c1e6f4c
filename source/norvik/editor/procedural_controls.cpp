#include "norvik/editor/painters.h"
#include "norvik/editor/panel_readings.h"
#include "norvik/editor/procedural_panel.h"
#include "norvik/editor/readout_format.h"
#include "norvik/editor/surface.h"

#include <array>
#include <string>

namespace norvik::procedural {

namespace {

double extraValue(const Surface& surface, int index) { return surface.extraValues[static_cast<std::size_t>(index)]; }

// Power symbol of the EQ enable button: a broken ring with a bar through the gap.
void powerSymbol(Canvas& canvas, bool on) {
    const std::uint32_t ink = on ? accent : muted;
    canvas.arc({452.0f, 169.0f, 18.0f, 18.0f}, -55.0f, 290.0f, ink, 2.0f);
    canvas.line(461.0f, 165.0f, 461.0f, 178.0f, ink, 2.0f);
}

void eqBand(const Surface& surface, Canvas& canvas, int bank, int band) {
    static const std::array<std::string, panelBandCount> names = {"HIGH", "HI MID", "LO MID", "LOW"};
    const float y = 261.0f + 91.0f * static_cast<float>(band);
    const int gain = bandGainIndex(bank, band);
    canvas.text(names[static_cast<std::size_t>(band)], {267.0f, y - 14.0f, 59.0f, 28.0f}, 13.0f, engraving, false,
                alignLeft);
    paint::rotaryKnob(canvas, 373.0f, y, extraValue(surface, gain));
    canvas.text(paint::formatReadout(extraPlain(surface, gain), 1) + " dB", {418.0f, y - 14.0f, 68.0f, 28.0f}, 16.0f,
                engraving, false, alignCentre);
}

void radioRow(Canvas& canvas, int row, bool selected) {
    static const std::array<std::string, 3> labels = {"16 bit", "20 bit", "24 bit"};
    const float y = 329.0f + 57.0f * static_cast<float>(row);
    if (selected) canvas.ellipse({981.0f, y - 13.0f, 26.0f, 26.0f}, 0x33ffda78u, 0x08ffbc38u, noColour);
    canvas.ellipse({985.0f, y - 9.0f, 18.0f, 18.0f}, 0xff030503u, 0xff171b14u, 0xffa7a18au);
    if (selected) canvas.ellipse({988.0f, y - 6.0f, 12.0f, 12.0f}, 0xfffff6b9u, 0xffffb733u, 0xffffdc81u);
    canvas.text(labels[static_cast<std::size_t>(row)], {1013.0f, y - 18.0f, 78.0f, 36.0f}, 19.0f, engraving, false,
                alignLeft);
}

void caption(Canvas& canvas, const std::string& text, float y, float h) {
    canvas.text(text, {1124.0f, y, 168.0f, h}, 12.0f, engraving, false, alignLeft);
}

} // namespace

void drawEqSection(const Surface& surface, Canvas& canvas) {
    static const std::array<std::string, 3> bankCaptions = {"STEREO EQ", "MID EQ", "SIDE EQ"};
    static const std::array<std::string, 3> bankLabels = {"M/S", "MID", "SIDE"};
    static const std::string eq = "EQ";
    static const std::string freq = "FREQ";

    const bool enabled = extraValue(surface, extra::eqEnable) >= 0.5;
    const int bank = eqBank(surface);
    const auto b = static_cast<std::size_t>(bank);

    paint::pushButton(canvas, {445.0f, 160.0f, 32.0f, 32.0f}, std::string(), enabled);
    powerSymbol(canvas, enabled);
    canvas.text(bankCaptions[b], {268.0f, 201.0f, 211.0f, 21.0f}, 11.0f, muted, false, alignCentre);
    for (int band = 0; band < panelBandCount; ++band) eqBand(surface, canvas, bank, band);

    paint::pushButton(canvas, {268.0f, 603.0f, 66.0f, 32.0f}, eq, enabled);
    // Bank switching needs a stereo signal; in mono the button stays but looks dimmed.
    paint::pushButton(canvas, {339.0f, 603.0f, 65.0f, 32.0f}, bankLabels[b], bank != 0, !surface.hostStereo);
    paint::pushButton(canvas, {409.0f, 603.0f, 68.0f, 32.0f}, freq, false);
}

void drawDitherSection(const Surface& surface, Canvas& canvas) {
    static const std::string on = "ON";
    static const std::string off = "OFF";
    static const std::string tpdf = "TPDF";
    static const std::string filtered = "FILTERED";

    // Raw dither value 0 enables the legacy dither.
    const bool ditherOn = surface.legacyValues[ambrel::index(ambrel::Parameter::dither)] < 0.5;
    const bool tpdfSelected = extraValue(surface, extra::ditherAlgorithm) >= 0.5;
    const int targetRow = static_cast<int>(extraPlain(surface, extra::tpdfTargetBits));

    paint::pushButton(canvas, {977.0f, 224.0f, 101.0f, 34.0f}, ditherOn ? on : off, ditherOn);
    for (int row = 0; row < 3; ++row) radioRow(canvas, row, ditherOn && tpdfSelected && targetRow == row);

    canvas.text("32-bit FLOAT", {968.0f, 487.0f, 116.0f, 23.0f}, 13.0f, engraving, false, alignCentre);
    canvas.text("No dither for Float", {962.0f, 509.0f, 129.0f, 18.0f}, 11.0f, engraving, false, alignCentre);
    canvas.text("TYPE", {970.0f, 531.0f, 112.0f, 20.0f}, 12.0f, engraving, false, alignCentre);
    paint::selector(canvas, {966.0f, 558.0f, 122.0f, 35.0f}, tpdfSelected ? tpdf : filtered, true);
    canvas.text("Floating output", {961.0f, 607.0f, 132.0f, 20.0f}, 10.0f, engraving, false, alignCentre);
    canvas.text("does not set export", {956.0f, 627.0f, 142.0f, 16.0f}, 9.0f, engraving, false, alignCentre);
}

void drawSettingsSection(const Surface& surface, Canvas& canvas) {
    static const std::string oversampling = "OVERSAMPLING";
    static const std::string lookahead = "LOOKAHEAD";
    static const std::string metering = "METERING";
    static const std::string uiScale = "UI SCALE";
    static const std::string unavailable = "Unavailable";
    static const std::string rms = "RMS";
    static const std::string peak = "PEAK";

    caption(canvas, oversampling, 208.0f, 22.0f);
    paint::selector(canvas, {1124.0f, 234.0f, 168.0f, 42.0f},
                    paint::formatReadout(oversamplingFactor(surface), 0) + "x", true);
    caption(canvas, lookahead, 291.0f, 22.0f);
    paint::selector(canvas, {1124.0f, 317.0f, 168.0f, 38.0f}, unavailable, false);
    caption(canvas, metering, 370.0f, 20.0f);
    paint::selector(canvas, {1124.0f, 394.0f, 168.0f, 38.0f},
                    extraValue(surface, extra::meteringMode) >= 0.5 ? rms : peak, true);
    caption(canvas, uiScale, 442.0f, 20.0f);
    paint::selector(canvas, {1124.0f, 466.0f, 168.0f, 38.0f}, paint::formatReadout(uiScalePercent(surface), 0) + "%",
                    true);
}

} // namespace norvik::procedural
