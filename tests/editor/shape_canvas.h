#pragma once

#include "norvik/editor/canvas.h"
#include "support/recording_canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvik::testing {

// A recording canvas that also keeps each primitive's arguments at full precision, so
// painter tests can check geometry exactly while `calls` still gives the sequence.
class ShapeCanvas : public RecordingCanvas {
public:
    struct Box {
        Rect r;
        float radius;
        std::uint32_t top, bottom, outline;
    };
    struct Line {
        float x1, y1, x2, y2;
        std::uint32_t colour;
        float width;
    };
    struct Text {
        std::string text;
        Rect r;
        float size;
        std::uint32_t colour;
        bool bold;
        int align;
    };
    struct Ellipse {
        Rect r;
        std::uint32_t top, bottom, outline;
    };
    struct Arc {
        Rect r;
        float start, sweep;
        std::uint32_t colour;
        float width;
    };

    std::vector<Box> boxes;
    std::vector<Line> lines;
    std::vector<Text> texts;
    std::vector<Ellipse> ellipses;
    std::vector<Arc> arcs;

    void box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override {
        boxes.push_back({r, radius, top, bottom, outline});
        RecordingCanvas::box(r, radius, top, bottom, outline);
    }
    void line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) override {
        lines.push_back({x1, y1, x2, y2, colour, width});
        RecordingCanvas::line(x1, y1, x2, y2, colour, width);
    }
    void text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) override {
        texts.push_back({utf8, r, size, colour, bold, align});
        RecordingCanvas::text(utf8, r, size, colour, bold, align);
    }
    void ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override {
        ellipses.push_back({r, top, bottom, outline});
        RecordingCanvas::ellipse(r, top, bottom, outline);
    }
    void arc(Rect r, float start, float sweep, std::uint32_t colour, float width) override {
        arcs.push_back({r, start, sweep, colour, width});
        RecordingCanvas::arc(r, start, sweep, colour, width);
    }

    std::vector<Box> boxesOfWidth(float w) const {
        std::vector<Box> out;
        for (const auto& b : boxes) {
            if (b.r.w == w) out.push_back(b);
        }
        return out;
    }
    std::vector<Line> linesOfColour(std::uint32_t colour) const {
        std::vector<Line> out;
        for (const auto& l : lines) {
            if (l.colour == colour) out.push_back(l);
        }
        return out;
    }
};

} // namespace norvik::testing
