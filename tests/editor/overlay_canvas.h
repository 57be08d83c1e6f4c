#pragma once

#include "norvik/dsp/extras.h"
#include "norvik/editor/surface.h"
#include "support/recording_canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace overlaytest {

// One line call with its exact single-precision coordinates.
struct Segment {
    float x1, y1, x2, y2;
    std::uint32_t colour;
    float width;
};

// Records like RecordingCanvas and also keeps every line's exact coordinates and every
// drawn string, so the response curve can be checked without text rounding.
class OverlayCanvas : public norvik::testing::RecordingCanvas {
public:
    std::vector<Segment> segments;
    std::vector<std::string> strings;

    void line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) override {
        segments.push_back(Segment{x1, y1, x2, y2, colour, width});
        RecordingCanvas::line(x1, y1, x2, y2, colour, width);
    }
    void text(const std::string& utf8, norvik::Rect r, float size, std::uint32_t colour, bool bold,
              int align) override {
        strings.push_back(utf8);
        RecordingCanvas::text(utf8, r, size, colour, bold, align);
    }

    // The response curve: the only lines drawn 2 units wide in the accent colour.
    std::vector<Segment> curve() const {
        std::vector<Segment> out;
        for (const auto& s : segments) {
            if (s.colour == 0xFFD4EFFFu && s.width == 2.0f) out.push_back(s);
        }
        return out;
    }

    bool drew(const std::string& call) const {
        for (const auto& c : calls) {
            if (c == call) return true;
        }
        return false;
    }
};

// Stores the normalised value that shows `plainValue` for an extra parameter.
inline void setPlain(norvik::Surface& surface, std::uint32_t id, double plainValue) {
    const int index = norvik::extraIndex(id);
    surface.extraValues[static_cast<std::size_t>(index)] = norvik::normalized(static_cast<unsigned>(index), plainValue);
}

// The calls the shared frame makes before the body of a page.
inline constexpr std::size_t frameCallCount = 9;

inline OverlayCanvas drawn(const norvik::Surface& surface) {
    OverlayCanvas canvas;
    surface.drawOverlay(canvas);
    return canvas;
}

} // namespace overlaytest
