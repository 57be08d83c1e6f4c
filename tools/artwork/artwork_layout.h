#pragma once

// Where the live layers of the artwork panel draw, in artwork pixels. The background
// is built around these places: a lit meter segment must land on an unlit one, a
// pointer on its dial, a button's plate on its recess. They mirror the layer table of
// the editor; the snapshot tests render the real layers over the artwork to check them.

#include "norvik/editor/canvas.h"
#include "norvik/editor/control_table.h"

#include <array>

namespace norvik::artwork {

// ---- meter columns -------------------------------------------------------------------

// One segment column: its left edge, its height (48 segments of height / 48 pixels from
// the common top down) and whether it is a gain-reduction column (grows downwards).
struct MeterColumn {
    float x;
    float height;
    bool attenuation;
};

inline constexpr float meterTop = 253.0f;
inline constexpr int meterSegments = 48;
inline constexpr float segmentWidth = 24.0f;
inline constexpr float segmentHeight = 5.0f;
inline constexpr float levelMeterHeight = 439.0f;
inline constexpr float reductionMeterHeight = 487.0f;

inline constexpr std::array<MeterColumn, 2> inputColumns = {{{113.0f, levelMeterHeight, false},
                                                             {188.0f, levelMeterHeight, false}}};
inline constexpr std::array<MeterColumn, 2> reductionColumns = {{{812.0f, reductionMeterHeight, true},
                                                                 {874.0f, reductionMeterHeight, true}}};
inline constexpr std::array<MeterColumn, 2> outputColumns = {{{1534.0f, levelMeterHeight, false},
                                                              {1606.0f, levelMeterHeight, false}}};

// Top edge of segment i of a column (0 is the first to light).
constexpr float segmentTop(const MeterColumn& c, int i) {
    const float pitch = c.height / static_cast<float>(meterSegments);
    return c.attenuation ? meterTop + static_cast<float>(i) * pitch
                         : meterTop + c.height - static_cast<float>(i + 1) * pitch;
}

// ---- faders --------------------------------------------------------------------------

// A fader: its track's x, the y of the cap centre at value 0 and its travel upwards.
struct Fader {
    float x;
    float zeroY;
    float travel;
};

inline constexpr Fader thresholdFader{652.0f, 700.0f, 411.0f};
inline constexpr Fader releaseFader{1003.0f, 700.0f, 349.0f};
inline constexpr float faderTrackBottom = 742.0f;

// ---- rotary controls -------------------------------------------------------------------

// Centre lines of the EQ band knobs (HIGH, HI MID, LO MID, LOW) and their pointer centre x.
inline constexpr std::array<float, 4> bandY = {280.0f, 412.0f, 548.0f, 682.0f};
inline constexpr float bandPointerX = 428.0f;
// The knob picture sits 50 pixels left of and 48 above its pointer centre.
inline constexpr float knobCentreX = 50.0f;
inline constexpr float knobCentreY = 48.0f;
inline constexpr float pointerOuterRadius = 43.0f;

inline constexpr float ditherPointerX = 1170.0f;
inline constexpr float ditherPointerY = 280.0f;

// ---- plates under buttons and selectors -------------------------------------------------

inline constexpr std::array<Rect, 13> buttonPlates = {{
    {80.0f, 789.0f, 88.0f, 48.0f},     // HARD
    {176.0f, 789.0f, 97.0f, 48.0f},    // SOFT
    {309.0f, 789.0f, 74.0f, 48.0f},    // EQ
    {390.0f, 789.0f, 80.0f, 48.0f},    // bank
    {479.0f, 789.0f, 76.0f, 48.0f},    // FREQ
    {1106.0f, 684.0f, 134.0f, 48.0f},  // dither type
    {1276.0f, 264.0f, 185.0f, 48.0f},  // oversampling
    {1276.0f, 376.0f, 185.0f, 48.0f},  // lookahead
    {1276.0f, 490.0f, 185.0f, 48.0f},  // metering
    {1276.0f, 608.0f, 185.0f, 48.0f},  // UI scale
    {1490.0f, 790.0f, 45.0f, 47.0f},   // input link
    {1540.0f, 790.0f, 45.0f, 47.0f},   // A
    {1592.0f, 790.0f, 47.0f, 47.0f},   // B
}};
inline constexpr Rect copyButtonPlate{1645.0f, 790.0f, 55.0f, 47.0f};

// Read-out fields the layers draw; the background frames them.
inline constexpr std::array<Rect, 8> readoutFields = {{
    {85.0f, 714.0f, 84.0f, 37.0f},    // input trim L
    {179.0f, 714.0f, 84.0f, 37.0f},   // input trim R
    {596.0f, 770.0f, 147.0f, 41.0f},  // threshold
    {802.0f, 769.0f, 123.0f, 40.0f},  // attenuation
    {958.0f, 769.0f, 95.0f, 40.0f},   // release
    {1501.0f, 714.0f, 84.0f, 37.0f},  // output L
    {1596.0f, 714.0f, 84.0f, 37.0f},  // output R
    ceilingField,                     // output ceiling, the control's own field
}};
inline constexpr std::size_t ceilingReadout = 7;

inline constexpr Rect powerButton{508.0f, 155.0f, 51.0f, 51.0f};

// Word-length radio sockets: x, first row's top, row pitch and socket size.
inline constexpr float radioX = 1118.0f;
inline constexpr float radioTop = 379.0f;
inline constexpr float radioPitch = 50.0f;
inline constexpr float radioSize = 25.0f;

// Header: the value lines of the two displays, and the settings gear's centre.
inline constexpr Rect channelModeValue{99.0f, 78.0f, 172.0f, 39.0f};
inline constexpr Rect sampleRateValue{319.0f, 78.0f, 183.0f, 39.0f};
inline constexpr float gearX = 1656.5f;
inline constexpr float gearY = 79.5f;

// ---- section plates ------------------------------------------------------------------

inline constexpr float plateTop = 140.0f;
inline constexpr float plateHeight = 724.0f;

struct Plate {
    const char* title;
    float x;
    float w;
};

inline constexpr std::array<Plate, 7> plates = {{
    {"INPUT", 66.0f, 222.0f},
    {"EQ", 296.0f, 274.0f},
    {"THRESHOLD", 578.0f, 196.0f},
    {"ATTENUATION", 782.0f, 294.0f},
    {"DITHER", 1084.0f, 176.0f},
    {"SETTINGS", 1268.0f, 206.0f},
    {"OUTPUT", 1482.0f, 228.0f},
}};

} // namespace norvik::artwork
