#pragma once

#include "norvik/editor/surface.h"

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace norvik::testing {

// One callback the editor model made.
struct Edit {
    enum Kind { begin, value, end, snapshot } kind;
    std::int64_t id;  // parameter ID, or the snapshot action
    double v = 0.0;

    bool operator==(const Edit& o) const { return kind == o.kind && id == o.id && std::abs(v - o.v) <= 1e-12; }
};

inline std::ostream& operator<<(std::ostream& os, const Edit& e) {
    static const char* names[] = {"begin", "value", "end", "snapshot"};
    os << names[e.kind] << '(' << e.id;
    if (e.kind == Edit::value) os << ", " << e.v;
    return os << ')';
}

inline Edit begin(std::int64_t id) { return {Edit::begin, id}; }
inline Edit value(std::int64_t id, double v) { return {Edit::value, id, v}; }
inline Edit end(std::int64_t id) { return {Edit::end, id}; }
inline Edit snapshot(std::int64_t action) { return {Edit::snapshot, action}; }

// Records every callback of a Surface, in order.
struct EditRecorder {
    std::vector<Edit> edits;

    void attach(Surface& s) {
        s.onBeginEdit = [this](std::uint32_t id) { edits.push_back(begin(id)); };
        s.onEndEdit = [this](std::uint32_t id) { edits.push_back(end(id)); };
        s.onValue = [this](std::uint32_t id, double v) { edits.push_back(value(id, v)); };
        s.onSnapshot = [this](std::int32_t action) { edits.push_back(snapshot(action)); };
    }
    std::vector<Edit> take() {
        std::vector<Edit> out;
        out.swap(edits);
        return out;
    }
};

// A whole-unit point near the centre of a control: pointer travel from it is exact in
// single precision.
inline LogicalPoint pointIn(const Surface& s, int index) {
    const Rect r = s.controls[static_cast<std::size_t>(index)].rect;
    return {std::round(r.x + 0.5f * r.w), std::round(r.y + 0.5f * r.h)};
}

} // namespace norvik::testing
