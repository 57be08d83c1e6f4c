#pragma once

#include "ambrel/parameters.h"
#include "norvik/dsp/extras.h"
#include "norvik/dsp/telemetry.h"
#include "norvik/editor/control.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace norvik {

// A point in logical panel units.
struct LogicalPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The editor model: a copy of every value the panel shows, the table of controls and
// the interaction state. It knows no window system; the host view feeds it values and
// input and receives edits through the four callbacks. Everything runs on the host's
// user-interface thread, and the callbacks are called synchronously.
class Surface {
public:
    // Key codes understood by key().
    enum KeyCode : std::uint32_t {
        keyTab = 9,
        keyEnter = 13,
        keyEscape = 27,
        keySpace = 32,
        keyEnd = 35,
        keyHome = 36,
        keyLeft = 37,
        keyUp = 38,
        keyRight = 39,
        keyDown = 40,
    };

    // Snapshot action sent by the copy control: copy the current slot to the other one.
    static constexpr std::int32_t snapshotCopy = -2;

    static constexpr int meterCount = 5;
    static constexpr int traceLength = 1024;
    static constexpr int barCount = 32;

    Surface();

    // Parameter values shown by the panel, normalised.
    std::array<double, ambrel::parameterCount> legacyValues{};
    Extras extraValues{};

    // Meter inputs: input L/R, gain reduction (dB), output L/R.
    std::array<double, 2> inputLevel{};
    double attenuationDb = 0.0;
    std::array<double, 2> outputLevel{};

    // Newest metering record, written by the host view.
    Telemetry telemetry = neutralTelemetry();

    double hostSampleRate = 48000.0;
    bool hostStereo = true;
    bool telemetryFresh = false;
    std::int32_t snapshotSlot = 0;

    // Edit callbacks; an empty one is skipped.
    std::function<void(std::uint32_t id)> onBeginEdit;
    std::function<void(std::uint32_t id)> onEndEdit;
    std::function<void(std::uint32_t id, double normalized)> onValue;
    std::function<void(std::int32_t action)> onSnapshot;

    std::vector<Control> controls;

    // Meter ballistics, in meter-input order.
    std::array<double, meterCount> meterLevel{};
    std::array<double, meterCount> meterPeak{};
    std::array<double, meterCount> meterHold{};
    std::int32_t meterMode = -1;

    // Bottom-strip traces and bars of the procedural panel.
    std::array<double, traceLength> traceLeft{};
    std::array<double, traceLength> traceRight{};
    std::array<double, barCount> barLevels{};

    std::int32_t focus = -1;      // control index with keyboard focus, -1 none
    std::int32_t hover = -1;      // control index under the pointer, -1 none
    std::int32_t dragIndex = -1;  // control index being dragged, -1 none
    std::int32_t page = 0;        // 0 main panel, 1 EQ detail, 2 settings
    float dragStartY = 0.0f;
    double dragStartValue = 0.0;

    // Parameter IDs of the open edit gesture, in the order they were announced.
    std::array<std::uint32_t, 3> activeIds{};
    std::uint32_t activeCount = 0;

    // Window pixels of a width x height client area to logical panel units.
    static LogicalPoint logical(float px, float py, int width, int height);

    // Index of the live control under a logical point on the current page, or -1.
    std::int32_t hit(float lx, float ly) const;

    // An EQ band field of the Stereo bank redirected to the bank "EQ channel" selects.
    std::uint32_t resolvedEqParameter(std::uint32_t id) const;

    // Normalised value the panel shows for a parameter (after bank resolution); 0 for
    // an ID of neither parameter table.
    double value(std::uint32_t id) const;

    // Normalised default of a parameter (after bank resolution); 0 for an ID of
    // neither parameter table.
    double initial(std::uint32_t id) const;

    // Edit gesture primitives.
    void start(std::uint32_t id);
    void set(std::uint32_t id, double v);
    void finishGesture();

    // Pointer input in window pixels.
    bool mouseDown(float px, float py, int width, int height);
    void mouseMove(float px, float py, int width, int height, bool fine);
    void mouseUp();
    void doubleClick(float px, float py, int width, int height);
    bool wheel(float px, float py, int width, int height, float notches);

    // Keyboard input; shift and command are the Shift and Ctrl modifiers.
    bool key(std::uint32_t code, bool shift, bool command);

    // Nudges a drag control by delta (normalised), or clicks any other kind.
    void step(std::int32_t index, double delta);

    // The click action of a control that is not a drag control.
    void activate(std::int32_t index);

    // Advances the meter ballistics; true when a shown meter value changed.
    bool tick(double seconds);

    // Paints one frame for a window of width x height pixels: the live layers over the
    // panel artwork when the canvas has the artwork, else the complete procedural panel
    // with its focus ring, open overlay page and hint line. Changes nothing in the model.
    void draw(Canvas& canvas, int width, int height) const;

    // The artwork rendering: only the live elements, each in its own cached layer.
    void drawTitanium(Canvas& canvas) const;

    // Paints the open overlay page (EQ detail or settings) over the main panel.
    void drawOverlay(Canvas& canvas) const;

private:
    bool validIndex(std::int32_t index) const;
    bool liveAtCentre(std::int32_t index) const;
    double stored(std::uint32_t id) const;
    void openLinked(std::uint32_t id);
    void setAllActive(double v);
    double nextValue(const Control& control, double current) const;
};

} // namespace norvik
