/*
 * Turns Canvas calls into text that tests can compare: the overrides hand their arguments to
 * record(), which joins them with spaces and appends the line to calls. image(), scene() and
 * layer() work out their answer first, so it ends the recorded line. scene() and layer() share
 * keys_, and a changed scene forgets the stored keys, so the order of calls decides what layer()
 * answers.
 */
#pragma once

#include "norvik/editor/canvas.h"

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace norvik::testing {

// A canvas that records every call as one line of text, for exact call-sequence tests.
// image() answers from `images`; layer() remembers keys like a real backend unless
// `alwaysRedraw` is set.
class RecordingCanvas : public Canvas {
public:
    std::vector<std::string> calls;
    std::set<std::uint32_t> images;  // ids that image() reports as available
    // While set, layer() neither compares nor stores keys, so those from before are still there
    // once it is cleared.
    bool alwaysRedraw = false;

    void begin(int width, int height, float lw, float lh) override {
        record("begin", width, height, lw, lh);
    }
    void box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override {
        record("box", r, radius, hex(top), hex(bottom), hex(outline));
    }
    void line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) override {
        record("line", x1, y1, x2, y2, hex(colour), width);
    }
    void text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) override {
        record("text", '"' + utf8 + '"', r, size, hex(colour), bold ? "bold" : "regular", align);
    }
    void ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override {
        record("ellipse", r, hex(top), hex(bottom), hex(outline));
    }
    void arc(Rect r, float start, float sweep, std::uint32_t colour, float width) override {
        record("arc", r, start, sweep, hex(colour), width);
    }
    bool image(std::uint32_t id, Rect r) override {
        const bool available = id < imageSlots && images.count(id) != 0;
        record("image", id, r, available ? "true" : "false");
        return available;
    }
    bool scene(std::uint32_t id) override {
        // Without hasScene_ a first scene(0) would equal the initial scene_ and look unchanged.
        const bool changed = !hasScene_ || id != scene_;
        if (changed) {
            keys_.assign(rememberedLayers, {false, 0});
            scene_ = id;
            hasScene_ = true;
        }
        record("scene", id, changed ? "true" : "false");
        return changed;
    }
    bool layer(std::uint32_t id, Rect r, std::uint64_t key) override {
        bool redraw = true;
        if (id < rememberedLayers && !alwaysRedraw) {
            // keys_ starts empty, and layer() may be called before any scene() has sized it.
            if (keys_.size() < rememberedLayers) keys_.assign(rememberedLayers, {false, 0});
            auto& slot = keys_[id];
            // The flag tells a stored key from an empty slot; otherwise a first key of 0 would
            // count as unchanged.
            redraw = !(slot.first && slot.second == key);
            slot = {true, key};
        }
        record("layer", id, r, key, redraw ? "true" : "false");
        return redraw;
    }
    void endLayer() override { record("endLayer"); }

    // Calls whose text starts with the prefix.
    std::vector<std::string> matching(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            // Searching backwards from position 0 can match only at the start of the line.
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        }
        return out;
    }

    static std::string hex(std::uint32_t colour) {
        std::ostringstream s;
        // There is no padding: 0x00FF0000 is written as 0xFF0000 and zero as 0x0.
        s << "0x" << std::hex << std::uppercase << colour;
        return s.str();
    }

private:
    static void put(std::ostringstream& s, const Rect& r) { s << '{' << r.x << ',' << r.y << ',' << r.w << ',' << r.h << '}'; }
    template <typename T>
    static void put(std::ostringstream& s, const T& v) { s << v; }

    // Gives lines such as "layer 5 {10,10,20,20} 42 true". Floats keep the stream's default six
    // significant digits, so 1234.5678 appears as 1234.57.
    template <typename... Args>
    void record(const char* name, const Args&... args) {
        std::ostringstream s;
        s << name;
        ((s << ' ', put(s, args)), ...);
        calls.push_back(s.str());
    }

    std::vector<std::pair<bool, std::uint64_t>> keys_;
    std::uint32_t scene_ = 0;
    bool hasScene_ = false;
};

} // namespace norvik::testing
