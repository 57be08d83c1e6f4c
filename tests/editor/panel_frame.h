#pragma once

#include "norvik/dsp/extras.h"
#include "norvik/editor/surface.h"
#include "support/recording_canvas.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace paneltest {

using Calls = std::vector<std::string>;
inline constexpr std::size_t notFound = static_cast<std::size_t>(-1);

// One frame of the procedural panel, drawn through Surface::draw on a canvas without
// artwork at the panel's own size.
inline Calls frameOf(const norvik::Surface& surface) {
    norvik::testing::RecordingCanvas canvas;
    surface.draw(canvas, 1600, 800);
    return canvas.calls;
}

// What a painter call records on its own, to look for inside a frame.
inline Calls recorded(const std::function<void(norvik::Canvas&)>& paint) {
    norvik::testing::RecordingCanvas canvas;
    paint(canvas);
    return canvas.calls;
}

// Position of the first contiguous occurrence of `run` in `calls` at or after `from`.
inline std::size_t findRun(const Calls& calls, const Calls& run, std::size_t from = 0) {
    if (run.empty() || run.size() > calls.size()) return notFound;
    for (std::size_t i = from; i + run.size() <= calls.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < run.size() && same; ++k) same = calls[i + k] == run[k];
        if (same) return i;
    }
    return notFound;
}

inline std::size_t countOf(const Calls& calls, const std::string& call) {
    std::size_t n = 0;
    for (const auto& c : calls) n += c == call ? 1 : 0;
    return n;
}

// The recorded form of a text call of the panel (always regular weight).
inline std::string text(const std::string& s, const std::string& rect, const std::string& size,
                        const std::string& colour, int align) {
    return "text \"" + s + "\" " + rect + ' ' + size + ' ' + colour + " regular " + std::to_string(align);
}

// Stores the normalised value of an extra that shows `plainValue`.
inline void setPlain(norvik::Surface& surface, int index, double plainValue) {
    surface.extraValues[static_cast<std::size_t>(index)] = norvik::normalized(static_cast<unsigned>(index), plainValue);
}

// Stores the normalised value of a legacy parameter for a raw value.
inline void setRaw(norvik::Surface& surface, ambrel::Parameter p, int raw) {
    surface.legacyValues[ambrel::index(p)] = ambrel::toNormalized(p, raw);
}

} // namespace paneltest
