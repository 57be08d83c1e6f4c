#pragma once

#include <algorithm>
#include <cstdint>

namespace norvikrender {

// The columns a report draws a signal in: `count` runs of consecutive frames that together
// cover all `frames` of it, as even as whole frames allow (column c holds the frames from
// start(c) up to start(c + 1)). A signal of no frames has no columns.
struct ColumnGrid {
    std::int64_t frames = 0;
    int count = 0;

    // At most `most` columns, and never more than frames (each column holds a frame).
    static ColumnGrid over(std::int64_t frames, int most) {
        return {std::max<std::int64_t>(frames, 0),
                static_cast<int>(std::clamp<std::int64_t>(frames, 0, std::max(most, 0)))};
    }
    // The first frame of column c; start(count) is frames. (frames * count stays far inside
    // 64 bits: count is a few thousand at most.)
    std::int64_t start(int column) const { return count ? frames * column / count : 0; }
    bool operator==(const ColumnGrid&) const = default;
};

} // namespace norvikrender
