#pragma once

#include "render/column_grid.h"

#include <cstdint>
#include <vector>

namespace norvikrender {

// The plug-in's gain reduction over time, for a report: the largest reduction (dB) that a
// block reported in each column of the signal's ColumnGrid. A block counts in every column
// its frames overlap; blocks before the signal's first frame (the settling silence) count
// in none, and blocks after its last frame (the flush, which brings the last frames out of
// the plug-in's delay) count in the last column.
class ReductionTrace {
public:
    explicit ReductionTrace(const ColumnGrid& grid) : grid(grid), largest(static_cast<std::size_t>(grid.count), 0.0) {}

    // The block of `frames` frames from the signal's frame `from` reported `decibels`.
    void add(std::int64_t from, std::int64_t frames, double decibels);

    // Whether any block reported a reduction (the plug-in has the meter).
    bool known() const { return reported; }
    const std::vector<double>& columns() const { return largest; }
    const ColumnGrid& columnGrid() const { return grid; }

private:
    // The column that holds frame (0 <= frame < grid.frames).
    int columnOf(std::int64_t frame) const;

    ColumnGrid grid;
    std::vector<double> largest;
    bool reported = false;
};

} // namespace norvikrender
