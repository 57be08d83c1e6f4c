#include "render/reduction_trace.h"

#include <algorithm>

namespace norvikrender {

int ReductionTrace::columnOf(std::int64_t frame) const {
    int c = static_cast<int>(frame * grid.count / grid.frames);
    while (c + 1 < grid.count && grid.start(c + 1) <= frame)
        ++c;
    while (c > 0 && grid.start(c) > frame)
        --c;
    return c;
}

void ReductionTrace::add(std::int64_t from, std::int64_t frames, double decibels) {
    reported = true;
    if (grid.count == 0 || frames <= 0 || from + frames <= 0)
        return;
    const int first = from >= grid.frames ? grid.count - 1 : columnOf(std::max<std::int64_t>(from, 0));
    const int last = from + frames > grid.frames ? grid.count - 1 : columnOf(from + frames - 1);
    for (int c = first; c <= last; ++c) {
        double& column = largest[static_cast<std::size_t>(c)];
        column = std::max(column, decibels);
    }
}

} // namespace norvikrender
