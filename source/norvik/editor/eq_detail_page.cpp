#include "norvik/dsp/mastering_eq.h"
#include "norvik/editor/number_format.h"
#include "norvik/editor/overlay_pages.h"
#include "norvik/editor/overlay_widgets.h"
#include "norvik/editor/surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace norvik {

namespace {

constexpr std::uint32_t eqEnableId = 316;
constexpr std::uint32_t firstBandId = 300;  // LOW Frequency of the Stereo bank
constexpr std::uint32_t idsPerBand = 4;
constexpr std::uint32_t frequencyField = 0;
constexpr std::uint32_t gainField = 1;
constexpr std::uint32_t qField = 2;
constexpr std::uint32_t enableField = 3;

constexpr std::uint32_t captionColour = 0xFFE8E7DEu;
constexpr std::uint32_t accentColour = 0xFFD4EFFFu;
constexpr std::uint32_t gridColour = 0xFF283534u;
constexpr std::uint32_t gridLabelColour = 0xFFBCC1B9u;

// Plot area of the response graph: 0 dB in the middle, +-18 dB at the edges.
constexpr float plotLeft = 389.0f;
constexpr float plotRight = 1169.0f;
constexpr float plotTop = 238.0f;
constexpr float plotHeight = 170.0f;
constexpr float zeroDbY = 323.0f;
constexpr double plotRangeDb = 18.0;
constexpr int gridLines = 7;

// One logical unit per curve step over 20 Hz .. 20 kHz on a logarithmic axis.
constexpr int curveSteps = 780;
constexpr double curveLowestHz = 20.0;
constexpr double curveDecades = 1000.0;
constexpr double nyquistMargin = 0.45;
constexpr double silentMagnitude = 1e-8;
constexpr double silentDb = -160.0;

// The plain value of a band field of the bank "EQ channel" selects.
double shownValue(const Surface& surface, std::uint32_t id) {
    const int index = extraIndex(surface.resolvedEqParameter(id));
    return index >= 0 ? plain(static_cast<unsigned>(index), surface.value(id)) : 0.0;
}

std::uint32_t bandId(unsigned band, std::uint32_t field) { return firstBandId + idsPerBand * band + field; }

void drawSubtitle(const Surface& surface, Canvas& canvas) {
    static const std::array<std::string, 3> subtitles = {"EDITING STEREO", "EDITING MID", "EDITING SIDE"};
    const auto channel = static_cast<std::size_t>(
        std::round(plain(extra::eqChannel, surface.extraValues[static_cast<std::size_t>(extra::eqChannel)])));
    canvas.text(subtitles[std::min(channel, subtitles.size() - 1)], Rect{389.0f, 211.0f, 780.0f, 22.0f}, 13.0f,
                accentColour, false, alignLeft);
}

void drawGraphWithGrid(Canvas& canvas) {
    canvas.box(Rect{391.0f, 242.0f, 780.0f, 170.0f}, 3.0f, 0xFF000000u, 0xFF020607u, 0xFF030506u);
    canvas.box(Rect{plotLeft, plotTop, 780.0f, plotHeight}, 2.0f, 0xFF071012u, 0xFF0B171Bu, 0xFF71817Bu);
    std::string label;
    for (int j = 0; j < gridLines; ++j) {
        const float y = static_cast<float>(j) * plotHeight / 6.0f + plotTop;
        canvas.line(plotLeft, y, plotRight, y, gridColour, 1.0f);
        label.clear();
        appendNumber(label, plotRangeDb - 6.0 * j, 0);
        canvas.text(label, Rect{393.0f, y - 9.0f, 32.0f, 18.0f}, 10.0f, gridLabelColour, false, alignLeft);
    }
}

// The combined magnitude of the four bands, computed by a private equaliser set up
// exactly like the signal path's, one segment per logical unit of width.
void drawResponseCurve(const Surface& surface, Canvas& canvas) {
    MasteringEq eq;
    eq.prepare(surface.hostSampleRate, 2);
    for (unsigned b = 0; b < MasteringEq::bandCount; ++b) {
        const Band band{shownValue(surface, bandId(b, frequencyField)), shownValue(surface, bandId(b, gainField)),
                        shownValue(surface, bandId(b, qField)), shownValue(surface, bandId(b, enableField)) >= 0.5};
        eq.setBand(b, band, true);
    }
    eq.setEnabled(surface.value(eqEnableId) >= 0.5, true);

    const double highestHz = nyquistMargin * surface.hostSampleRate;
    float previousX = plotLeft;
    float previousY = zeroDbY;
    for (int i = 1; i < curveSteps; ++i) {
        const double frequency =
            std::min(curveLowestHz * std::pow(curveDecades, static_cast<double>(i) / curveSteps), highestHz);
        double magnitude = 1.0;
        for (unsigned b = 0; b < MasteringEq::bandCount; ++b) {
            magnitude *= eq.response(b, frequency);
        }
        // A NaN magnitude fails the comparison and lands on the bottom edge.
        const double db = magnitude > silentMagnitude ? 20.0 * std::log10(magnitude) : silentDb;
        const float clamped = static_cast<float>(std::clamp(db, -plotRangeDb, plotRangeDb));
        const float y = clamped * -plotHeight / 36.0f + zeroDbY;
        const float x = plotLeft + static_cast<float>(i);
        canvas.line(previousX, previousY, x, y, accentColour, 2.0f);
        previousX = x;
        previousY = y;
    }
}

void drawBandRows(const Surface& surface, Canvas& canvas) {
    static const std::array<std::string, 4> bandLabels = {"LOW", "LO MID", "HI MID", "HIGH"};
    static const std::string enabled = "ENABLED";
    static const std::string bypassed = "BYPASSED";
    std::string text;
    for (unsigned b = 0; b < MasteringEq::bandCount; ++b) {
        const float row = static_cast<float>(39 * b + 437);
        canvas.text(bandLabels[b], Rect{385.0f, row, 76.0f, 30.0f}, 13.0f, captionColour, false, alignLeft);

        text.clear();
        appendNumber(text, shownValue(surface, bandId(b, frequencyField)), 1);
        text += " Hz";
        drawValueField(canvas, Rect{469.0f, row, 178.0f, 30.0f}, text);

        text.assign("Q ");
        appendNumber(text, shownValue(surface, bandId(b, qField)), 2);
        drawValueField(canvas, Rect{674.0f, row, 145.0f, 30.0f}, text);

        const bool on = shownValue(surface, bandId(b, enableField)) >= 0.5;
        drawRaisedButton(canvas, Rect{846.0f, row, 123.0f, 30.0f}, on ? ButtonState::lit : ButtonState::normal,
                         on ? enabled : bypassed);
    }
}

} // namespace

void drawEqDetailPage(const Surface& surface, Canvas& canvas) {
    drawSubtitle(surface, canvas);
    drawGraphWithGrid(canvas);
    drawResponseCurve(surface, canvas);
    drawBandRows(surface, canvas);
}

} // namespace norvik
