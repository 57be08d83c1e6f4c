#pragma once

#include <string>
#include <vector>

namespace norvikrender {

// Charts of values over time as inline SVG for a report page: one or more panels stacked
// over a shared time axis (minutes:seconds), each with its value axis, its series (one
// value per column, the columns evenly across the time) and horizontal reference lines.
// The chart knows nothing of where its values come from; every text in it is escaped.
// Styles are CSS class names that the page defines (report_page.h lists them).

struct Tick {
    double value = 0;
    std::string label;
};

struct ValueScale {
    double low = 0, high = 1; // the values at the panel's bottom and top edge
    std::string unit;         // written above the axis ("LUFS")
    std::vector<Tick> ticks;
};

struct ChartSeries {
    enum class Shape {
        steps, // a line, level over each column
        fill,  // the area between `base` and the values
        band,  // the area between `lows` and `values` (a waveform's minimum and maximum)
    };
    Shape shape = Shape::steps;
    std::string label; // in the panel's legend (none when empty)
    std::string style;
    std::vector<double> values; // per column; values beyond the scale (and -inf) are drawn at its edge
    std::vector<double> lows;   // band only
    double base = 0;            // fill only
};

struct ReferenceLine {
    double value = 0;
    std::string label; // written at the line's right end and in the legend
    std::string style;
};

struct ChartPanel {
    std::string name;   // written in the panel's top left corner
    double height = 200;
    ValueScale scale;
    std::vector<Tick> rightTicks; // a second scale on the right, at the same heights
    std::string rightUnit;
    std::vector<ChartSeries> series;
    std::vector<ReferenceLine> lines;
};

struct Chart {
    std::string title;   // the SVG's title (read by screen readers)
    double seconds = 0;  // the time axis runs from 0 to this
    std::vector<ChartPanel> panels;
};

// The chart as an <svg> element.
std::string chartSvg(const Chart& chart);

// The time axis' ticks for a duration: a round step giving at most ten intervals, each
// labelled minutes:seconds ("0:00", "1:30", "0:02.5", "12:00").
std::vector<Tick> timeTicks(double seconds);

// A time as minutes:seconds with `decimals` decimals of the second ("1:05", "0:00.25").
std::string minutesSeconds(double seconds, int decimals);

// Ticks from low to high at the multiples of step (labels: the value with `decimals`
// decimals, a plus sign above 0 when signed).
std::vector<Tick> evenTicks(double low, double high, double step, int decimals, bool signedLabels);

// A number with a fixed count of decimals, whatever the locale ("-0.0" written as "0.0").
std::string fixedNumber(double value, int decimals);

} // namespace norvikrender
